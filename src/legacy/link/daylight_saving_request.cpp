#include "legacy/link/daylight_saving_request.h"

#include <QLocale>

namespace kl::legacy::link {

namespace {

// Season days are written "dd-mmm-yyyy" with English month names.
QDate seasonDay(const QString& text) {
    const QLocale c = QLocale::c();
    QDate day = c.toDate(text, QStringLiteral("dd-MMM-yyyy"));
    if (!day.isValid())
        day = c.toDate(text, QStringLiteral("d-MMM-yyyy"));
    return day;
}

QString dayAndMonth(const QDate& day) {
    return QLocale::c().toString(day, QStringLiteral("dd/MM"));
}

} // namespace

bool isSeasonChangeDay(const ZoneSeason& season, const QDate& today) {
    return seasonDay(season.DstStart) == today || seasonDay(season.DstEnd) == today;
}

bool daylightSavingPayload(bool zoneFound, const ZoneSeason& season, const QDateTime& now,
                           QString& payload) {
    if (!zoneFound || !season.HasDaylightSaving) {
        payload = dayAndMonth(now.date()) + QStringLiteral(" 01:00 01:00");
        return true;
    }
    const QDate start = seasonDay(season.DstStart);
    if (!start.isValid())
        return false;
    if (start.startOfDay() > now) {
        payload = dayAndMonth(start) + QStringLiteral(" 02:00 03:00");
        return true;
    }
    const QDate end = seasonDay(season.DstEnd);
    if (!end.isValid())
        return false;
    payload = dayAndMonth(end) + QStringLiteral(" 03:00 02:00");
    return true;
}

} // namespace kl::legacy::link
