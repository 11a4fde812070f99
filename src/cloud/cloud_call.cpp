#include "cloud/cloud_call.h"

#include "cloud/cloud_requests.h"
#include "state/app_context.h"

namespace kl::cloud {

QString callUrl(const CloudCall& call, const QString& group, const QString& resource,
                const QList<QueryParameter>& parameters) {
    const model::ExtDbSettingsRecord& link = call.app.ExtDbSettings;
    return cloudRequestUrl(link.APIEndPointURL, call.version, group, resource, link.ConsumerKey,
                           parameters);
}

std::optional<QString> postAccepted(CloudCall& call, const QString& url, const QByteArray& body) {
    return acceptedBody(call, call.requests.postJson(url, body));
}

std::optional<QString> acceptedBody(CloudCall& call,
                                    const std::optional<platform::http::HttpResponse>& answer) {
    if (!answer)
        return std::nullopt;
    call.status.StatusCode = qint16(answer->status);
    if (answer->status != 200)
        return std::nullopt;
    call.app.lamps.subShowCloudReceiveLight();
    return QString::fromUtf8(answer->body);
}

void addNote(QString& result, const QString& note) {
    if (!result.isEmpty())
        result += QStringLiteral(", ");
    result += note;
}

} // namespace kl::cloud
