/*
 * Sends HTTP requests to a face terminal, turns each transport response into a FaceReply, and
 * judges those replies into the outcome words of a FaceCall. postJson and queryGet build a request
 * and pass it to exchange, which sets the header, lights the lamps, calls send, writes the reply
 * line and, on a status other than 200, the failure line. send also records on the call that an
 * answer arrived, what the latest answer was and why the first unanswered request went unanswered.
 * tookRequest, tookAndSucceeded and faceFailureText then read a reply and set the call's
 * resultText and accepted, which the caller reads after the operation.
 */
#include "devices/face_terminal/face_request.h"

#include <chrono>

#include <QUrl>

#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "base/log_writer.h"
#include "base/status_lamps.h"
#include "command_run/run_session.h"
#include "model/clock_record.h"
#include "platform/event_pump.h"
#include "platform/http/answer_words.h"
#include "platform/http/http_client.h"

namespace kl::devices::face_terminal {

namespace {

using namespace Qt::StringLiterals;

constexpr std::chrono::seconds DefaultConnectTimeout{10};

// The connect time-out is the clock's TimeoutSeconds when positive, else the 10-second default: 30
// gives 30 s, while 0 or a negative value gives 10 s.
FaceReply send(FaceCall& call, platform::http::HttpRequest& request) {
    if (call.session.clock.TimeoutSeconds > 0)
        request.timeouts.connect = std::chrono::seconds(call.session.clock.TimeoutSeconds);
    else
        request.timeouts.connect = DefaultConnectTimeout;
    // STOP abandons a request under way, which the caller takes as unanswered; never the
    // requests that clear a block already saved, which would leave it saved and on the terminal.
    const platform::http::HttpResponse response = platform::http::httpSend(
        request, [&cancel = call.session.cancel] { return cancel.stopped(); });
    FaceReply reply;
    reply.answered = response.answered;
    reply.took = response.took;
    if (response.answered) {
        // Once set, this stays true for the rest of the call, so a later unanswered request is no
        // longer taken as a time-out of the whole call.
        call.answered = true;
        reply.status = response.status;
        reply.reason = response.reason;
        reply.body = response.body;
        // The error of an answered reply is its status line, such as "HTTP 404 Not Found", for the
        // failure line that exchange or textGet writes.
        reply.error =
            u"HTTP %1 %2"_s.arg(response.status).arg(QString::fromLatin1(response.reason));
        reply.location = platform::http::headerValue(response, "Location").value_or(QByteArray());
        // json stays unset unless the body parses as an object with no oddity; readers of
        // reply.json must expect an absent object for any other body.
        const std::optional<platform::json::JsonReader> parsed =
            platform::json::JsonReader::parse(reply.body);
        // A record holding a text that is not UTF-8 or a number beyond a double would reach
        // payroll altered: such an answer is one that cannot be read.
        if (parsed && parsed->isObject() && parsed->oddity().isEmpty())
            reply.json = *parsed;
        // Overwritten on every answered reply, so unexplainedFailureText words the last answer the
        // call received, not the first.
        call.lastAnswer = answerText(reply);
    } else {
        reply.tooLong = response.tooLong;
        reply.damaged = response.damaged;
        reply.error = (reply.tooLong ? u"Too long: "_s : QString()) +
                      platform::http::failureText(request, response);
        reply.failure = response.failure;
        // An answer too long, or none before the connection closed, is said as much as a
        // refusal; STOP is no reason of the terminal's.
        if (call.unansweredReason.isEmpty() && reply.error != platform::http::HttpStoppedError)
            call.unansweredReason = reply.error;
    }
    return reply;
}

void logReply(base::LogWriter& log, const FaceReply& reply, const ReplySummary& summary) {
    // With a summary the log carries the summary's text in place of the body, which keeps long
    // listings out of the audit log.
    const QString shown =
        summary ? base::textForLog(summary(reply)) : base::textForLog({}, reply.body);
    log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                    u"<<< %1 - "_s.arg(reply.status) + shown);
}

// The common steps of the JSON POST and the query GET after the request is built.
FaceReply exchange(FaceCall& call, const QString& procedure, platform::http::HttpRequest& request,
                   FaceLamps lamps, bool logFailure, const ReplySummary& summary = {}) {
    // The headers are replaced outright, so this Content-Type goes on the GET as well as the POST
    // and any header set earlier is dropped.
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    if (lamps.send)
        call.services.lamps.subShowClockSendLight();
    const FaceReply reply = send(call, request);
    logReply(call.services.log, reply, summary);
    // The receive lamp lights only on 200; any other status, including 0 for no answer, writes the
    // failure line unless logFailure is false.
    if (reply.status == 200) {
        if (lamps.receive)
            call.services.lamps.subShowClockReceiveLight();
    } else if (logFailure) {
        logFaceFailure(call.services.log, procedure, reply);
    }
    return reply;
}

} // namespace

