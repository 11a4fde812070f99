/*
 * Helpers the cloud commands share through a CloudCall. Addresses are built from its link and
 * version, and an answer is accepted only with status 200, after the status is stored on the call.
 * Unexpected bodies are reduced to short summaries for messages, and notes are joined into the
 * call's result. Progress lines go to the run session's reporter when there is one.
 */
#include "cloud/cloud_call.h"

#include "base/log_writer.h"
#include "base/status_lamps.h"
#include "cloud/cloud_requests.h"
#include "command_run/run_session.h"

namespace kl::cloud {

QString callUrl(const CloudCall& call, const QString& group, const QString& resource,
                const QList<QueryParameter>& parameters) {
    return cloudRequestUrl(call.link.APIEndPointURL, call.version, group, resource,
                           call.link.ConsumerKey, parameters);
}

QString timesheetsUrl(const CloudCall& call, const QString& resource,
                      const QList<QueryParameter>& parameters) {
    return callUrl(call, QStringLiteral("Timesheets"), resource, parameters);
}

std::optional<QString> postAccepted(CloudCall& call, const QString& url, const QByteArray& body) {
    return acceptedBody(call, call.requests.postJson(url, body));
}

std::optional<QString> acceptedBody(CloudCall& call,
                                    const std::optional<platform::http::HttpResponse>& answer) {
    // With no answer at all, the call's status stays as it was.
    if (!answer)
        return std::nullopt;
    // Stored before the 200 test, so a refused answer's code can still be read.
    call.status.StatusCode = qint16(answer->status);
    if (answer->status != 200)
        return std::nullopt;
    call.services.lamps.subShowCloudReceiveLight();
    return QString::fromUtf8(answer->body);
}

bool tookAnswer(CloudCall& call, const QString& request) {
    call.status.StatusCode = qint16(call.requests.lastStatus());
    // The error note is added only when the caller named the request.
    if (!request.isEmpty() && call.requests.notTheAnswer())
        addNote(call.result, QStringLiteral("Error: ") + request + QStringLiteral(": ") +
                                 call.requests.lastFailure());
    return call.requests.answerTaken();
}

QString pageAnswer(const QByteArray& body) {
    constexpr qsizetype Shown = 60;
    const QByteArray trimmed = body.trimmed();
    // No JSON text starts with "<": what does is a page of markup.
    if (!trimmed.startsWith('<'))
        return {};
    // Only the first 60 bytes are shown, with control characters dropped and "..." added when the
    // body was longer.
    QString piece;
    for (const QChar c : QString::fromUtf8(trimmed.left(Shown)))
        if (c.category() != QChar::Other_Control)
            piece += c;
    if (trimmed.size() > Shown)
        piece += QStringLiteral("...");
    return QStringLiteral("an HTML page (\"%1\")").arg(piece);
}

QString shownAnswer(const QByteArray& body) {
    constexpr qsizetype Shown = 60;
    // An empty body is named as such, since quotes around nothing would show no text.
    if (body.isEmpty())
        return QStringLiteral("an empty body");
    return u'"' + base::textForLog({}, body, Shown) + u'"';
}

void CloudCall::progress(const QString& line) const {
    if (session)
        session->reporter.progress(line);
    else
        progressOutsideSession(line);
}

void addNote(QString& result, const QString& note) {
    // The separator comes only after an existing note: "" then "A" then "B" gives "A, B".
    if (!result.isEmpty())
        result += QStringLiteral(", ");
    result += note;
}

} // namespace kl::cloud
