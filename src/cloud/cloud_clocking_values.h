#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// What the reading of the version-1 lists and of the version-2 timestamps shares.
namespace kl::cloud {

// A date of the service as "dd/mm/yyyy"; nothing when it does not read as one.
std::optional<QString> dayFirstDate(const QString& text);

// `text` as UTF-8 in no more room than it needs (a conversion leaves room for the longest).
QByteArray heldOnce(const QString& text);

} // namespace kl::cloud
