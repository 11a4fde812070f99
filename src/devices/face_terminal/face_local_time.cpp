/*
 * Turns terminal timestamps in milliseconds into a clock's local time. readFaceZoneRules reads a
 * zone once into FaceZoneRules, and faceLocalTime applies those rules to each record on a
 * seconds-since-1970 UTC scale.
 */
#include "devices/face_terminal/face_local_time.h"

#include <cmath>

#include "base/value_helpers.h"

namespace kl::devices::face_terminal {

namespace {

using namespace Qt::StringLiterals;

// The changeover hour, 02:00, in seconds after midnight.
constexpr qint64 ChangeoverSeconds = 2 * 3600;

const QDateTime& epoch() {
    static const QDateTime start(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    return start;
}

// A date's midnight on the seconds-since-1970 scale plus 7200 seconds.
qint64 changeoverAt(const QDate& date) {
    return epoch().secsTo(QDateTime(date, QTime(0, 0), Qt::UTC)) + ChangeoverSeconds;
}

} // namespace

bool readFaceZoneRules(const model::TimeZoneRecord& zone, FaceZoneRules& rules, QString& failure) {
    // Reset first, so a zone without daylight saving returns with daylightSaving false and both
    // window ends at 0.
    rules = FaceZoneRules{};
    rules.offsetSeconds = qint64(zone.UtcOffsetMinutes) * 60;
    if (!zone.HasDaylightSaving)
        return true;
    bool startValid = false;
    bool endValid = false;
    const QDate start = base::funcStrToDate(zone.DstStart, startValid).date();
    QDate end = base::funcStrToDate(zone.DstEnd, endValid).date();
    if (!startValid || !endValid) {
        failure = u"Type mismatch: the daylight-saving season \"%1\" to \"%2\" is not a pair of "
                  u"dates"_s.arg(zone.DstStart, zone.DstEnd);
        return false;
    }
    // A season that ends before it starts is a southern summer, ending the next year.
    if (end < start)
        end = end.addYears(1);
    rules.daylightSaving = true;
    rules.opensAt = changeoverAt(start);
    rules.closesAt = changeoverAt(end);
    return true;
}

QDateTime faceLocalTime(const FaceZoneRules& rules, qint64 timeMs) {
    // Rounded to whole seconds before the offset is added; the strict comparisons give no extra
    // hour at exactly opensAt or closesAt.
    const qint64 standard = qint64(std::nearbyint(double(timeMs) / 1000.0)) + rules.offsetSeconds;
    const bool daylight =
        rules.daylightSaving && standard > rules.opensAt && standard < rules.closesAt;
    return epoch().addSecs(daylight ? standard + 3600 : standard);
}

} // namespace kl::devices::face_terminal