QString faceBaseUrl(const model::ClockRecord& clock, FacePort port) {
    return u"http://"_s + clock.IPAddress + u':' +
           (port == FacePort::Settings ? SettingsPort : clock.RemotePort);
}

QString passQuery(const FaceCall& call) {
    return u"pass="_s + QString::fromLatin1(QUrl::toPercentEncoding(call.password));
}

FaceReply postJson(FaceCall& call, const QString& procedure, FacePort port, const QString& path,
                   const std::function<void(platform::json::JsonWriter&)>& addMembers,
                   FaceLamps lamps, bool logFailure, JsonLayout layout) {
    platform::pumpEvents();
    platform::json::JsonWriter body;
    // "pass" is set before addMembers runs, so it always leads the body whatever members the
    // caller adds.
    body.setText(u"pass"_s, call.password);
    if (addMembers)
        addMembers(body);
    platform::http::HttpRequest request;
    request.method = "POST";
    request.url = faceBaseUrl(call.session.clock, port) + path;
    request.body = layout == JsonLayout::Indented ? body.indentedText() : body.compactText();
    return exchange(call, procedure, request, lamps, logFailure);
}

FaceReply queryGet(FaceCall& call, const QString& procedure, FacePort port,
                   const QString& pathAndQuery, FaceLamps lamps, const ReplySummary& summary) {
    platform::pumpEvents();
    platform::http::HttpRequest request;
    request.url = faceBaseUrl(call.session.clock, port) + pathAndQuery;
    return exchange(call, procedure, request, lamps, true, summary);
}

// Unlike queryGet, this pumps no events, lights no lamp and writes no reply line; the failure line
// is written only for an empty body, so a non-200 answer that carries a body is not logged as a
// failure.
FaceReply textGet(FaceCall& call, const QString& procedure, const QString& url) {
    platform::http::HttpRequest request;
    request.url = url;
    const FaceReply reply = send(call, request);
    if (reply.body.isEmpty())
        logFaceFailure(call.services.log, procedure, reply);
    return reply;
}

bool tookRequest(FaceCall& call, const FaceReply& reply) {
    if (reply.status != 200) {
        // What came with no answer is the call's unanswered reason already.
        if (reply.answered && !faceFailureText(reply).isEmpty())
            call.resultText = faceFailureText(reply);
        return false;
    }
    // The body is parsed again here instead of reading reply.json, so a body that is valid JSON
    // but not an object is still accepted at this point.
    if (!platform::json::JsonReader::parse(reply.body)) {
        call.resultText = notTerminalAnswerText(reply);
        return false;
    }
    call.resultText = messageOf(reply.json);
    call.accepted = true;
    return true;
}

bool tookAndSucceeded(FaceCall& call, const FaceReply& reply) {
    if (!tookRequest(call, reply))
        return false;
    if (reply.json.flag(u"success"_s))
        return true;
    // accepted was set by tookRequest and is cleared again, so a 200 answer without "success" true
    // counts as refused.
    call.accepted = false;
    call.resultText = reasonOf(reply.json);
    if (call.resultText.isEmpty())
        call.resultText = u"The terminal's answer does not say it was done: "_s + answerText(reply);
    return false;
}

QString messageOf(const platform::json::JsonReader& answer) {
    // The raw JSON text is checked for a leading quote, so a number or object under "msg" gives
    // empty: "msg":5 has the text 5 and yields "".
    return answer.jsonText(u"msg"_s).startsWith('"') ? answer.text(u"msg"_s) : QString();
}

