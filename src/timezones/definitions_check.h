#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "model/time_zone_record.h"

namespace kl::timezones {

// Time-zone definitions that come from outside (a download, a file left in the program folder)
// are checked whole before they replace the table, so one bad line never leaves a table half
// made of new rows, nor one with a zone the payloads cannot use.

// One definition line: exactly five fields, the flag "0" or "1", the offset "GMT+hh:mm" or
// "GMT-hh:mm" with minutes below 60 and at most 14:00 either way, a zone name, and where the
// flag is "1" both dates as "dd-mmm-yyyy" with English month names. `zone` is filled from it.
bool checkDefinitionLine(const QString& line, model::TimeZoneRecord& zone, QString& failure);

// The lines of a [TIMEZONE_DETAILS] section ("key=value", in file order) as rows; false, with
// `rows` unchanged and the first bad line named in `failure`, when any line fails the check
// or there are more than 1,000 lines.
bool readDefinitionLines(const QStringList& lines, std::vector<model::TimeZoneRecord>& rows,
                         QString& failure);

// A whole definitions file as text: a [DETAILS] Version, at least one line in
// [TIMEZONE_DETAILS], and every line good. False with the reason otherwise.
bool checkDefinitionsText(const QString& text, QString& failure);

} // namespace kl::timezones
