#include "legacy/link/daylight_saving_checks.h"

#include "base/error_numbers.h"
#include "base/value_helpers.h"
#include "platform/clock.h"
#include "state/app_context.h"

namespace kl::legacy::link {

namespace {

using namespace Qt::StringLiterals;

bool report(state::AppContext& app, qint64 number, const QString& description) {
    app.reporter.subReportError(false, u"frmComms"_s, QString(), QString(), number, description);
    return false;
}

bool zoneIsInDaylightSaving(state::AppContext& app, qint64 zoneIndex) {
    if (zoneIndex < 0 || zoneIndex >= qint64(app.TimeZoneTable.size()))
        return false;
    const model::TimeZoneRecord& zone = app.TimeZoneTable[size_t(zoneIndex)];
    if (!zone.HasDaylightSaving)
        return false;
    bool startValid = false;
    bool endValid = false;
    const QDate start = base::funcStrToDate(zone.DstStart, startValid).date();
    const QDate end = base::funcStrToDate(zone.DstEnd, endValid).date();
    if (!startValid || !endValid)
        return report(app, base::ErrorNumber::TypeMismatch,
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
    if (firstDay == today)
        return time > DaylightSavingChangeover;
    return time < DaylightSavingChangeover;
}

bool blnIsDaylightSavingNow(state::AppContext& app) {
    bool valid = false;
    const qint32 zoneIndex = base::lngStrToLong(app.settings.LocalTimeZone, valid);
    if (!valid)
        return report(app, base::ErrorNumber::TypeMismatch,
                      u"Type mismatch: the local time zone \"%1\" is not a number"_s.arg(
                          app.settings.LocalTimeZone));
    return zoneIsInDaylightSaving(app, zoneIndex);
}

bool blnIsClockDaylightSavingNow(state::AppContext& app, qint16 clockIndex) {
    if (!model::isClockIndex(app.ClockTable, clockIndex))
        return report(app, base::ErrorNumber::SubscriptOutOfRange,
                      u"Subscript out of range: there is no clock %1"_s.arg(clockIndex));
    return zoneIsInDaylightSaving(app, app.ClockTable[size_t(clockIndex)].TimeZoneIndex);
}

} // namespace kl::legacy::link
