#pragma once

#include <QDateTime>
#include <QString>

namespace kl::app {

// Reads a typed date, day first as the program's dates are written: "31/12/2024",
// "31-12-24", "31.12.2024", "31-Dec-2024", "31 December 2024", "2024-12-31", each optionally
// followed by a time "13:45", "13:45:10" or "1:45 PM". Two-digit years 00 to 29 are 2000 to
// 2029, 30 to 99 are 1930 to 1999. Month names are English, in any case.
// Returns the date-time with `valid` true; for an empty text or anything else 1 January
// 1980 00:00 with `valid` false.
QDateTime funcStrToDate(const QString& text, bool& valid);

} // namespace kl::app
