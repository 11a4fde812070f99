#pragma once

#include <QString>

#include "platform/http/http_client.h"

namespace kl::state {
struct AppContext;
}

namespace kl::cloud {
class BackofficeAssetApi;
}

namespace kl::clock_service {

// "Get Asset": reads the asset registry's record of the serial number in the Serial# field
// and shows it, or the failure box. A field of blanks only is refused with "Serial# is
// required!" and nothing is sent.
void cmdGetAssetInfo_Click(cloud::BackofficeAssetApi& backoffice, const QString& serialNumber);

// "Set Asset": sends the record last read or registered to the asset registry, with the same
// boxes as "Get Asset".
void cmdSetAssetInfo_Click(cloud::BackofficeAssetApi& backoffice, const QString& serialNumber);

// Asks the cloud service whether it knows the clock serial number `serialNumber` (the
// GetTCDSummary.aspx page with the tenant's key and secret), under the progress window. True
// when the service gave an answer that is not blank and holds no "Not Found"; false, with
// nothing sent, when the cloud address is not https.
bool blnValidateTCD_SerialNumber_Click(state::AppContext& app, const QString& serialNumber,
                                       const platform::http::HttpTimeouts& timeouts = {});

} // namespace kl::clock_service
