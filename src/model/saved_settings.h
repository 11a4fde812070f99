#pragma once

#include <vector>

#include "model/clock_record.h"
#include "model/ext_db_settings.h"
#include "model/key_material.h"
#include "model/settings_record.h"
#include "model/time_zone_record.h"

namespace kl::model {

// Everything a save of KVDClock.ini writes from, as it stood at the last save: a save at the
// end of a run that finds it all unchanged leaves the file alone without building its text.
struct SavedSettings {
    SettingsRecord settings;
    ExtDbSettingsRecord extDb;
    std::vector<ClockRecord> clocks;
    std::vector<TimeZoneRecord> timeZones;
    bool timeZoneReadStoppedEarly = false;
    KeyMaterial keys;
    // Whether the key file was there: the save notes the keys' fingerprint only then.
    bool keyFileFound = false;

    bool operator==(const SavedSettings&) const = default;
};

} // namespace kl::model
