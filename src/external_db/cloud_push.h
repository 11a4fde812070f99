#pragma once

#include <span>

#include <QList>
#include <QPair>
#include <QString>

#include "model/transaction_record.h"
#include "platform/http/http_client.h"

namespace kl::state {
struct AppContext;
}

namespace kl::external_db {

// The secret the settings hold until the site enters its own: no request goes out with it.
inline const QString ConsumerSecretPlaceholder = QStringLiteral("!Value Required!");
// Clockings per push request: the document travels in the address, which must stay short
// enough for the service and every proxy on the way.
constexpr std::size_t MaxPushBatch = 20;

// The Transactions document of a push: one Transaction of thirteen lines per clocking, lines
// ended by CR LF except the last. Every value is XML-escaped, so no text of a clocking can
// add elements of its own.
QString pushTransactionsDocument(std::span<const model::TransactionRecord> clockings);

// The cloud service's push interface: the tenant check (GetTenantSummary.aspx) and the push
// of a Transactions document (StaffClockingRecords.aspx), both GET requests that carry the
// tenant's ConsumerKey and ConsumerSecrete in their query. Requests go only to a verified
// https address; every query value is percent-encoded, and the address, which holds the
// secrets, never reaches a log or a failure text.
class CloudPushApi {
public:
    explicit CloudPushApi(state::AppContext& app, platform::http::HttpTimeouts timeouts = {});

    // True when the service knows the tenant: a 2xx answer whose text is not a not-found
    // page. False with `failure` otherwise.
    bool checkTenant(QString& failure);
    // True when the service took the clockings: a 2xx answer whose trimmed text is neither
    // empty nor holds "Not Found" in any letter case. False with `failure` otherwise.
    bool push(std::span<const model::TransactionRecord> clockings, QString& failure);

private:
    // The answer of a GET of `page` with `parameters` after the credentials; false with
    // `failure` when the settings forbid the request or no 2xx answer came.
    bool get(const QString& page, const QList<QPair<QString, QString>>& parameters, QString& answer,
             QString& failure);
    QString withCredentialsMasked(QString text) const;

    state::AppContext& m_app;
    platform::http::HttpTimeouts m_timeouts;
};

} // namespace kl::external_db
