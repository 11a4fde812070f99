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
        {0, blnDetailsHowYouGoing},
        {1, blnDetailsSetDate},
        {2, blnDetailsSetDaySav},
        {3, blnDetailsGetVer},
        {4, blnDetailsSetRelay},
        {5, blnDetailsResetClock},
        {6, withWriters(blnDetailsDwnReq, writers)},
        {7, withWriters(blnDetailsDownClr, writers)},
        {8, blnDetailsClkWriteSets},
        {9, blnDetailsClkReadSets},
        {10, blnDetailsUploadEmp},
        {11, blnDetailsSetFunctionKeys},
        {12, blnDetailsUploadLevels},
        {13, blnDetailsGetStatus},
        {14, blnDetailsActivateRemoteRelay},
        {15, blnDetailsUploadDepartmentCodes},
        {16, blnDetailsUploadJobCosting},
        {17, blnDetailsArchiveNewTemplates},
        {26, blnDetailsDeleteBioImage},
        {27, blnDetailsRetrieveBioImage},
        {28, blnDetailsSendBioImage},
        {30, blnDetailsIsTemplateAvalible},
        {31, blnDetailsSetBioStatus},
        {32, blnDetailsFirmwareUpload},
        {33, blnDetailsSendBioNotAvailable},
        {34, blnDetailsAvailableBioNotValid},
        {35, blnDetailsImageInfo},
        {36, blnDetailsChangeSiteClock},
        {37, blnDetailsClkMenuKeys},
    };
}

DetailsTable legacyDetailsTable() {
    static NotBuiltClockingWriters notWired;
    return legacyDetailsTable(notWired);
}

} // namespace kl::legacy::commands
