#pragma once

#include <QString>

#include "model/time_zone_record.h"

namespace kl::timezones {

// The text under which the windows list a time-zone profile: "(GMT", the sign, the whole
// hours and the remaining minutes of the offset as two digits each, ") " and the zone name,
// such as "(GMT-03:30) Newfoundland" or "(GMT+09:30) Darwin". An offset of 0 reads "+".
QString timeZoneEntryText(const model::TimeZoneRecord& zone);

} // namespace kl::timezones
