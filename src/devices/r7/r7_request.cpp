/*
 * Builds and sends every HTTP request to an R7 clock and turns the transport's response into an
 * R7Reply. It also holds shared helpers for credentials, URLs, audit lines, progress lines,
 * failure texts and page-size checks. Each request form (r7Get, r7Rest, r7PutFile, r7PostJson)
 * sets the method, a URL built from r7BaseUrl, the headers and the timeouts, then goes through
 * send. send passes STOP as the cancel check and records answered and status on the shared R7Call
 * as well as on the reply. The first connection failure, over-long answer or damaged answer of a
 * call stays in call.unansweredReason, which unansweredText prefers over the latest reply's error.
 */
#include "devices/r7/r7_request.h"

#include <chrono>

#include "base/error_reporter.h"
#include "base/log_writer.h"
#include "command_run/run_session.h"
#include "model/clock_record.h"
#include "platform/event_pump.h"
#include "platform/http/http_client.h"
#include "platform/secret_mask.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;

// The connect limit used by PUTs, JSON posts, r7Get without the clock time-out, and clocks whose
// TimeoutSeconds is 0 or less.
constexpr std::chrono::seconds DefaultConnectTimeout{10};

platform::http::HttpHeader authorization(const R7Call& call) {
    // The credential is built fresh for each request from call.login; for example the login
    // "a"/"b" gives "Basic YTpi".
    return {"Authorization", "Basic " + strGetEncryptedUserCredentials(call.login).toLatin1()};
}

// The header block with the Authorization value replaced, so that it can be logged.
QByteArray maskedHeaderBlock(const QByteArray& block) {
    // The Latin-1 round trip maps each byte to one character and back, so the block returns
    // unchanged apart from the masking.
    return platform::withSecretsMasked(QString::fromLatin1(block)).toLatin1();
}

R7Reply send(R7Call& call, const platform::http::HttpRequest& request) {
    platform::pumpEvents();
    // STOP abandons a request under way, which the caller takes as unanswered: a clear so
    // abandoned leaves its page saved and perhaps on the clock, and the next download meets it
    // as saved before.
    const platform::http::HttpResponse response = platform::http::httpSend(
        request, [&cancel = call.session.cancel] { return cancel.stopped(); });
    R7Reply reply;
    reply.answered = response.answered;
    reply.reason = response.reason;
    reply.headers = response.headers;
    // Only the masked block is kept, so a reply handed to the log never carries the credential.
    reply.requestHeader = maskedHeaderBlock(response.requestHeader);
    reply.bodyBytesSent = response.bodyBytesSent;
    reply.took = response.took;
    if (response.answered) {
        reply.status = qint16(response.status);
        // These are overwritten by every answered reply, so they describe the latest answer of the
        // whole call.
        call.answered = true;
        call.status = reply.status;
        // Bodies of 403, 404 and 410 are dropped, so callers never parse a refusal page as data.
        const bool refusal = reply.status == 403 || reply.status == 404 || reply.status == 410;
        if (!refusal)
            reply.body = response.body;
        // Set even for a 200, for example "HTTP 404 Not Found", so logging a reply always has
        // text.
        reply.error = u"HTTP %1 %2"_s.arg(reply.status).arg(QString::fromLatin1(reply.reason));
    } else {
        // An answer too long to take, or one that is no HTTP answer, came all the same: it is
        // said as what it was.
        reply.tooLong = response.tooLong;
        reply.damaged = response.damaged;
        const QString failure = platform::http::failureText(request, response);
        reply.error = reply.tooLong ? u"Too long: "_s + failure : failure;
        reply.failure = response.failure;
        // Only the first such reason of the call is kept; an unanswered reply with no connection
        // failure, not too long and not damaged leaves it unchanged.
        if (call.unansweredReason.isEmpty() &&
            (response.failure != platform::net::ConnectFailure::None || reply.tooLong ||
             reply.damaged))
            call.unansweredReason = reply.error;
    }
    return reply;
}

} // namespace

std::optional<QByteArray> R7Reply::header(const QByteArray& name) const {
    // A case-insensitive linear scan; when a header is repeated, the first one wins.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QString strGetEncryptedUserCredentials(const R7Login& login) {
    return QString::fromLatin1((login.userName + u':' + login.password).toUtf8().toBase64());
}

QString r7BaseUrl(const model::ClockRecord& clock) {
    // No trailing slash is added, so every path passed to the request forms starts with '/'.
    return u"http://"_s + clock.IPAddress + u':' + clock.RemotePort;
}

R7Reply r7Get(R7Call& call, const QString& url, bool withClockTimeout) {
    platform::http::HttpRequest request;
    request.url = url;
    request.headers = {authorization(call)};
    // Example: TimeoutSeconds 30 with withClockTimeout gives a 30 s connect limit, and 0 gives the
    // default 10 s.
    if (withClockTimeout && call.session.clock.TimeoutSeconds > 0)
        request.timeouts.connect = std::chrono::seconds(call.session.clock.TimeoutSeconds);
    else
        request.timeouts.connect = DefaultConnectTimeout;
    return send(call, request);
}

