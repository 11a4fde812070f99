#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "platform/http/answer_words.h"
#include "platform/http/http_connection.h"

namespace kl::base {
class LogWriter;
}

namespace kl::cloud {

// The client of one cloud call: every request of the call goes through it, blocking until
// the answer or the time-outs. A request that brings no answer writes one audit line with
// the method, the address up to its path and the reason; the account key, which travels in
// the query, never reaches a log or a failure text.
//
// Once `stopRequested` answers true, a GET under way is abandoned (unanswered, with the
// error "Stopped"), and so is the acknowledgement of saved clockings: whether the service
// applied it or not, the clockings stay in the clock's pending record, so the next download
// meets any it lists again as saved before. Any other POST is not: once sent, the service may
// have stored an upload, and only its answer tells what became of it.
class CloudRequests {
public:
    CloudRequests(base::LogWriter& log, const QString& key, platform::http::HttpTimeouts timeouts,
                  std::function<bool()> stopRequested = {})
        : m_log(log), m_key(key), m_connection(timeouts),
          m_stopRequested(std::move(stopRequested)) {}

    // A GET of `url`; the answer body as text, or empty text when no answer came. Its answer
    // is judged as `read` says (answerTaken, lastFailure).
    QString getText(const QString& url,
                    platform::http::AnswerRead read = platform::http::AnswerRead::Json);
    // The same, with the body as the bytes that came: a large JSON reply is parsed from them
    // without a copy as text.
    QByteArray getBody(const QString& url,
                       platform::http::AnswerRead read = platform::http::AnswerRead::Json);
    // A POST of the JSON text `json` to `url`; the answer, or nothing when none came. Its
    // answer is judged by its status (the caller reads any body it needs).
    std::optional<platform::http::HttpResponse> postJson(const QString& url,
                                                         const QByteArray& json);
    // The same for an acknowledgement of clockings already saved, which STOP may abandon.
    std::optional<platform::http::HttpResponse> postAcknowledgement(const QString& url,
                                                                    const QByteArray& json);

    // Asks for JSON answers in every later request of the call.
    void acceptJson() { m_connection.addHeader("Accept", "application/json"); }
    // Sends the account key as the header "authorization" in every later request of the call.
    void authorizeWithKey() { m_connection.addHeader("authorization", m_key.toUtf8()); }
    // A header of the last answer by name, ignoring case; nothing when it had none.
    std::optional<QByteArray> lastHeader(QByteArrayView name) const {
        return m_connection.lastHeader(name);
    }
    // A header of the last answer read as a whole number; nothing when absent or no number.
    std::optional<qint32> lastHeaderNumber(QByteArrayView name) const;

    bool answered() const { return m_connection.lastResponse().answered; }
    // The last request did not reach the service, or the connection failed before its answer
    // (refused, timed out, its certificate refused ...); false after an answer or STOP.
    bool unreached() const {
        return m_connection.lastResponse().failure != platform::net::ConnectFailure::None;
    }
    // The status of the last request; 0 when it brought no answer.
    long lastStatus() const { return m_connection.lastStatus(); }
    // Why the last request brought no answer, the key masked; empty after an answer.
    QString lastError() const;
    // The last request was answered with the service's answer to it: a 200 whose body is
    // what its read takes (platform::http::judgeAnswer).
    bool answerTaken() const {
        return answered() && m_verdict == platform::http::AnswerVerdict::Taken;
    }
    // Something else came in place of the service's answer: a 204, a redirect, a page, an
    // empty 200 where a JSON answer belongs.
    bool notTheAnswer() const {
        return answered() && m_verdict == platform::http::AnswerVerdict::NotTheAnswer;
    }
    // Why the last request failed: `lastError()` when no answer came; "Not the service's
    // answer: " and what came (platform::http::answerText) when that was not its answer; the
    // status and its reason phrase when the service refused it; empty after its answer or
    // before any request.
    QString lastFailure() const;
    // libcurl's reason number when the last request could not even connect; else 0.
    int connectFailure() const { return m_connection.lastResponse().connectFailure; }

private:
    std::optional<platform::http::HttpResponse> post(const QString& url, const QByteArray& json,
                                                     const std::function<bool()>& abandonWhen);
    void logFailure(const QByteArray& method, const QString& url);
    void judge(const QByteArray& body, platform::http::AnswerRead read);

    base::LogWriter& m_log;
    QString m_key;
    platform::http::HttpConnection m_connection;
    std::function<bool()> m_stopRequested;
    // What the last request's answer is to it, and when it is not the service's, what came.
    platform::http::AnswerVerdict m_verdict = platform::http::AnswerVerdict::Refused;
    QString m_notTheAnswer;
};

} // namespace kl::cloud
