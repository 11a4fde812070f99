/*
 * Handlers behind the asset-registry buttons and the time-clock serial-number check. Both asset
 * buttons go through showAssetProfile, which refuses a blank serial, calls the backoffice client
 * with a request code, and shows either a failure box or the record the client holds as labelled
 * lines. The serial check reports a cloud address that is not https and sends nothing. Otherwise
 * it builds the GetTCDSummary query from percent-encoded values, runs it under the progress window
 * through the web-files helper, and returns the helper's `known` flag.
 */
#include "clock_service/backoffice_tools.h"

#include "base/error_numbers.h"
#include "cloud/backoffice_asset_api.h"
#include "platform/dialogs.h"
#include "platform/http/url_text.h"
#include "state/app_context.h"
#include "timezones/web_files.h"

namespace kl::clock_service {

using namespace Qt::StringLiterals;
namespace Box = platform::MsgBoxStyle;

namespace {

// Runs `request` for the serial number and shows the record read or kept, or `failureTitle`.
void showAssetProfile(cloud::BackofficeAssetApi& backoffice, qint16 request,
                      const QString& serialNumber, const QString& failureTitle) {
    // trimmed counts tabs and line ends as blank too, so such a field is refused as well.
    if (serialNumber.trimmed().isEmpty()) {
        platform::dialogs().messageBox(u"Serial# is required!"_s, Box::OkOnly | Box::Critical,
                                       u"Steady on fella!"_s);
        return;
    }
    // The client adds its status words to the text it is given.
    QString text = serialNumber;
    // The request code picks the call, fetching the record or posting it; a false return shows the
    // failure box and nothing from the record.
    if (!backoffice.blnTempovantCloudBackofficeAPI(request, text)) {
        platform::dialogs().messageBox(u"Failed!\r\n"_s, Box::OkOnly | Box::Critical, failureTitle);
        return;
    }
    const cloud::CloudAssetRecord& asset = backoffice.cloudAsset();
    QString profile = u"Success\r\n\r\n"_s;
    // The fields are shown in this fixed order, each ending with a CR LF; an empty field still
    // gets its label.
    for (const auto& [label, value] : {std::pair{u"Trading name: "_s, asset.TradingName},
                                       {u"Model: "_s, asset.Model},
                                       {u"Firmware version: "_s, asset.FirmwareVersion},
                                       {u"MAC: "_s, asset.MAC},
                                       {u"WarrantyExpires: "_s, asset.WarrantyExpires},
                                       {u"Notes: "_s, asset.Notes}})
        profile += label + value + u"\r\n"_s;
    platform::dialogs().messageBox(profile, Box::OkOnly | Box::Information,
                                   u"Backoffice Asset profile!"_s);
}

} // namespace

void cmdGetAssetInfo_Click(cloud::BackofficeAssetApi& backoffice, const QString& serialNumber) {
    showAssetProfile(backoffice, cloud::BackofficeRequest::GetAsset, serialNumber,
                     u"Test Cloud backoffice API credentials failed!"_s);
}

void cmdSetAssetInfo_Click(cloud::BackofficeAssetApi& backoffice, const QString& serialNumber) {
    showAssetProfile(backoffice, cloud::BackofficeRequest::PostAssets, serialNumber,
                     u"Cloud backoffice API credentials failed!"_s);
}

bool blnValidateTCD_SerialNumber_Click(state::AppContext& app, const QString& serialNumber,
                                       const platform::http::HttpTimeouts& timeouts) {
    // The lookup carries the tenant's key and secret: over https or not at all.
    if (!platform::http::isHttpsUrl(app.ExtDbSettings.APIEndPointURL)) {
        // The refusal goes to the error reporter rather than to a box, and the progress window is
        // never opened.
        app.reporter.subReportError(
            false, u"basBackoffice"_s, u"blnValidateTCD_SerialNumber_Click"_s, QString(),
            base::ErrorNumber::WebRequestFailed,
            u"the cloud address \"%1\" is not an https address with a host"_s.arg(
                app.ExtDbSettings.APIEndPointURL));
        return false;
    }
    base::ProgressWindow& progress = app.progressWindow();
    progress.subFormStartProgress(u"Validating Time Clock Serial#"_s, u"Please wait...."_s, {},
                                  true, false, u"SMALL"_s);
    progress.subFormProgressUpdate(u"Testing API Credentials"_s, u"Please wait...."_s,
                                   u"(Validating Time Clock Serial#....Please wait)"_s, false, true,
                                   3, 1);
    const model::ExtDbSettingsRecord& ext = app.ExtDbSettings;
    // Each value is encoded, so a serial number cannot add keys of its own to the query.
    const QString request = u"GetTCDSummary.aspx?&ConsumerSecrete="_s +
                            platform::http::percentEncoded(ext.ConsumerSecrete) +
                            u"&ConsumerKey="_s + platform::http::percentEncoded(ext.ConsumerKey) +
                            u"&Param="_s + platform::http::percentEncoded(serialNumber);
    // The helper also fills `notFound` and `reply`, but only `known` decides the result.
    bool notFound = false;
    bool known = false;
    QString reply;
    timezones::subGetAPIResonce(app, ext.APIEndPointURL, request, notFound, known, timeouts, reply);
    // The progress window closes once the lookup returns, whatever it found.
    progress.subFormCloseProgress();
    return known;
}

} // namespace kl::clock_service
