#pragma once

#include <QString>

#include "cloud/cloud_status.h"
#include "command_run/family_services.h"
#include "model/ext_db_settings.h"
#include "platform/http/http_client.h"

namespace kl::cloud {

// One clock as the back office's asset registry knows it.
struct CloudAssetRecord {
    QString TradingName;
    QString Model;
    QString SerialNumber;
    QString FirmwareVersion;
    QString MAC;
    QString WarrantyExpires;
    QString Notes;
};

// The request codes of the asset registry client.
namespace BackofficeRequest {
constexpr qint16 Ping = 100;
constexpr qint16 GetAsset = 101;
constexpr qint16 PostAssets = 102;
constexpr qint16 GetModels = 103;
} // namespace BackofficeRequest

// The client of the back office's asset registry, at ExtDbSettings.CloudBackofficeAPIEndpointURL
// with the back-office user and password by basic authentication. It keeps the last asset read
// or sent and the status of the last request.
class BackofficeAssetApi {
public:
    // `link` holds the registry's address and the back-office user and password.
    BackofficeAssetApi(const command_run::FamilyServices& services,
                       const model::ExtDbSettingsRecord& link,
                       platform::http::HttpTimeouts timeouts);

    // Runs request `request` (100 ping, 101 GetAsset of the serial number in `text`, 102
    // PostAssets of the kept asset, 103 GetModels, which refreshes the model list and models.txt
    // when it brings models). True when the registry answered with status 200; the outcome is
    // added to `text` after ", ". Any other code, or an address that is not https, sends
    // nothing and gives false.
    bool blnTempovantCloudBackofficeAPI(qint16 request, QString& text);
    // Keeps `asset` and sends it; true when the registry took it with status 200.
    bool blnBackofficePostAsset(const CloudAssetRecord& asset);

    const CloudAssetRecord& cloudAsset() const { return m_asset; }
    const ApiStatusRecord& backofficeStatus() const { return m_status; }

private:
    QString url(const QString& resource) const;
    void subDeconstructAsset(const QString& reply);
    void readModels(const QString& reply);

    const command_run::FamilyServices m_services;
    const model::ExtDbSettingsRecord& m_link;
    platform::http::HttpTimeouts m_timeouts;
    CloudAssetRecord m_asset;
    ApiStatusRecord m_status;
};

// The body of request 102: an array of the one asset with its serial number, model, firmware
// version and MAC address, each escaped as JSON requires.
QByteArray subConstructAssetBody(const CloudAssetRecord& asset);

} // namespace kl::cloud
