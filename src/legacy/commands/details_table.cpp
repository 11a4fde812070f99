#include "legacy/commands/details_table.h"

#include "legacy/commands/clock_settings_handlers.h"
#include "legacy/commands/clock_state_handlers.h"
#include "legacy/commands/clocking_writers.h"
#include "legacy/commands/download_handlers.h"
#include "legacy/commands/template_archive.h"
#include "legacy/commands/template_handlers.h"
#include "legacy/commands/upload_file_handlers.h"

namespace kl::legacy::commands {

namespace {

namespace Command = model::Command;

using DownloadHandler = legacy::link::ReplyMeaning (*)(state::AppContext&,
                                                       legacy::link::ExchangeSession&,
                                                       ClockingWriters&, QString&, QByteArray&,
                                                       DetailsDirection);

DetailsHandler withWriters(DownloadHandler handler, ClockingWriters& writers) {
    return [handler, &writers](state::AppContext& app, legacy::link::ExchangeSession& session,
                               QString& result, QByteArray& reply, DetailsDirection direction) {
        return handler(app, session, writers, result, reply, direction);
    };
}

} // namespace

DetailsTable legacyDetailsTable(ClockingWriters& writers) {
    return {
        {Command::Poll, plainHandler(blnDetailsHowYouGoing)},
        {Command::SetTime, plainHandler(blnDetailsSetDate)},
        {Command::SetDaylightSaving, blnDetailsSetDaySav},
        {Command::GetVersion, plainHandler(blnDetailsGetVer)},
        {Command::SetRelayEvents, plainHandler(blnDetailsSetRelay)},
        {Command::SoftReset, plainHandler(blnDetailsResetClock)},
        {Command::DownloadNoClear, withWriters(blnDetailsDwnReq, writers)},
        {Command::DownloadWithClear, withWriters(blnDetailsDownClr, writers)},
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
        {Command::DownloadTemplates, blnDetailsRetrieveBioImage},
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

DetailsTable legacyDetailsTable() {
    static NotBuiltClockingWriters notWired;
    return legacyDetailsTable(notWired);
}

} // namespace kl::legacy::commands
