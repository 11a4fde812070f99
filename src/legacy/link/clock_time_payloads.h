#pragma once

#include <QDateTime>
#include <QString>

#include "legacy/link/daylight_saving_checks.h"

namespace kl::legacy::link {

// The data of a legacy clock's set-time request (command 1): `now` written
// "HH:mm:ss dd/MM/yyyy" with the second digit of the year replaced by the third (2022 reads
// 2222, 2031 reads 2331: the clocks read only the last two digits, which stay right), read
// back and moved on by `shiftMinutes`, then written the same way again. False when the text
// does not read back as a date and time.
bool legacySetTimePayload(const QDateTime& now, qint32 shiftMinutes, QString& payload);

// How many minutes `clock` is ahead of the local time: the UTC offset of its time zone less
// that of the local zone (the settings' LocalTimeZone), less 60 when only the local zone is in
// daylight saving now, plus 60 when only the clock's zone is. False, with the reason, when
// either zone is missing from `zones` or LocalTimeZone is not a number.
bool clockTimeShiftMinutes(base::ErrorReporter& reporter, const model::SettingsRecord& settings,
                           const TimeZones& zones, const model::ClockRecord& clock, qint32& minutes,
                           QString& failure);

// The data of a legacy clock's daylight-saving request (command 2), from the season of
// `clock`'s time zone: the start "DD/MM 02:00 03:00" while the start is ahead, else the end
// "DD/MM 03:00 02:00"; today with "01:00 01:00" for a zone without daylight saving or a
// clock whose zone is missing. False, with the reason, when a season day it needs is not a
// date.
bool legacyDaylightSavingPayload(const TimeZones& zones, const model::ClockRecord& clock,
                                 QString& payload, QString& failure);

} // namespace kl::legacy::link
