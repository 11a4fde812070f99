/*
 * Builds the texts legacy clocks are sent to set their time and daylight-saving season, and the
 * minutes a clock's time differs from the machine's. clockTimeShiftMinutes gives the shift that
 * legacySetTimePayload adds to now. Both the shift and the season look up a clock's zone in the
 * zone table and fail with a reason that names the bad value.
 */
#include "legacy/link/clock_time_payloads.h"

#include <QLocale>

#include "base/value_helpers.h"
#include "legacy/link/daylight_saving_checks.h"
#include "legacy/link/daylight_saving_request.h"
#include "platform/clock.h"

namespace kl::legacy::link {

namespace {

using namespace Qt::StringLiterals;

const QString SetTimeFormat = u"HH:mm:ss dd/MM/yyyy"_s;
const QString TimeFormat = u"HH:mm:ss"_s;
const QString DateFormat = u"dd/MM/yyyy"_s;
constexpr qsizetype TimeLength = 8;
constexpr qsizetype YearSecondDigit = 16;
constexpr qsizetype YearThirdDigit = 17;
constexpr qint32 DaylightSavingMinutes = 60;

// False, with a failure naming whose zone it is, its index and the table's size, when the index is
// outside the table; minutes is then left untouched.
bool zoneOffset(const TimeZones& zones, qint64 zoneIndex, const QString& whose, qint16& minutes,
                QString& failure) {
    if (zoneIndex < 0 || zoneIndex >= qint64(zones.size())) {
        failure =
            u"Subscript out of range: %1 time zone %2 is not in the table of %3 zones"_s.arg(whose)
                .arg(zoneIndex)
                .arg(zones.size());
        return false;
    }
    minutes = zones[size_t(zoneIndex)].UtcOffsetMinutes;
    return true;
}

} // namespace

bool legacySetTimePayload(const QDateTime& now, qint32 shiftMinutes, QString& payload) {
    const QLocale c = QLocale::c();
    QString text = c.toString(now, SetTimeFormat);
    text[YearSecondDigit] = text[YearThirdDigit];
    // Read back as a plain date and time: the shift must not meet a daylight-saving gap of
    // the machine's own zone.
    const QTime time = c.toTime(text.left(TimeLength), TimeFormat);
    const QDate date = c.toDate(text.mid(TimeLength + 1), DateFormat);
    if (!time.isValid() || !date.isValid())
        return false;
    const QDateTime clockTime(date, time, Qt::UTC);
    // The shift in seconds may cross midnight: 23:30 shifted by 60 minutes gives 00:30 on the next
    // day.
    payload = c.toString(clockTime.addSecs(qint64(shiftMinutes) * 60), SetTimeFormat);
    return true;
}

bool clockTimeShiftMinutes(base::ErrorReporter& reporter, const model::SettingsRecord& settings,
                           const TimeZones& zones, const model::ClockRecord& clock, qint32& minutes,
                           QString& failure) {
    const bool localSaving = blnIsDaylightSavingNow(reporter, settings, zones);
    const bool clockSaving = blnIsClockDaylightSavingNow(reporter, zones, clock);
    qint32 adjustment = 0;
    // Saving only locally takes an hour off and saving only at the clock adds one; both or neither
    // leave 0.
    if (localSaving && !clockSaving)
        adjustment = -DaylightSavingMinutes;
    else if (!localSaving && clockSaving)
        adjustment = DaylightSavingMinutes;

    bool valid = false;
    const qint32 localZone = base::lngStrToLong(settings.LocalTimeZone, valid);
    if (!valid) {
        failure = u"Type mismatch: the local time zone \"%1\" is not a number"_s.arg(
            settings.LocalTimeZone);
        return false;
    }
    qint16 clockOffset = 0;
    qint16 localOffset = 0;
    if (!zoneOffset(zones, clock.TimeZoneIndex, u"the clock's"_s, clockOffset, failure) ||
        !zoneOffset(zones, localZone, u"the local"_s, localOffset, failure))
        return false;
    // Clock offset 600, local offset 570 and saving only locally give 600 - 570 - 60 = -30
    // minutes.
    minutes = qint32(clockOffset) - localOffset + adjustment;
    return true;
}

bool legacyDaylightSavingPayload(const TimeZones& zones, const model::ClockRecord& clock,
                                 QString& payload, QString& failure) {
    const qint16 zoneIndex = clock.TimeZoneIndex;
    // No zone when the clock's index is outside the table.
    const model::TimeZoneRecord* zone =
        zoneIndex >= 0 && zoneIndex < qint32(zones.size()) ? &zones[size_t(zoneIndex)] : nullptr;
    if (legacy::link::daylightSavingPayload(zone, platform::Clock::now(), payload))
        return true;
    failure = u"Type mismatch: the daylight-saving season \"%1\" to \"%2\" of time zone %3 is "
              u"not a pair of dates"_s.arg(zone->DstStart, zone->DstEnd)
                  .arg(zoneIndex);
    return false;
}

} // namespace kl::legacy::link
