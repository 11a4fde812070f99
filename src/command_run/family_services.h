#pragma once

#include <vector>

#include "command_run/clock_files.h"
#include "command_run/clock_records.h"
#include "command_run/employee_in_transfer.h"
#include "command_run/employee_tables.h"
#include "command_run/job_and_model_lists.h"
#include "command_run/template_files.h"
#include "command_run/upload_files.h"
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

// What the program lends every family's branch for as long as it runs, named one by one so a
// branch reaches nothing else of the program's state: where it logs, reports errors and lights
// the send and receive lamps, and the settings, keys and time zones as last read. Everything
// about one command comes in its RunSession. A family that needs nothing of the program's data
// (ZKTeco) is lent this alone.
struct ProgramFacilities {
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
};

// The facilities, and the program's data through one narrow port per need: views of the tables
// a family reads and named operations for what it writes, never a table to change.
struct FamilyServices : ProgramFacilities {
    // The legacy family uses every port but ClockRecords; the R7 series uploads, clock files,
    // clock records, the employee in transfer and template files; face terminals uploads, clock
    // records and the employee in transfer; the cloud clock records, employee tables and job
    // and model lists.
    UploadFiles& uploadFiles;
    ClockFiles& clockFiles;
    ClockRecords& clockRecords;
    EmployeeTables& employeeTables;
    EmployeeInTransfer& employeeInTransfer;
    TemplateFiles& templateFiles;
    JobAndModelLists& jobAndModelLists;
};

} // namespace kl::command_run
