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

namespace Command = legacy::link::Command;

using DownloadHandler = bool (*)(app::AppContext&, ClockingWriters&, QString&, QByteArray&,
                                 DetailsDirection);

DetailsHandler withWriters(DownloadHandler handler, ClockingWriters& writers) {
    return [handler, &writers](app::AppContext& app, QString& result, QByteArray& reply,
                               DetailsDirection direction) {
        return handler(app, writers, result, reply, direction);
    };
}

} // namespace

DetailsTable legacyDetailsTable(ClockingWriters& writers) {
    return {
        {Command::Poll, blnDetailsHowYouGoing},
        {Command::SetTime, blnDetailsSetDate},
        {Command::SetDaylightSaving, blnDetailsSetDaySav},
        {Command::GetVersion, blnDetailsGetVer},
        {Command::SetRelayEvents, blnDetailsSetRelay},
        {Command::SoftReset, blnDetailsResetClock},
        {Command::DownloadNoClear, withWriters(blnDetailsDwnReq, writers)},
        {Command::DownloadWithClear, withWriters(blnDetailsDownClr, writers)},
        {Command::WriteSettings, blnDetailsClkWriteSets},
        {Command::ReadSettings, blnDetailsClkReadSets},
        {Command::UploadEmployees, blnDetailsUploadEmp},
        {Command::UploadFunctionKeys, blnDetailsSetFunctionKeys},
        {Command::UploadLevelMessages, blnDetailsUploadLevels},
        {Command::GetStatus, blnDetailsGetStatus},
        {Command::ActivateRemoteRelay, blnDetailsActivateRemoteRelay},
        {Command::UploadDepartments, blnDetailsUploadDepartmentCodes},
        {Command::UploadJobs, blnDetailsUploadJobCosting},
        {Command::ArchiveNewTemplates, blnDetailsArchiveNewTemplates},
        {Command::DeleteTemplate, blnDetailsDeleteBioImage},
        {Command::DownloadTemplates, blnDetailsRetrieveBioImage},
        {Command::UploadTemplate, blnDetailsSendBioImage},
        {Command::RequestTemplateAvailable, blnDetailsIsTemplateAvalible},
        {Command::SetTemplateStatus, blnDetailsSetBioStatus},
        {Command::FirmwareUpload, blnDetailsFirmwareUpload},
        {Command::TemplateNotAvailable, blnDetailsSendBioNotAvailable},
        {Command::TemplateNotValid, blnDetailsAvailableBioNotValid},
        {Command::TemplateInformation, blnDetailsImageInfo},
        {Command::ChangeSiteClock, blnDetailsChangeSiteClock},
        {Command::WriteMenuAccessKeys, blnDetailsClkMenuKeys},
    };
}

DetailsTable legacyDetailsTable() {
    static NotBuiltClockingWriters notWired;
    return legacyDetailsTable(notWired);
}

} // namespace kl::legacy::commands
