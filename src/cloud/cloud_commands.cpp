/*
 * Maps each cloud command code to what the dispatcher does with it in version 1 and in each
 * version-2 APIMode, and sorts commands into modes by code range. cloudCommandRow scans the fixed
 * table and returns a pointer into it, so the row outlives any caller. A code with no row gives
 * nullptr, which means it fails everywhere.
 */
#include "cloud/cloud_commands.h"

#include <array>

namespace kl::cloud {

namespace Command = model::Command;

namespace {

using enum CloudCell;

// Which command runs where; a command not listed fails everywhere.
constexpr std::array<CloudCommandRow, 11> Rows = {{
    {Command::Poll, Runs, Runs, Skipped, Runs},
    {Command::DownloadWithClear, Runs, Skipped, Skipped, Runs},
    {Command::UploadJobs, Fails, Runs, Runs, Runs},
    {Command::DownloadJobsFromCloud, Fails, Runs, Runs, Runs},
    {Command::DownloadDepartmentsFromCloud, Fails, Runs, Runs, Runs},
    {Command::DownloadEmployeesFromCloud, Fails, Fails, Runs, Fails},
    {Command::UploadClockingsToCloud, Fails, Fails, Runs, Fails},
    {Command::UploadJobCostingsToCloud, Fails, Runs, Fails, Fails},
    {Command::UploadEmployeesToCloud, Fails, Runs, Fails, Fails},
    {Command::DownloadClockingsFromCloud, Fails, Runs, Skipped, Runs},
    {CheckSubscription, Runs, Runs, Runs, Runs},
}};

} // namespace

const CloudCommandRow* cloudCommandRow(model::CommandCode command) {
    // A linear scan over the eleven rows, where the first match wins, so a code listed twice would
    // never reach its later row.
    for (const CloudCommandRow& row : Rows) {
        if (row.command == command)
            return &row;
    }
    return nullptr;
}

bool blnIsUploadBioImagesCommand(model::CommandCode command) {
    return command == Command::UploadTemplates;
}

bool blnIsCloudModeCommand(model::CommandCode command) {
    // The test depends on the numeric order of the codes: any code whose value falls between the
    // two bounds counts as Cloud Mode.
    return command >= Command::DownloadJobsFromCloud && command <= Command::UploadClockingsToCloud;
}

bool blnIsDesktopModeCommand(model::CommandCode command) {
    // Inclusive at both ends, like the Cloud Mode test, so codes between these bounds count as
    // Desktop Mode.
    return command >= Command::UploadJobCostingsToCloud &&
           command <= Command::DownloadClockingsFromCloud;
}

} // namespace kl::cloud
