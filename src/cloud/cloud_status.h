#pragma once

#include <QString>

namespace kl::cloud {

// The status of the cloud service as the last request left it.
struct ApiStatusRecord {
    QString DateStamp;       // from the service's own status object; empty when none was read
    qint16 StatusCode = 400; // the last request's status; 400 until a request was made
    QString Information;     // from the service's own status object; empty when none was read
};

inline const QString UnknownCloudStatusText = QStringLiteral("-Unknown-");

// The dashboard's text for a cloud status: "OK" for 200, an explanation for 400, 401, 403,
// 413 and 503, and UnknownCloudStatusText for every other status.
QString strCloudStatusText(qint16 status);

} // namespace kl::cloud
