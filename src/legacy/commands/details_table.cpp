/*
 * Builds the lookup from legacy command code to its Details handler. Most handlers need only the
 * context, the reply in hand and the direction, so plainHandler wraps them and drops the exchange
 * parts. The two clocking downloads go through transferHandler, which hands them only the
 * transfer. ArchiveNewTemplates is stored unwrapped, so it takes the full four-argument form, with
 * both the transfer and the archive place. The exchange finds a handler by command code, and a
 * code without an entry has none.
 */
#include "legacy/commands/details_table.h"

#include "legacy/commands/clock_settings_handlers.h"
#include "legacy/commands/clock_state_handlers.h"
#include "legacy/commands/download_handlers.h"
#include "legacy/commands/template_archive.h"
#include "legacy/commands/template_handlers.h"
#include "legacy/commands/upload_file_handlers.h"

namespace kl::legacy::commands {

namespace Command = model::Command;

// Each call builds and returns a new map, wrapping every handler in a fresh std::function.
DetailsTable legacyDetailsTable() {
    // std::map orders the entries by command code, whatever their order in this list.
    return {
        {Command::Poll, plainHandler(blnDetailsHowYouGoing)},
        {Command::SetTime, plainHandler(blnDetailsSetDate)},
        {Command::SetDaylightSaving, plainHandler(blnDetailsSetDaySav)},
        {Command::GetVersion, plainHandler(blnDetailsGetVer)},
        {Command::SetRelayEvents, plainHandler(blnDetailsSetRelay)},
        {Command::SoftReset, plainHandler(blnDetailsResetClock)},
        {Command::DownloadNoClear, transferHandler(blnDetailsDwnReq)},
        {Command::DownloadWithClear, transferHandler(blnDetailsDownClr)},
        {Command::WriteSettings, plainHandler(blnDetailsClkWriteSets)},
        {Command::ReadSettings, plainHandler(blnDetailsClkReadSets)},
        {Command::UploadEmployees, plainHandler(blnDetailsUploadEmp)},
        {Command::UploadFunctionKeys, plainHandler(blnDetailsSetFunctionKeys)},
        {Command::UploadLevelMessages, plainHandler(blnDetailsUploadLevels)},
        {Command::GetStatus, plainHandler(blnDetailsGetStatus)},
        {Command::ActivateRemoteRelay, plainHandler(blnDetailsActivateRemoteRelay)},
        {Command::UploadDepartments, plainHandler(blnDetailsUploadDepartmentCodes)},
        {Command::UploadJobs, plainHandler(blnDetailsUploadJobCosting)},
        {Command::ArchiveNewTemplates, blnDetailsArchiveNewTemplates},
        {Command::DeleteTemplate, plainHandler(blnDetailsDeleteBioImage)},
        {Command::DownloadTemplates, plainHandler(blnDetailsRetrieveBioImage)},
        {Command::UploadTemplate, plainHandler(blnDetailsSendBioImage)},
        {Command::RequestTemplateAvailable, plainHandler(blnDetailsIsTemplateAvalible)},
        {Command::SetTemplateStatus, plainHandler(blnDetailsSetBioStatus)},
        {Command::FirmwareUpload, plainHandler(blnDetailsFirmwareUpload)},
        {Command::TemplateNotAvailable, plainHandler(blnDetailsSendBioNotAvailable)},
        {Command::TemplateNotValid, plainHandler(blnDetailsAvailableBioNotValid)},
        {Command::TemplateInformation, plainHandler(blnDetailsImageInfo)},
        {Command::ChangeSiteClock, plainHandler(blnDetailsChangeSiteClock)},
        {Command::WriteMenuAccessKeys, plainHandler(blnDetailsClkMenuKeys)},
    };
}

} // namespace kl::legacy::commands
