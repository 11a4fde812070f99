#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include "platform/http/http_client.h"

namespace kl::platform::http {

// A client for a series of requests to one service: the headers added to it and its Basic
// authentication go with every later request, and it keeps the last answer so its status,
// headers and failure can be read after the call. Every request blocks through httpSend and
// ends within the connection's time-outs.
class HttpConnection {
public:
    explicit HttpConnection(HttpTimeouts timeouts = {}) : m_timeouts(timeouts) {}

    // Kept for every later request of this connection, in the order added.
    void addHeader(const QByteArray& name, const QByteArray& value);
    void setBasicAuthentication(const QString& userName, const QString& password);
    // Every later request is abandoned once `abandon` answers true, as httpSend does it;
    // an empty function lets them run to their end or their time-outs.
    void abandonWhen(std::function<bool()> abandon) { m_abandonWhen = std::move(abandon); }

    // Any request to the complete address `url`.
    const HttpResponse& send(const QByteArray& method, const QString& url,
                             const QByteArray& body = {});
    // A GET whose answer body is read as UTF-8; empty text when no answer came.
    QString getText(const QString& url);
    // A GET's answer body as it came, taken out of `lastResponse()` (whose body is then
    // empty) rather than copied, so a large answer is held once and goes when the caller lets
    // it go; empty when no answer came.
    QByteArray getBody(const QString& url);
    // A POST of `json` with the content type given; the answer, or nothing when none came.
    std::optional<HttpResponse> postJson(const QString& url, const QByteArray& json,
                                         const QByteArray& contentType = "application/json");

    // The status of the last request: the peer's, or 0 when it never answered.
    long lastStatus() const { return m_last.status; }
    // Why the last request brought no answer (see failureText); empty after one that did.
    QString lastError() const { return failureText(m_lastRequest, m_last); }
    const HttpResponse& lastResponse() const { return m_last; }
    // A header of the last answer by name, ignoring case; nothing when it had none.
    std::optional<QByteArray> lastHeader(QByteArrayView name) const;

private:
    const HttpResponse& sendWith(const QByteArray& method, const QString& url,
                                 const QByteArray& body, const QList<HttpHeader>& moreHeaders);

    HttpTimeouts m_timeouts;
    QList<HttpHeader> m_headers;
    QString m_userName;
    QString m_password;
    HttpResponse m_last;
    // The last request's address and time-outs, which its failure is said with.
    HttpRequest m_lastRequest;
    std::function<bool()> m_abandonWhen;
};

} // namespace kl::platform::http
