/*
 * Turns a clock record into its caption in the clock list. subBuildClockCaption walks the order
 * string one character at a time, and captionPart maps each digit to a part. connectionDetail
 * picks the field that shows how the clock is reached, using the connection type letter. Empty
 * fields read "[Not Set]".
 */
#include "app/clock_caption.h"
#include "model/device_family.h"

namespace kl::app {

namespace {

QString orNotSet(const QString& value) {
    return value.isEmpty() ? QStringLiteral("[Not Set]") : value;
}

QString connectionDetail(const model::ClockRecord& clock) {
    const QString type = clock.ConnectionType.toUpper();
    // The type letter is compared after upper-casing. N shows [NA] when the device family is
    // flagged as reached through a cloud service, and the IP address otherwise. An unknown type
    // gives an empty part.
    if (type == QLatin1String("N"))
        return model::deviceFamilyFacts(clock.DeviceFamily).reachedThroughCloudService
                   ? QStringLiteral("[NA]")
                   : orNotSet(clock.IPAddress);
    if (type == QLatin1String("D"))
        return orNotSet(clock.HostName);
    if (type == QLatin1String("G"))
        return orNotSet(clock.IPAddress);
    if (type == QLatin1String("S"))
        return orNotSet(clock.CommPort);
    if (type == QLatin1String("M"))
        return orNotSet(clock.PhoneNumber);
    return QString();
}

QString captionPart(const model::ClockRecord& clock, QChar digit) {
    switch (digit.unicode()) {
    case u'1':
        return orNotSet(clock.ClockName);
    case u'2':
        return connectionDetail(clock);
    case u'3':
        // Example: an empty site and clock "7" give "[Not Set].7".
        return orNotSet(clock.SiteNumber) + QLatin1Char('.') + orNotSet(clock.ClockNumber);
    default:
        return QString();
    }
}

} // namespace

bool subBuildClockCaption(const model::ClockRecord& clock, QString& caption, QString& order) {
    if (order.isEmpty())
        order = QStringLiteral("1");
    caption.clear();
    // Trace: order "13" for clock "Gate", site 2, clock 5 gives "Gate - 2.5 ". A digit other than
    // 1 to 3 adds an empty part that still gets its separator and blank.
    for (const QChar digit : order) {
        if (digit < u'0' || digit > u'9')
            return false;
        if (!caption.isEmpty())
            caption += QStringLiteral("- ");
        caption += captionPart(clock, digit) + QLatin1Char(' ');
    }
    // The caption already ends with a blank, so two blanks come before "[Disabled]".
    if (!clock.Enabled)
        caption += QStringLiteral(" [Disabled]");
    return true;
}

} // namespace kl::app
