#pragma once

#include <optional>

#include <QString>
#include <QTime>

namespace kl::base {

// A clock time as the settings files hold it: "14:30" and "9:05", or with seconds, or on the
// 12-hour clock with an AM or PM mark in any letter case ("02:30:00 PM" is 14:30:00), blanks
// at both ends allowed. Nothing for any other text.
std::optional<QTime> timeOfDayFromText(const QString& text);

} // namespace kl::base
