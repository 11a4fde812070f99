#pragma once

#include <QString>

namespace kl::platform {

// The user's short-date format as the regional settings give it: the LC_TIME locale's
// (LC_ALL, LC_TIME or LANG), in Qt's notation such as "dd/MM/yyyy".
QString strUserShortDateFormat();

} // namespace kl::platform
