#pragma once

#include <QString>

namespace kl::model {

// One time-zone profile. Clocks and the site name a profile by its position in the
// time-zone table, so the table's order is the profiles' identity.
struct TimeZoneRecord {
    QString ZoneName;
    bool HasDaylightSaving = false;
    qint16 UtcOffsetMinutes = 0; // east of Greenwich positive; worked out from OffsetText
    QString OffsetText;          // "GMT", a sign, two-digit hours, ":", two-digit minutes
    QString DstStart;            // date texts, normally "dd-mmm-yyyy"
    QString DstEnd;

    bool operator==(const TimeZoneRecord&) const = default;
};

} // namespace kl::model
