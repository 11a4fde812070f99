/*
 * Turns each call into one HttpRequest, combining what the connection keeps (its headers, Basic
 * credentials, timeouts and abandon condition) with what the call gives, and sends it through
 * httpSend. Every send replaces the last response held in `m_last`. The url and timeouts of that
 * request are kept alongside it. The getters read that response, or take its body out of it.
 */
#include "platform/http/http_connection.h"

#include <utility>

namespace kl::platform::http {

void HttpConnection::addHeader(const QByteArray& name, const QByteArray& value) {
    m_headers.append({name, value});
}

void HttpConnection::setBasicAuthentication(const QString& userName, const QString& password) {
    m_userName = userName;
    m_password = password;
}

const HttpResponse& HttpConnection::send(const QByteArray& method, const QString& url,
                                         const QByteArray& body) {
    return sendWith(method, url, body, {});
}

const HttpResponse& HttpConnection::sendWith(const QByteArray& method, const QString& url,
                                             const QByteArray& body,
                                             const QList<HttpHeader>& moreHeaders) {
    HttpRequest request;
    request.method = method;
    request.url = url;
    // The connection's headers go first, then this call's. A name present in both lists is sent
    // twice.
    request.headers = m_headers + moreHeaders;
    request.body = body;
    request.userName = m_userName;
    request.password = m_password;
    request.timeouts = m_timeouts;
    // A reference returned by an earlier send now shows this newer answer.
    m_last = httpSend(request, m_abandonWhen);
    // Only the url and timeouts are kept, since failureText reads nothing else of the request.
    m_lastRequest.url = request.url;
    m_lastRequest.timeouts = request.timeouts;
    return m_last;
}

QString HttpConnection::getText(const QString& url) {
    return QString::fromUtf8(getBody(url));
}

QByteArray HttpConnection::getBody(const QString& url) {
    send("GET", url);
    // Moving the body out leaves `m_last.body` empty afterwards. An unanswered request also gives
    // an empty result, so it cannot be told from an empty body here.
    return m_last.answered ? std::exchange(m_last.body, QByteArray()) : QByteArray();
}

std::optional<HttpResponse> HttpConnection::postJson(const QString& url, const QByteArray& json,
                                                     const QByteArray& contentType) {
    // Because this call names Content-Type, the client does not blank it.
    sendWith("POST", url, json, {{"Content-Type", contentType}});
    if (!m_last.answered)
        return std::nullopt;
    return m_last;
}

std::optional<QByteArray> HttpConnection::lastHeader(QByteArrayView name) const {
    return headerValue(m_last, name);
}

} // namespace kl::platform::http
