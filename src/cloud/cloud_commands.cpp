#include "cloud/cloud_commands.h"

#include <array>

namespace kl::cloud {

namespace {

namespace Command = legacy::link::Command;
using enum CloudCell;

// Which command runs where; a command not listed fails everywhere.
constexpr std::array<CloudCommandRow, 11> Rows = {{
    {Command::Poll, Runs, Runs, Skipped, Runs},
    {Command::DownloadWithClear, Runs, Skipped, Skipped, Runs},
    {Command::UploadJobs, Fails, Runs, Runs, Runs},
    {CloudCommand::DownloadJobs, Fails, Runs, Runs, Runs},
    {CloudCommand::DownloadDepartments, Fails, Runs, Runs, Runs},
    {CloudCommand::DownloadEmployees, Fails, Fails, Runs, Fails},
    {CloudCommand::UploadClockings, Fails, Fails, Runs, Fails},
    {CloudCommand::UploadJobCostings, Fails, Runs, Fails, Fails},
    {CloudCommand::UploadEmployees, Fails, Runs, Fails, Fails},
    {CloudCommand::DownloadClockings, Fails, Runs, Skipped, Runs},
    {CloudCommand::CheckSubscription, Runs, Runs, Runs, Runs},
}};

} // namespace

const CloudCommandRow* cloudCommandRow(CommandCode command) {
    for (const CloudCommandRow& row : Rows) {
        if (row.command == command)
            return &row;
    }
    return nullptr;
}

bool blnIsUploadBioImagesCommand(CommandCode command) {
    return command == Command::UploadTemplates;
}

bool blnIsCloudModeCommand(CommandCode command) {
    return command >= CloudCommand::DownloadJobs && command <= CloudCommand::UploadClockings;
}

bool blnIsDesktopModeCommand(CommandCode command) {
    return command >= CloudCommand::UploadJobCostings && command <= CloudCommand::DownloadClockings;
}

} // namespace kl::cloud
