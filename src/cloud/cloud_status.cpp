/*
 * Turns a cloud status code into the dashboard's words, with an explanation for each error code
 * the service is known to send.
 */
#include "cloud/cloud_status.h"

namespace kl::cloud {

QString strCloudStatusText(qint16 status) {
    switch (status) {
    case 200:
        return QStringLiteral("OK");
    case 400:
        return QStringLiteral("Error Code400 Bad Request. Check API documentation");
    case 401:
        return QStringLiteral("Error Code401 Unauthorised. Check API Credentials");
    case 403:
        return QStringLiteral("Error Code403 Forbidden or Account Expired");
    case 413:
        return QStringLiteral("Error Code413 Payload too large, exceeds subscription plan");
    case 503:
        return QStringLiteral("Error Code503 Organisation Offline");
    // Any other code, 0 or 418 say, gives UnknownCloudStatusText.
    default:
        return UnknownCloudStatusText;
    }
}

} // namespace kl::cloud
