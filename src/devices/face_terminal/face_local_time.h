#pragma once

#include <QDateTime>
#include <QString>

#include "model/time_zone_record.h"

namespace kl::devices::face_terminal {

// A clock's time-zone rules as a download applies them to every record: read from its zone
// once, since reading the daylight-saving dates costs far more than a record.
struct FaceZoneRules {
    qint64 offsetSeconds = 0;
    bool daylightSaving = false;
    // The daylight window, opening and closing at 02:00 standard time, as seconds since 1970
    // on the standard-time scale; a time strictly between the two gets the extra hour.
    qint64 opensAt = 0;
    qint64 closesAt = 0;
};

// The rules of `zone`: its offset and, with daylight saving, the window from the DstStart to
// the DstEnd date (a DstEnd before DstStart is the next year's). False, with the reason, when
// the zone's dates do not read.
bool readFaceZoneRules(const model::TimeZoneRecord& zone, FaceZoneRules& rules, QString& failure);

// The local time at the clock of the instant `timeMs`: the whole seconds (a half rounded to
// the even number) plus the zone's offset, and an hour more inside the daylight window.
QDateTime faceLocalTime(const FaceZoneRules& rules, qint64 timeMs);

} // namespace kl::devices::face_terminal