QString reasonOf(const platform::json::JsonReader& answer) {
    const QString message = messageOf(answer);
    const QString said = message.trimmed();
    // The comparison uses the trimmed text, so " OK " counts as a success message, while any other
    // message is returned untrimmed.
    const bool wellOnly = said.compare(u"success"_s, Qt::CaseInsensitive) == 0 ||
                          said.compare(u"ok"_s, Qt::CaseInsensitive) == 0;
    return wellOnly ? QString() : message;
}

QString answerText(const FaceReply& reply) {
    return platform::http::answerText(reply.status, reply.reason, reply.body, reply.took,
                                      reply.location);
}

QString notTerminalAnswerText(const FaceReply& reply) {
    return u"Not the terminal's answer: "_s + answerText(reply);
}

QString unexplainedFailureText(const FaceCall& call) {
    // The precedence is: the transport's reason first, then the latest answer, and "Timed Out"
    // only when the call neither failed to reach the terminal nor heard from it.
    if (!call.unansweredReason.isEmpty())
        return call.unansweredReason;
    if (!call.lastAnswer.isEmpty())
        return u"The terminal's answer does not show it done: "_s + call.lastAnswer;
    return u"Timed Out"_s;
}

QString faceFailureText(const FaceReply& reply) {
    using platform::net::ConnectFailure;
    if (!reply.answered) {
        // A failure of no kind says first that no answer came; an answer too long or damaged
        // says so, as it did come; a reset or close is said as what it was, and the others say
        // what happened in their words already.
        if (reply.error == platform::http::HttpStoppedError || reply.tooLong || reply.damaged)
            return reply.error;
        if (reply.failure == ConnectFailure::None)
            return u"No answer: "_s + reply.error;
        if (reply.failure == ConnectFailure::Reset || reply.failure == ConnectFailure::Closed)
            return reply.error.left(1).toUpper() + reply.error.mid(1);
        return reply.error;
    }
    const QString status =
        u"status %1 %2"_s.arg(reply.status).arg(QString::fromLatin1(reply.reason)).trimmed();
    if (reply.status == 401 || reply.status == 403)
        return u"Refused: "_s + status + u": check the terminal password in Time Clock Settings"_s;
    if (reply.status >= 500 && reply.status <= 599)
        return u"The terminal's server failed: "_s + status;
    // Any other status goes through judgeAnswer, and only a NotTheAnswer verdict is worded here;
    // the rest return empty for the operation to word.
    if (reply.status != 200 &&
        platform::http::judgeAnswer(reply.status, reply.body, platform::http::AnswerRead::Json) ==
            platform::http::AnswerVerdict::NotTheAnswer)
        return notTerminalAnswerText(reply);
    return {};
}

void logFaceFailure(base::LogWriter& log, const QString& procedure, const FaceReply& reply) {
    log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                    procedure + u" Failed! \r\n"_s + base::textForLog(reply.error));
}

const model::TimeZoneRecord* faceClockZone(FaceCall& call, const QString& procedure) {
    const qint16 index = call.session.clock.TimeZoneIndex;
    // The index must lie in 0 up to the table size minus one: with three profiles, index 3 or -1
    // reports SubscriptOutOfRange and returns null.
    if (index >= 0 && size_t(index) < call.services.timeZones.size())
        return &call.services.timeZones[size_t(index)];
    call.resultText =
        u"Subscript out of range: the clock's time zone %1 is not in the table"_s.arg(index);
    reportFaceFault(call.services.errors, procedure, base::ErrorNumber::SubscriptOutOfRange,
                    call.resultText);
    return nullptr;
}

void showFaceProgress(FaceCall& call, const QString& text) {
    // The text is appended straight after the clock number with no separator, so callers supply
    // their own leading blank or punctuation.
    call.session.reporter.progress(u"Clock # "_s + call.session.clock.SiteNumber + u'.' +
                                   call.session.clock.ClockNumber + text);
}

void reportFaceFault(base::ErrorReporter& errors, const QString& procedure, qint64 number,
                     const QString& description) {
    errors.subReportError(false, u"basUfaceAPI"_s, procedure, QString(), number, description);
}

} // namespace kl::devices::face_terminal
