/*
 * Builds the cloud service's request addresses: the base joined to the version path, "/rest/",
 * group and resource, then the API key and any further parameters. The key and the values are
 * percent-encoded; the names go in as given.
 */
#include "cloud/cloud_address.h"

#include "platform/http/url_text.h"

namespace kl::cloud {

QString versionPath(CloudApiVersion version) {
    return version == CloudApiVersion::V1 ? QStringLiteral("/APIv1") : QStringLiteral("/APIv2");
}

QString cloudRequestUrl(const QString& base, CloudApiVersion version, const QString& group,
                        const QString& resource, const QString& key,
                        const QList<QueryParameter>& parameters) {
    // For example, V2, "Account" and "GetStatus" give "<base>/APIv2/rest/Account/GetStatus".
    QString url = platform::http::joinUrl(base, versionPath(version) + QStringLiteral("/rest/") +
                                                    group + QLatin1Char('/') + resource);
    url += QStringLiteral("?API_key=") + platform::http::percentEncoded(key);
    for (const QueryParameter& parameter : parameters)
        url += QLatin1Char('&') + parameter.first + QLatin1Char('=') +
               platform::http::percentEncoded(parameter.second);
    return url;
}

} // namespace kl::cloud
