#pragma once

#include <optional>

#include <QString>

namespace kl::platform {

// The short-date format the program reads and writes dates in. Every date is formatted with
// a fixed format in the C locale, never with the user's locale (LC_TIME), so this is
// "dd/MM/yyyy" (Qt's notation) whatever the system's regional settings say. Tests pin
// another format to show what the start-up check does with it.
QString strShortDateFormatInUse();

// Makes strShortDateFormatInUse answer `format`; nothing goes back to the program's own.
void pinShortDateFormatInUse(std::optional<QString> format);

} // namespace kl::platform
