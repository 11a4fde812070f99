#pragma once

#include <optional>

#include <QString>

namespace kl::platform {

// The user's short-date format as the regional settings give it: the LC_TIME locale's
// (LC_ALL, LC_TIME or LANG), in Qt's notation such as "dd/MM/yyyy". Tests pin it, since the
// system locale is read once per process.
QString strUserShortDateFormat();

// Makes strUserShortDateFormat answer `format`; nothing goes back to the system's.
void pinUserShortDateFormat(std::optional<QString> format);

} // namespace kl::platform
