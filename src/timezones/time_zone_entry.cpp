/*
 * Formats a zone's list text, taking the sign from the offset and hours and minutes from its
 * absolute value: -210 gives "(GMT-03:30)".
 */
#include "timezones/time_zone_entry.h"

#include <cstdlib>

namespace kl::timezones {

QString timeZoneEntryText(const model::TimeZoneRecord& zone) {
    const int minutes = std::abs(int(zone.UtcOffsetMinutes));
    return QStringLiteral("(GMT%1%2:%3) %4")
        .arg(zone.UtcOffsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(zone.ZoneName);
}

} // namespace kl::timezones