R7Reply r7Rest(R7Call& call, const QByteArray& method, const QString& path, const QByteArray& body,
               bool jsonBody) {
    platform::http::HttpRequest request;
    request.method = method;
    request.url = r7BaseUrl(call.session.clock) + path;
    // When jsonBody is set, Content-Type goes in before Authorization.
    if (jsonBody)
        request.headers.append(platform::http::HttpHeader("Content-Type", "application/json"));
    request.headers.append(authorization(call));
    request.body = body;
    return send(call, request);
}

R7Reply r7PutFile(R7Call& call, const QString& path, const QString& filePath) {
    platform::http::HttpRequest request;
    request.method = "PUT";
    request.url = r7BaseUrl(call.session.clock) + path;
    request.headers = {{"Content-Type", "application/octet-stream"}, authorization(call)};
    // The body is taken from the file rather than from request.body.
    request.bodyFile = filePath;
    request.timeouts.connect = DefaultConnectTimeout;
    return send(call, request);
}

R7Reply r7PostJson(R7Call& call, const QString& path, const QByteArray& body) {
    platform::http::HttpRequest request;
    request.method = "POST";
    request.url = r7BaseUrl(call.session.clock) + path;
    request.headers = {{"Accept", "*/*"},
                       {"Accept-Encoding", "gzip, deflate"},
                       {"Content-Type", "application/json"},
                       authorization(call)};
    request.timeouts.connect = DefaultConnectTimeout;
    request.body = body;
    return send(call, request);
}

void logR7(base::LogWriter& log, const QString& text) {
    log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, base::textForLog(text));
}

void logR7(base::LogWriter& log, const QString& lead, QByteArrayView reply) {
    log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, base::textForLog(lead, reply));
}

void logR7Failure(base::LogWriter& log, const QString& procedure, const R7Reply& reply) {
    log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                    procedure + u" Failed! \r\n"_s + base::textForLog(reply.error));
}

void showR7Progress(R7Call& call, const QString& text) {
    // The text is appended with no separator, so callers start their text with its own space.
    call.session.reporter.progress(u"Clock # "_s + call.session.clock.SiteNumber + u'.' +
                                   call.session.clock.ClockNumber + text);
}

bool loginRefused(qint16 status) {
    return status == 401 || status == 403;
}

QString withLoginAdvice(const QString& text, qint16 status) {
    if (!loginRefused(status))
        return text;
    // Example: status 401 with empty text gives "HTTP 401: check the web user name and password in
    // Time Clock Settings".
    return (text.isEmpty() ? u"HTTP %1"_s.arg(status) : text) +
           u": check the web user name and password in Time Clock Settings"_s;
}

QString refusalText(const R7Reply& reply) {
    if (reply.status == 403)
        return u"Forbidden, credentials mismatch"_s;
    // The trim drops the trailing space left by an empty reason, giving "status 500".
    const QString status =
        u"status %1 %2"_s.arg(reply.status).arg(QString::fromLatin1(reply.reason)).trimmed();
    // A server error is the clock's own failure, not a refusal of what was asked.
    if (reply.status >= 500 && reply.status <= 599)
        return u"The clock's server failed: "_s + status;
    return u"Refused: "_s + status;
}

QString noAnswerText(const R7Reply& reply) {
    using platform::net::ConnectFailure;
    // A reset or closed connection is treated like no failure and gets "No answer: ", unless the
    // error already says the answer was too long or damaged; other failures, such as a refused
    // connection, return the error alone.
    if (reply.failure == ConnectFailure::None || reply.failure == ConnectFailure::Reset ||
        reply.failure == ConnectFailure::Closed)
        return reply.tooLong || reply.damaged ? reply.error : u"No answer: "_s + reply.error;
    return reply.error;
}

QString unansweredText(const R7Call& call, const R7Reply& reply) {
    return call.unansweredReason.isEmpty() ? reply.error : call.unansweredReason;
}

bool r7PageSize(const QString& setting, qint32& pageSize, QString& failure) {
    const QString text = setting.trimmed();
    bool valid = false;
    // An empty setting leaves valid false but is still accepted by the isEmpty test. Example: "20"
    // gives 20 and true, while "0", "60" or "abc" give false; pageSize then holds the parsed value
    // (0 for "abc"), so a caller must not use it after false.
    pageSize = text.isEmpty() ? LargestPage : text.toInt(&valid);
    if (text.isEmpty() || (valid && pageSize >= 1 && pageSize <= LargestPage))
        return true;
    failure =
        u"Page size \"%1\" refused: PaginationSize must be 1 to %2"_s.arg(setting).arg(LargestPage);
    return false;
}

void reportR7Fault(base::ErrorReporter& errors, const QString& procedure, qint64 number,
                   const QString& description, const QString& module) {
    // An empty module falls back to the default name, and the first argument is false.
    errors.subReportError(false, module.isEmpty() ? u"basR7_SeriesAPI"_s : module, procedure,
                          QString(), number, description);
}

} // namespace kl::devices::r7
