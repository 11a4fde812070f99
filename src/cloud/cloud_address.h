#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace kl::cloud {

// The two versions of the cloud service's REST interface.
enum class CloudApiVersion { V1, V2 };

// "/APIv1" or "/APIv2".
QString versionPath(CloudApiVersion version);

using QueryParameter = QPair<QString, QString>;

// The address of a cloud resource: `base` (the service's https address), the version path,
// "/rest/", `group` and "/" `resource`, joined with one "/" each, then "?API_key=" and `key`
// and each further parameter as "&name=value". The key and every value are percent-encoded,
// so no character of them can change the query.
QString cloudRequestUrl(const QString& base, CloudApiVersion version, const QString& group,
                        const QString& resource, const QString& key,
                        const QList<QueryParameter>& parameters = {});

} // namespace kl::cloud
