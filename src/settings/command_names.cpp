/*
 * Gives each command number its display name from one constant table, searched front to back, so
 * the first entry with a matching number wins. Any number the table does not hold, including codes
 * added to CommandCode but not listed here, is shown as "System Command".
 */
#include "settings/command_names.h"

namespace kl::settings {

namespace {

using model::CommandCode;
namespace Command = model::Command;

// One row of the table: a command number and its display text, kept as a plain char pointer so the
// whole table can be constexpr.
struct CommandName {
    model::CommandCode number;
    const char* name;
};

// The names exactly as users know them, spelling included.
constexpr CommandName CommandNames[] = {
    {Command::Poll, "Poll Time Clock"},
    {Command::SetTime, "Set Time and Date"},
    {Command::SetDaylightSaving, "Set Daylight Savings"},
    {Command::GetVersion, "Get Version"},
    {Command::SetRelayEvents, "Set Relay Events"},
    {Command::SoftReset, "Soft Reset"},
    {Command::DownloadNoClear, "Download Clockings (No clear)"},
    {Command::DownloadWithClear, "Download Clockings"},
    {Command::WriteSettings, "Write TimeClock Settings"},
    {Command::ReadSettings, "Read TimeClock Settings"},
    {Command::UploadEmployees, "Upload Employees"},
    {Command::UploadFunctionKeys, "Upload Function Keys"},
    {Command::UploadLevelMessages, "Upload Level Messages"},
    {Command::GetStatus, "Get Status"},
    {Command::ActivateRemoteRelay, "Activate Remote Relay"},
    {Command::UploadDepartments, "Upload Departments"},
    {Command::UploadJobs, "Upload Jobs"},
    {Command::ArchiveNewTemplates, "Archive New Biometric Images"},
    {Command::DownloadJobsFromCloud, "Download Jobs from Cloud"},
    {Command::DownloadDepartmentsFromCloud, "Download Departments from Cloud"},
    {Command::DownloadEmployeesFromCloud, "Download Employees from Cloud"},
    {Command::UploadClockingsToCloud, "Upload Clockings to Cloud"},
    {Command::UploadJobCostingsToCloud, "Upload Job Costings to Cloud"},
    {Command::UploadEmployeesToCloud, "Upload Employees to Cloud"},
    {Command::DownloadClockingsFromCloud, "Download Clockings from Cloud"},
    {Command::UploadTemplates, "Upload Biometric Images"},
    {Command::DeleteTemplate, "Delete Biometric Image"},
    {Command::DownloadTemplates, "Download Biometric Images"},
    {Command::UploadTemplate, "Upload Biometric Image"},
    {Command::GetLatestRegistration, "Get Lastest Biometric Registration"},
    {Command::RequestTemplateAvailable, "Request Template Available"},
    {Command::TemplateNotAvailable, "Requested Template Not Available"},
    {Command::SetExternalProximityReader, "Set Uface external proximity reader"},
    {Command::SetDirectionMode, "Set direction mode"},
    {Command::UpdateTimeZoneDefinitions, "Update Timezone Definitions"},
};

} // namespace

// A linear search over the table; it has a few dozen rows, so no map is built.
QString strGetCommmandName(model::CommandCode commandNumber) {
    for (const CommandName& command : CommandNames) {
        if (command.number == commandNumber)
            return QLatin1String(command.name);
    }
    // The shared fallback for every number without a row, so the result is never empty.
    return QStringLiteral("System Command");
}

} // namespace kl::settings
