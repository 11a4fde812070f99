#include "cloud/cloud_account_commands.h"

#include "base/log_writer.h"
#include "base/status_lamps.h"
#include "cloud/cloud_requests.h"
#include "cloud/cloud_subscription.h"
#include "platform/http/url_text.h"
#include "platform/json/json_document.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;

QString accountUrl(const CloudCall& call, const QString& resource) {
    return cloudRequestUrl(call.link.APIEndPointURL, call.version, u"Account"_s, resource,
                           call.link.ConsumerKey);
}

const QString PendingKey = u"PendingClockingRecords"_s;

// The values of `key` in the status reply, which the service sends as a flat object: every
// "key:value" piece between the commas, keys in any letter case. A value is everything after
// the first ":", so a value holding ":" is read too, and blanks around keys and values do not
// count.
QStringList statusValues(QString reply, const QString& key) {
    reply.remove(u'{').remove(u'}').remove(u'"');
    QStringList values;
    for (const QString& piece : reply.split(u',')) {
        const qsizetype colon = piece.indexOf(u':');
        if (colon >= 0 && piece.left(colon).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            values << piece.mid(colon + 1).trimmed();
    }
    return values;
}

// The values of the pending count in the status reply: of the members so named in any letter
// case, read as JSON (a name may be written with escapes, a number in exponent form), or, for a
// reply that is not JSON, as the poll reads them.
QStringList pendingCountValues(const QString& reply) {
    const std::optional<platform::json::JsonReader> status =
        platform::json::JsonReader::parse(reply.toUtf8());
    if (!status)
        return statusValues(reply, PendingKey);
    QStringList values;
    for (const QString& name : status->memberNames())
        if (name.compare(PendingKey, Qt::CaseInsensitive) == 0)
            values << status->at(name).text().trimmed();
    return values;
}

void readPendingRecords(CloudCall& call, const QString& reply) {
    for (const QString& value : pendingCountValues(reply)) {
        if (value != u"0"_s) {
            call.learned.clockingsPending = true;
            addNote(call.result, u"User Record(s) Available"_s);
        }
    }
}

} // namespace

bool runStatusPoll(CloudCall& call) {
    call.services.lamps.subShowCloudSendLight();
    // The poll's flags start cleared, whatever its request comes to.
    model::ClockFindings& learned = call.learned;
    learned.templateRequired = false;
    learned.clockingsPending = false;
    learned.justRegistered = false;
    learned.templateType = QString();
    const QString reply = call.requests.getText(accountUrl(call, u"GetStatus"_s));
    if (!tookAnswer(call))
        return false;
    call.services.lamps.subShowCloudReceiveLight();
    readPendingRecords(call, reply);
    if (call.result.isEmpty())
        call.result = u"No tasks pending"_s;
    return true;
}

bool readPendingClockingRecords(CloudCall& call, qint64& count) {
    const QString reply = call.requests.getText(accountUrl(call, u"GetStatus"_s));
    if (!tookAnswer(call))
        return false;
    const QStringList values = pendingCountValues(reply);
    bool valid = false;
    count = values.size() == 1 ? values[0].toLongLong(&valid) : 0;
    return valid && count >= 0;
}

bool runSubscriptionCheck(CloudCall& call) {
    call.services.lamps.subShowCloudSendLight();
    if (call.version == CloudApiVersion::V2)
        return blnAPIGetSubscription(call, call.address);
    const QString url =
        call.address.isEmpty() ? accountUrl(call, u"GetSubscription"_s) : call.address;
    if (!platform::http::isHttpsUrl(url)) {
        call.services.log.subWriteLog(
            base::GeneralLogsFolder, base::AuditPrefix,
            u"blnTempovantCloudAPI Failed! The subscription address is not "
            u"an https address with a host"_s);
        return false;
    }
    const QString reply = call.requests.getText(url);
    call.status.StatusCode = qint16(call.requests.lastStatus());
    if (reply.isEmpty()) {
        call.services.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                                      u"blnTempovantCloudAPI Failed! \r\n"_s +
                                          call.requests.lastError());
        return false;
    }
    call.services.lamps.subShowCloudReceiveLight();
    subDeconstructSubscription(reply, call.status, call.organisation);
    switch (call.status.StatusCode) {
    case 200:
        addNote(call.result, u"Subscription OK"_s);
        break;
    case 401:
    case 503:
        addNote(call.result, call.status.Information);
        break;
    default:
        break;
    }
    return true;
}

} // namespace kl::cloud
