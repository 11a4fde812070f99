#include "legacy/commands/details_table.h"

#include "app/app_context.h"

namespace kl::legacy::commands {

namespace {

DetailsHandler notBuilt(const QString& name) {
    return [name](app::AppContext& app, QString&, QByteArray&, DetailsDirection) {
        app.reporter.subReportError(false, QStringLiteral("frmComms"), name + QStringLiteral("()"),
                                    QString(), 0, name + QStringLiteral(" is not built yet"));
        return false;
    };
}

} // namespace

DetailsTable legacyDetailsTable() {
    return {
        {0, notBuilt(QStringLiteral("blnDetailsHowYouGoing"))},
        {1, notBuilt(QStringLiteral("blnDetailsSetDate"))},
        {2, notBuilt(QStringLiteral("blnDetailsSetDaySav"))},
        {3, notBuilt(QStringLiteral("blnDetailsGetVer"))},
        {4, notBuilt(QStringLiteral("blnDetailsSetRelay"))},
        {5, notBuilt(QStringLiteral("blnDetailsResetClock"))},
        {6, notBuilt(QStringLiteral("blnDetailsDwnReq"))},
        {7, notBuilt(QStringLiteral("blnDetailsDownClr"))},
        {8, notBuilt(QStringLiteral("blnDetailsClkWriteSets"))},
        {9, notBuilt(QStringLiteral("blnDetailsClkReadSets"))},
        {10, notBuilt(QStringLiteral("blnDetailsUploadEmp"))},
        {11, notBuilt(QStringLiteral("blnDetailsSetFunctionKeys"))},
        {12, notBuilt(QStringLiteral("blnDetailsUploadLevels"))},
        {13, notBuilt(QStringLiteral("blnDetailsGetStatus"))},
        {14, notBuilt(QStringLiteral("blnDetailsActivateRemoteRelay"))},
        {15, notBuilt(QStringLiteral("blnDetailsUploadDepartmentCodes"))},
        {16, notBuilt(QStringLiteral("blnDetailsUploadJobCosting"))},
        {17, notBuilt(QStringLiteral("blnDetailsArchiveNewTemplates"))},
        {26, notBuilt(QStringLiteral("blnDetailsDeleteBioImage"))},
        {27, notBuilt(QStringLiteral("blnDetailsRetrieveBioImage"))},
        {28, notBuilt(QStringLiteral("blnDetailsSendBioImage"))},
        {30, notBuilt(QStringLiteral("blnDetailsIsTemplateAvalible"))},
        {31, notBuilt(QStringLiteral("blnDetailsSetBioStatus"))},
        {32, notBuilt(QStringLiteral("blnDetailsFirmwareUpload"))},
        {33, notBuilt(QStringLiteral("blnDetailsSendBioNotAvailable"))},
        {34, notBuilt(QStringLiteral("blnDetailsAvailableBioNotValid"))},
        {35, notBuilt(QStringLiteral("blnDetailsImageInfo"))},
        {36, notBuilt(QStringLiteral("blnDetailsChangeSiteClock"))},
        {37, notBuilt(QStringLiteral("blnDetailsClkMenuKeys"))},
    };
}

} // namespace kl::legacy::commands
