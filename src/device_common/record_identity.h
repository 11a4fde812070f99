#pragma once

#include <initializer_list>

#include <QString>
#include <QStringView>

namespace kl::device_common {

// A record's identity for the pending record: every field the device gives for it, in a
// fixed order, joined with "|". A "\" or "|" inside a field is escaped with "\", so two
// records the device tells apart never share an identity however their fields are cut.
QString recordIdentity(std::initializer_list<QStringView> fields);

} // namespace kl::device_common
