/*
 * Decides whether daylight saving is in force now, either for the settings' local zone or for a
 * clock's zone. Both public checks resolve a zone index and pass it to one helper. The helper
 * reads the zone's season days, reports any that are not dates and applies the changeover rule to
 * the platform clock's time. A reported failure also comes back as false.
 */
#include "legacy/link/daylight_saving_checks.h"

#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "base/value_helpers.h"
#include "platform/clock.h"

namespace kl::legacy::link {

namespace {

using namespace Qt::StringLiterals;

// Always returns false, so a caller reports and returns in one statement.
bool report(base::ErrorReporter& reporter, qint64 number, const QString& description) {
    reporter.subReportError(false, u"frmComms"_s, QString(), QString(), number, description);
    return false;
}

bool zoneIsInDaylightSaving(base::ErrorReporter& reporter, const TimeZones& zones,
                            qint64 zoneIndex) {
    // A negative index or one past the table gives false without a report.
    if (zoneIndex < 0 || zoneIndex >= qint64(zones.size()))
        return false;
    const model::TimeZoneRecord& zone = zones[size_t(zoneIndex)];
    if (!zone.HasDaylightSaving)
        return false;
    bool startValid = false;
    bool endValid = false;
    const QDate start = base::funcStrToDate(zone.DstStart, startValid).date();
    const QDate end = base::funcStrToDate(zone.DstEnd, endValid).date();
    // Both days must read as dates; otherwise a TypeMismatch is reported and the result is false.
    if (!startValid || !endValid)
        return report(reporter, base::ErrorNumber::TypeMismatch,
                      u"Type mismatch: the daylight-saving season \"%1\" to \"%2\" of time zone %3 "
                      u"is not a pair of dates"_s.arg(zone.DstStart, zone.DstEnd)
                          .arg(zoneIndex));
    return isInDaylightSavingSeason(start, end, platform::Clock::now());
}

} // namespace

bool isInDaylightSavingSeason(const QDate& firstDay, const QDate& lastDay, const QDateTime& now) {
    const QDate today = now.date();
    const QTime time = now.time();
    if (firstDay > today || lastDay < today)
        return false;
    if (firstDay < today && lastDay > today)
        return true;
    // Worked case: for a season from 27 Mar to 30 Oct, 27 Mar at 03:00:00 gives false and 03:00:01
    // gives true, while 30 Oct at 02:59 gives true and 03:00 gives false. A one-day season is
    // decided on this line only.
    if (firstDay == today)
        return time > DaylightSavingChangeover;
    return time < DaylightSavingChangeover;
}

bool blnIsDaylightSavingNow(base::ErrorReporter& reporter, const model::SettingsRecord& settings,
                            const TimeZones& zones) {
    bool valid = false;
    // The value is read as qint32 and widened for the helper; text such as "x" is reported as a
    // TypeMismatch.
    const qint32 zoneIndex = base::lngStrToLong(settings.LocalTimeZone, valid);
    if (!valid)
        return report(reporter, base::ErrorNumber::TypeMismatch,
                      u"Type mismatch: the local time zone \"%1\" is not a number"_s.arg(
                          settings.LocalTimeZone));
    return zoneIsInDaylightSaving(reporter, zones, zoneIndex);
}

bool blnIsClockDaylightSavingNow(base::ErrorReporter& reporter, const TimeZones& zones,
                                 const model::ClockRecord& clock) {
    return zoneIsInDaylightSaving(reporter, zones, clock.TimeZoneIndex);
}

} // namespace kl::legacy::link
