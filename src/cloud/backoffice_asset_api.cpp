/*
 * Talks to the back office's asset registry over HTTPS with basic authentication.
 * blnTempovantCloudBackofficeAPI checks the request code and the address, sends the one request,
 * stores its status in m_status and appends a short outcome to the caller's text. GetAsset's reply
 * is parsed into m_asset, and GetModels' reply goes into the shared model list and models.txt.
 * PostAssets sends the asset that blnBackofficePostAsset kept in m_asset.
 */
#include "cloud/backoffice_asset_api.h"

#include "cloud/cloud_data_files.h"
#include "platform/event_pump.h"
#include "platform/http/http_connection.h"
#include "platform/http/url_text.h"
#include "platform/json/json_document.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;

// Shown for every asset field when a GetAsset reply cannot be read.
const QString NotAvailable = u"-Not Available-"_s;

// The words request `request` adds for `status`; nothing when it adds none.
std::optional<QString> outcomeText(qint16 request, long status) {
    // Among statuses other than 200, only 401 and 503 produce a note, and only for ping and the
    // default branch.
    const bool refused = status == 401 || status == 503;
    switch (request) {
    case BackofficeRequest::Ping:
        if (status == 200)
            return u"Ping OK"_s;
        // A refused ping adds its bare code, for example "401".
        return refused ? std::optional(QString::number(status)) : std::nullopt;
    case BackofficeRequest::PostAssets:
        return status == 200 ? std::optional(u"Uploaded asset() Time Stamps"_s) : std::nullopt;
    // GetAsset and GetModels land here.
    default:
        if (status == 200)
            return u"Ping OK"_s;
        return refused ? std::optional(QString()) : std::nullopt;
    }
}

void addOutcome(QString& text, const QString& outcome) {
    if (!text.isEmpty())
        text += u", "_s;
    text += outcome;
}

} // namespace

BackofficeAssetApi::BackofficeAssetApi(const command_run::FamilyServices& services,
                                       const model::ExtDbSettingsRecord& link,
                                       platform::http::HttpTimeouts timeouts)
    : m_services(services), m_link(link), m_timeouts(timeouts) {}

// For example, resource "Ping?" gives the endpoint followed by
// "/AssetRegistry_REST_API/rest/APIv1/Ping?", joined with a single slash.
QString BackofficeAssetApi::url(const QString& resource) const {
    return platform::http::joinUrl(m_link.CloudBackofficeAPIEndpointURL,
                                   u"/AssetRegistry_REST_API/rest/APIv1/"_s + resource);
}

bool BackofficeAssetApi::blnTempovantCloudBackofficeAPI(qint16 request, QString& text) {
    platform::pumpEvents();
    // Preset to 400, so a code out of range, an unanswered ping or an unanswered post leaves a
    // status other than 200 and the call returns false.
    m_status.StatusCode = 400;
    // Codes run from 100 to 103, as the BackofficeRequest constants give them.
    if (request < BackofficeRequest::Ping || request > BackofficeRequest::GetModels)
        return false;
    // Every request carries the back-office password: it goes over https or not at all.
    if (!platform::http::isHttpsUrl(m_link.CloudBackofficeAPIEndpointURL)) {
        addOutcome(text, u"The back-office address is not an https address with a host"_s);
        return false;
    }
    platform::http::HttpConnection client(m_timeouts);
    client.setBasicAuthentication(m_link.CloudBackofficeUsername, m_link.CloudBackofficePassword);
    switch (request) {
    case BackofficeRequest::Ping:
        // Only an answered ping replaces the preset status.
        if (client.send("GET", url(u"Ping?"_s)).answered)
            m_status.StatusCode = qint16(client.lastStatus());
        break;
    case BackofficeRequest::GetAsset: {
        // The serial number is typed by a person: encoded, it cannot change the query.
        const QString reply =
            client.getText(url(u"GetAsset?SerialNumber="_s + platform::http::percentEncoded(text)));
        m_status.StatusCode = qint16(client.lastStatus());
        subDeconstructAsset(reply);
        break;
    }
    case BackofficeRequest::PostAssets: {
        const std::optional<platform::http::HttpResponse> answer =
            client.postJson(url(u"PostAssets?"_s), subConstructAssetBody(m_asset));
        // When no answer comes, the preset 400 stays.
        if (answer)
            m_status.StatusCode = qint16(answer->status);
        break;
    }
    default:
        const QString reply = client.getText(url(u"GetModels?"_s));
        m_status.StatusCode = qint16(client.lastStatus());
        // The model list is read only from a 200 reply.
        if (m_status.StatusCode == 200)
            readModels(reply);
        break;
    }
    if (const std::optional<QString> outcome = outcomeText(request, m_status.StatusCode))
        addOutcome(text, *outcome);
    return m_status.StatusCode == 200;
}

bool BackofficeAssetApi::blnBackofficePostAsset(const CloudAssetRecord& asset) {
    m_asset = asset;
    // The outcome note is appended after the serial number, for example "<serial>, Uploaded
    // asset() Time Stamps".
    QString text = asset.SerialNumber;
    return blnTempovantCloudBackofficeAPI(BackofficeRequest::PostAssets, text) &&
           m_status.StatusCode == 200;
}

void BackofficeAssetApi::subDeconstructAsset(const QString& reply) {
    // Every field is reset first, so a reply that cannot be read, or one without an "Asset"
    // object, leaves them all "-Not Available-" rather than showing the previous asset's values.
    m_asset = {NotAvailable, NotAvailable, NotAvailable, NotAvailable,
               NotAvailable, NotAvailable, NotAvailable};
    const std::optional<platform::json::JsonReader> document =
        platform::json::JsonReader::parse(reply.toUtf8());
    if (!document || !document->at(u"Asset"_s).isObject())
        return;
    const platform::json::JsonReader asset = document->at(u"Asset"_s);
    const auto text = [&](const QString& name) {
        // Each field value is URL-decoded before it is kept.
        return platform::http::urlDecoded(asset.text(name));
    };
    m_asset.TradingName = text(u"TradingName"_s);
    m_asset.FirmwareVersion = text(u"FirmwareVersion"_s);
    m_asset.MAC = text(u"MAC"_s);
    m_asset.Model = text(u"Model"_s);
    m_asset.Notes = text(u"Notes"_s);
    m_asset.SerialNumber = text(u"SerialNumber"_s);
    m_asset.WarrantyExpires = text(u"WarrantyExpires"_s);
}

// The model list and models.txt change only when the registry sent models, so a failed or
// empty answer keeps the list the windows show.
void BackofficeAssetApi::readModels(const QString& reply) {
    std::vector<model::NamePair> models = subDeconstructModels(reply);
    if (models.empty())
        return;
    // The list is replaced before models.txt is written through the same services.
    m_services.jobAndModelLists.keepModels(std::move(models));
    blnWriteModelsFile(m_services);
}

QByteArray subConstructAssetBody(const CloudAssetRecord& asset) {
    platform::json::JsonWriter entry;
    entry.setText(u"SerialNumber"_s, asset.SerialNumber);
    entry.setText(u"Model"_s, asset.Model);
    entry.setText(u"FirmwareVersion"_s, asset.FirmwareVersion);
    entry.setText(u"MAC"_s, asset.MAC);
    // The one object is wrapped in a JSON array, for example [{"SerialNumber":...}].
    return '[' + entry.compactText() + ']';
}

} // namespace kl::cloud
