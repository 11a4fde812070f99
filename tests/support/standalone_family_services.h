#pragma once

#include <vector>

#include "base/error_reporter.h"
#include "base/log_writer.h"
#include "base/status_lamps.h"
#include "command_run/family_services.h"
#include "model/key_material.h"
#include "model/run_flags.h"
#include "model/settings_record.h"
#include "model/time_zone_record.h"
#include "support/fake_program_data.h"

namespace kl::test {

// What the program lends a family's branch, without the program: settings, keys, time zones
// and flags of the test's own, which it sets before it builds the branch, a log, error
// reporter and lamps over them, and the program's data behind every port as a fake the test
// fills and reads.
// The log writes to the program folder only while settings.AuditLogEnabled is on.
class StandaloneFamilyServices {
public:
    StandaloneFamilyServices()
        : log(settings),
          errors(log, settings, flags), m_services{
                                            {log, errors, lamps, settings, keys, timeZones, flags},
                                            data,
                                            data,
                                            data,
                                            data,
                                            data,
                                            data,
                                            data} {}
    StandaloneFamilyServices(const StandaloneFamilyServices&) = delete;
    StandaloneFamilyServices& operator=(const StandaloneFamilyServices&) = delete;

    const command_run::FamilyServices& services() const { return m_services; }
    operator const command_run::FamilyServices&() const { return m_services; }

    model::SettingsRecord settings;
    model::KeyMaterial keys;
    std::vector<model::TimeZoneRecord> timeZones;
    model::RunFlags flags;
    base::LogWriter log;
    base::ErrorReporter errors;
    base::StatusLamps lamps;
    FakeProgramData data;

private:
    command_run::FamilyServices m_services;
};

} // namespace kl::test
