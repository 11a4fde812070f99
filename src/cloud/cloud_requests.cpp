/*
 * Sends each GET and POST of a cloud call through one connection, judges every answer as soon as
 * it comes, and turns the outcome into failure texts. Each request first sets what the connection
 * abandons it on. It then judges the body into m_verdict and m_notTheAnswer, and writes an audit
 * line when no answer came. lastFailure and lastError read that state, so they describe only the
 * most recent request, and both mask the account key.
 */
#include "cloud/cloud_requests.h"

#include "base/log_writer.h"
#include "base/value_helpers.h"
#include "platform/http/url_text.h"

namespace kl::cloud {

QString CloudRequests::getText(const QString& url, platform::http::AnswerRead read) {
    // The body is decoded as UTF-8, so judging and logging are the same as for getBody.
    return QString::fromUtf8(getBody(url, read));
}

QByteArray CloudRequests::getBody(const QString& url, platform::http::AnswerRead read) {
    // post sets its own condition, an empty one for postJson, so each GET must set the STOP
    // condition again.
    m_connection.abandonWhen(m_stopRequested);
    QByteArray body = m_connection.getBody(url);
    // Judged even when no answer came; lastFailure then returns lastError and ignores the verdict.
    judge(body, read);
    if (!m_connection.lastResponse().answered)
        logFailure("GET", url);
    return body;
}

std::optional<platform::http::HttpResponse> CloudRequests::postJson(const QString& url,
                                                                    const QByteArray& json) {
    // An empty condition: once sent, this POST runs to its answer or its time-out.
    return post(url, json, {});
}

std::optional<platform::http::HttpResponse>
CloudRequests::postAcknowledgement(const QString& url, const QByteArray& json) {
    return post(url, json, m_stopRequested);
}

std::optional<platform::http::HttpResponse>
CloudRequests::post(const QString& url, const QByteArray& json,
                    const std::function<bool()>& abandonWhen) {
    m_connection.abandonWhen(abandonWhen);
    std::optional<platform::http::HttpResponse> answer = m_connection.postJson(url, json);
    // Without an answer the verdict is judged on an empty body, which lastFailure never reads in
    // that case.
    judge(answer ? answer->body : QByteArray(), platform::http::AnswerRead::StatusOnly);
    if (!answer)
        logFailure("POST", url);
    return answer;
}

std::optional<qint32> CloudRequests::lastHeaderNumber(QByteArrayView name) const {
    const std::optional<QByteArray> header = lastHeader(name);
    if (!header)
        return std::nullopt;
    bool valid = false;
    // A header that lngStrToLong cannot read as a number gives nothing rather than a zero.
    const qint32 number = base::lngStrToLong(QString::fromLatin1(*header), valid);
    return valid ? std::optional<qint32>(number) : std::nullopt;
}

QString CloudRequests::lastError() const {
    QString error = m_connection.lastError();
    if (!m_key.isEmpty()) {
        // The key may appear plain or percent-encoded, as it travels in the query, so both forms
        // are masked.
        error.replace(m_key, QStringLiteral("****"));
        error.replace(platform::http::percentEncoded(m_key), QStringLiteral("****"));
    }
    return error;
}

QString CloudRequests::lastFailure() const {
    const platform::http::HttpResponse& last = m_connection.lastResponse();
    if (!last.answered)
        return lastError();
    // After an answer: Taken gives empty text, NotTheAnswer the text judge kept, and Refused falls
    // through to the status line, for example "HTTP status 404 Not Found".
    switch (m_verdict) {
    case platform::http::AnswerVerdict::Taken:
        return {};
    case platform::http::AnswerVerdict::NotTheAnswer:
        return m_notTheAnswer;
    case platform::http::AnswerVerdict::Refused:
        break;
    }
    QString failure = QStringLiteral("HTTP status %1").arg(last.status);
    if (!last.reason.isEmpty())
        failure += QLatin1Char(' ') + QString::fromLatin1(last.reason);
    return failure;
}

// The body is judged as it comes: the connection hands it over, and keeps no copy.
void CloudRequests::judge(const QByteArray& body, platform::http::AnswerRead read) {
    const platform::http::HttpResponse& last = m_connection.lastResponse();
    m_verdict = platform::http::judgeAnswer(last.status, body, read);
    // Cleared on every request so that a description never outlives the request it belongs to.
    m_notTheAnswer.clear();
    if (last.answered && m_verdict == platform::http::AnswerVerdict::NotTheAnswer)
        m_notTheAnswer = QStringLiteral("Not the service's answer: ") +
                         platform::http::answerText(last.status, last.reason, body, last.took,
                                                    lastHeader("Location").value_or(QByteArray()));
}

void CloudRequests::logFailure(const QByteArray& method, const QString& url) {
    // The address goes through urlForLog and the reason through lastError, so the key is masked
    // here too.
    m_log.subWriteLog(
        base::GeneralLogsFolder, base::AuditPrefix,
        QStringLiteral("Cloud request %1 %2 brought no answer: %3")
            .arg(QString::fromLatin1(method), platform::http::urlForLog(url), lastError()));
}

} // namespace kl::cloud
