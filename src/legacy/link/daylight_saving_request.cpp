/*
 * Reads a time zone's season days from text and turns them into the day and month of a
 * daylight-saving request, or tells whether today is one of those days.
 */
#include "legacy/link/daylight_saving_request.h"

#include <QLocale>

namespace kl::legacy::link {

namespace {

// Season days are written "dd-mmm-yyyy" with English month names.
QDate seasonDay(const QString& text) {
    const QLocale c = QLocale::c();
    // The C locale makes MMM the English short month names. The second pattern accepts a day
    // without a leading zero, such as 5-Mar-2024.
    QDate day = c.toDate(text, QStringLiteral("dd-MMM-yyyy"));
    if (!day.isValid())
        day = c.toDate(text, QStringLiteral("d-MMM-yyyy"));
    return day;
}

QString dayAndMonth(const QDate& day) {
    return QLocale::c().toString(day, QStringLiteral("dd/MM"));
}

} // namespace

bool isSeasonChangeDay(const model::TimeZoneRecord& zone, const QDate& today) {
    return seasonDay(zone.DstStart) == today || seasonDay(zone.DstEnd) == today;
}

bool daylightSavingPayload(const model::TimeZoneRecord* zone, const QDateTime& now,
                           QString& payload) {
    if (!zone || !zone->HasDaylightSaving) {
        payload = dayAndMonth(now.date()) + QStringLiteral(" 01:00 01:00");
        return true;
    }
    const QDate start = seasonDay(zone->DstStart);
    if (!start.isValid())
        return false;
    // The comparison is against midnight of the start day, so on the start day itself the end is
    // sent. The end is read only after the start has passed.
    if (start.startOfDay() > now) {
        payload = dayAndMonth(start) + QStringLiteral(" 02:00 03:00");
        return true;
    }
    const QDate end = seasonDay(zone->DstEnd);
    if (!end.isValid())
        return false;
    payload = dayAndMonth(end) + QStringLiteral(" 03:00 02:00");
    return true;
}

} // namespace kl::legacy::link
