#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

#include "command_run/family_services.h"
#include "model/clock_findings.h"
#include "model/clock_record.h"
#include "platform/json/json_document.h"
#include "platform/net/connect_failure.h"

namespace kl::command_run {
struct RunSession;
}
namespace kl::model {
struct R7ModelSettings;
struct R7VersionInfo;
struct TimeZoneRecord;
} // namespace kl::model

namespace kl::devices::face_terminal {

// What the face-terminal commands share with the windows and clock tools beyond one command:
// what those set before a command and what they read after it.
struct FaceRunFacts {
    // The dealer a set command sends.
    const model::R7ModelSettings& model;
    // What the version read found.
    model::R7VersionInfo& version;
};

// One face-terminal operation on one terminal: what it works with and what it leaves for its
// caller.
struct FaceCall {
    command_run::FamilyServices services;
    FaceRunFacts facts;
    // The command's session: the clock as the run found it, what was set for the command, the
    // download's deadline, STOP.
    const command_run::RunSession& session;
    // The terminal's web password, opened for sending: the session's clock holds it as stored.
    QString password;
    // What the call learned of the terminal: the findings of the command's outcome, written as
    // they are learned.
    model::ClockFindings& learned;
    // The operation's outcome in words, for the clock's message line.
    QString resultText{};
    // Some answer of the terminal arrived during the call: a failure is then not a time-out.
    bool answered = false;
    // The terminal accepted what the call asked of it: its answer said so.
    bool accepted = false;
    // Why the first request of the call that reached no answer reached none (refused, the
    // name not found, no answer within the time-out, an answer too long ...); empty while every
    // one was answered.
    QString unansweredReason{};
    // The terminal was sent a part of what the command carries; the rest waits for the next
    // run.
    bool unfinished = false;
    // What the latest answer of the terminal was (answerText), for a failure nothing else words.
    QString lastAnswer{};
    // How many clockings the terminal said it holds, in the first answer of its whole listing
    // (index 0, no time range) that said so.
    std::optional<qint64> clockingsHeld{};
};

// The terminal answers its settings requests on this port whatever the clock's RemotePort.
inline const QString SettingsPort = QStringLiteral("8090");

// Which port of the terminal a request goes to: the fixed settings port or the clock's
// RemotePort.
enum class FacePort { Settings, Clock };

// Which dashboard lamps a request lights: the send lamp before it, the receive lamp on 200.
struct FaceLamps {
    bool send = false;
    bool receive = false;
};

// One answer to one face-terminal request. No answer at all is status 0 with an empty body.
struct FaceReply {
    bool answered = false;
    long status = 0;
    // The status line's reason phrase ("Unauthorized").
    QByteArray reason;
    QByteArray body;
    // The reply's JSON object; not present when the body holds none.
    platform::json::JsonReader json;
    // Why the exchange failed or what refused it, for the audit log.
    QString error;
    // Why no whole answer came, when the connection failed (refused, reset, time-out ...).
    platform::net::ConnectFailure failure = platform::net::ConnectFailure::None;
    // An answer came, longer than a request may take.
    bool tooLong = false;
    // An answer came that is no HTTP answer, or no whole one: `error` says what came and when.
    bool damaged = false;
    // How long after the request's start the answer, or the failure, came.
    std::chrono::milliseconds took{0};
    // Where a redirect sends the request: the answer's Location header.
    QByteArray location;
};

// "http://" + IPAddress + ":" + the port.
QString faceBaseUrl(const model::ClockRecord& clock, FacePort port);

// "pass=" and the call's password, percent-encoded so that "&", "#" or a blank in it cannot
// change the query.
QString passQuery(const FaceCall& call);

// How a JSON body is laid out: compact, or over several indented lines.
enum class JsonLayout { Compact, Indented };

// A JSON POST of "pass" and then the members `addMembers` sets, in that order, with the
// Content-Type "application/x-www-form-urlencoded" the terminal expects. The reply line is
// always logged; on a status other than 200 the failure line of `procedure` too, unless
// `logFailure` is false.
FaceReply postJson(FaceCall& call, const QString& procedure, FacePort port, const QString& path,
                   const std::function<void(platform::json::JsonWriter&)>& addMembers,
                   FaceLamps lamps, bool logFailure = true,
                   JsonLayout layout = JsonLayout::Compact);

// What the reply line says of a reply's body, in place of the body itself.
using ReplySummary = std::function<QString(const FaceReply& reply)>;

// A GET of `pathAndQuery` with the same header, reply line and failure line as postJson; with
// `summary`, the reply line carries that instead of the body.
FaceReply queryGet(FaceCall& call, const QString& procedure, FacePort port,
                   const QString& pathAndQuery, FaceLamps lamps, const ReplySummary& summary = {});

// A GET of `url` without headers and without a reply line; an empty body writes the failure
// line of `procedure`.
FaceReply textGet(FaceCall& call, const QString& procedure, const QString& url);

// Status 200 with a JSON body: the reply's "msg" (messageOf) as the result text and the call
// accepted; true. A 200 whose body is empty or no JSON (a web page of something else on the
// terminal's address) is no answer of the terminal's: false, said so (notTerminalAnswerText).
// Otherwise false, and a refused login or a server error becomes the result text
// (faceFailureText).
bool tookRequest(FaceCall& call, const FaceReply& reply);

// tookRequest, and the answer says it was done ("success" true); false otherwise, with the
// terminal's "msg" (reasonOf), or that its answer does not say so when it gives no reason.
bool tookAndSucceeded(FaceCall& call, const FaceReply& reply);

// The terminal's message in `answer`: its "msg" when that is a text; empty for anything else
// (a number says nothing a person can read).
QString messageOf(const platform::json::JsonReader& answer);

// The terminal's message in `answer` as the reason something was not done: messageOf, but
// empty for a message that says only that all went well ("success", "OK"), which is no reason.
QString reasonOf(const platform::json::JsonReader& answer);

// What `reply` was, for a person (platform::http::answerText).
QString answerText(const FaceReply& reply);

// "Not the terminal's answer: " and answerText.
QString notTerminalAnswerText(const FaceReply& reply);

// Why the call's command was not carried out when nothing said why: why no answer came, what
// the latest answer was that did not show it done, or "Timed Out".
QString unexplainedFailureText(const FaceCall& call);

// What a request that failed says, as every family says it: a refused login (401, 403), the
// terminal's server error with its status (5xx), what came in place of the terminal's answer
// (another success status than 200, a redirect: notTerminalAnswerText), or why no whole answer
// came in the transport's own words (refused, no answer within the time-out, longer than an
// answer may be, stopped; a reset or close as what it was). Empty after status 200 and after
// any other status, which each operation words itself.
QString faceFailureText(const FaceReply& reply);

// The failure line of `procedure`: its name, " Failed! ", CR LF and what went wrong.
void logFaceFailure(base::LogWriter& log, const QString& procedure, const FaceReply& reply);

// The clock's time-zone profile; nothing, with the fault reported for `procedure` and named in
// the result text, when its index is not in the table.
const model::TimeZoneRecord* faceClockZone(FaceCall& call, const QString& procedure);

// A progress line of the terminal: "Clock # ", its address and `text`.
void showFaceProgress(FaceCall& call, const QString& text);

// Reports a trapped fault of `procedure` (module "basUfaceAPI") without a message box.
void reportFaceFault(base::ErrorReporter& errors, const QString& procedure, qint64 number,
                     const QString& description);

} // namespace kl::devices::face_terminal
