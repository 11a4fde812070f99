#pragma once

#include "model/time_zone_record.h"

namespace kl::test {

// Melbourne as the time zone table holds it: GMT+10:00, its daylight-saving season from
// 06-Oct-2024 to 06-Apr-2025.
inline model::TimeZoneRecord melbourneZone() {
    model::TimeZoneRecord melbourne;
    melbourne.ZoneName = "Melbourne";
    melbourne.HasDaylightSaving = true;
    melbourne.OffsetText = "GMT+10:00";
    melbourne.UtcOffsetMinutes = 600;
    melbourne.DstStart = "06-Oct-2024";
    melbourne.DstEnd = "06-Apr-2025";
    return melbourne;
}

} // namespace kl::test
