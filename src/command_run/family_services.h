#pragma once

#include <vector>

#include "command_run/program_data.h"
#include "model/key_material.h"
#include "model/run_flags.h"
#include "model/settings_record.h"
#include "model/time_zone_record.h"

namespace kl::base {
class ErrorReporter;
class LogWriter;
class StatusLamps;
} // namespace kl::base

namespace kl::command_run {

// What the program lends each family's branch for as long as it runs, named one by one so a
// branch reaches nothing else of the program's state: where it logs, reports errors and lights
// the send and receive lamps, the settings, keys and time zones as last read, and the program's
// data. Everything about one command comes in its RunSession.
struct FamilyServices {
    base::LogWriter& log;
    base::ErrorReporter& errors;
    base::StatusLamps& lamps;
    const model::SettingsRecord& settings;
    const model::KeyMaterial& keys;
    // The time-zone profiles; clocks and the local zone name one by its position.
    const std::vector<model::TimeZoneRecord>& timeZones;
    // Whether the run is unattended (no message box waits for a person, and the run files are
    // written). STOP is read through a cancel token alone.
    const model::RunFlags& flags;
    ProgramData& data;
};

} // namespace kl::command_run
