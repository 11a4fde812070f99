#pragma once

#include <optional>

#include <QString>

namespace kl::settings {

// The zone position of an old state code ("VIC" 0, "NSW" 1, "SA" 2, "QLD" 3, "WA" 4, "ACT" 5,
// "NT" 6, "TAS" 7, "NZ" 8, "HK" 9, any letter case): the places of the ten built-in zones,
// which older settings files named by state instead of by position.
std::optional<int> legacyStateZoneIndex(const QString& code);

} // namespace kl::settings
