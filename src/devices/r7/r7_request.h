#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include "command_run/family_services.h"
#include "model/clock_findings.h"
#include "model/clock_record.h"
#include "platform/net/connect_failure.h"

namespace kl::command_run {
struct RunSession;
}
namespace kl::model {
struct FirmwareCrcInfo;
struct R7ModelSettings;
struct R7VersionInfo;
} // namespace kl::model
namespace kl::devices::r7 {

// The status an R7 operation holds while no answer has come.
constexpr qint16 NoStatus = 400;

// What the R7 commands share with the windows and clock tools beyond one command: what those
// set before a command and what they read after it.
struct R7RunFacts {
    // The model, dealer and DD/MM access a set command sends.
    const model::R7ModelSettings& model;
    // What the version read found.
    model::R7VersionInfo& version;
    // The check values a firmware notification sends.
    const model::FirmwareCrcInfo& firmwareCrc;
};

// The clock's web login, opened for sending: the clock table keeps it sealed.
struct R7Login {
    QString userName;
    QString password;
};

// One R7 operation on one clock: what it works with and what it leaves for its caller.
struct R7Call {
    command_run::FamilyServices services;
    R7RunFacts facts;
    // The command's session: the clock as the run found it (a copy, which a settings read while
    // a request waits leaves as it is), what was set for the command, its deadline, STOP.
    const command_run::RunSession& session;
    // Every request of the call, and the logo's FTP login, carries it.
    R7Login login;
    // What the command learned of the clock (the poll's flags, the template's state, the
    // clock's reply): the findings of the command's outcome, written as they are learned.
    model::ClockFindings& learned;
    // The operation's outcome in words, for the clock's message line.
    QString resultText{};
    // Some answer of the clock arrived during the call: a failure is then not a time-out.
    bool answered = false;
    // The status of the latest answer; NoStatus while none came.
    qint16 status = NoStatus;
    // Why the first request of the call that reached no answer reached none (refused, the
    // name not found, no answer within the time-out, an answer too long ...); empty while every
    // one was answered.
    QString unansweredReason{};
};

// One answer to one R7 request.
struct R7Reply {
    bool answered = false;
    qint16 status = NoStatus;
    QByteArray reason;
    // Empty also for the refusals 403, 404 and 410, whatever the clock put in their bodies.
    QByteArray body;
    // Why the exchange failed or what refused it, for the audit log.
    QString error;
    // The kind of failure the connection met when no answer came.
    platform::net::ConnectFailure failure = platform::net::ConnectFailure::None;
    // The answer came longer than the transfer takes, and was dropped: `error` says so.
    bool tooLong = false;
    // The answer was no HTTP answer (garbage): `error` says "a damaged reply (...)".
    bool damaged = false;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The header block as sent, its Authorization value masked; and the body bytes that went.
    QByteArray requestHeader;
    qint64 bodyBytesSent = 0;
    // How long after the request's start the answer, or the failure, came.
    std::chrono::milliseconds took{0};

    // The answer's header `name` (any letter case); nothing when it is absent.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// The clock's Basic credential: Base64 of the user name, ":" and the password (UTF-8). Never
// logged: it crosses the network in the clear, which is why the clocks belong on a trusted
// network.
QString strGetEncryptedUserCredentials(const R7Login& login);

// "http://" + IPAddress + ":" + RemotePort.
QString r7BaseUrl(const model::ClockRecord& clock);

// A GET whose only header is the Basic credential: the client-authenticated form bounds its
// connection set-up by the clock's TimeoutSeconds (`withClockTimeout`), the paged form does not.
R7Reply r7Get(R7Call& call, const QString& url, bool withClockTimeout);

// A request on the clock's REST interface: `method` to `path`, with `body` and only the
// Authorization header (Content-Type "application/json" before it when `jsonBody`).
R7Reply r7Rest(R7Call& call, const QByteArray& method, const QString& path, const QByteArray& body,
               bool jsonBody);

// A PUT of the file at `filePath` to `path` on the clock's REST interface, streamed with
// Content-Type "application/octet-stream" and the Authorization header, bounded by its progress
// as every transfer is. A file that cannot be opened ends it before any request (not answered).
R7Reply r7PutFile(R7Call& call, const QString& path, const QString& filePath);

// A JSON post to `path`: the headers "Accept" "*/*", "Accept-Encoding" "gzip, deflate",
// "Content-Type" "application/json" and "Authorization", in this order, and no others.
R7Reply r7PostJson(R7Call& call, const QString& path, const QByteArray& body);

// Audit-log lines of the R7 exchanges: `text` as it is; the failure line of `procedure`.
void logR7(base::LogWriter& log, const QString& text);
// `lead` followed by a peer's UTF-8 reply, of which only what the log shows is decoded.
void logR7(base::LogWriter& log, const QString& lead, QByteArrayView reply);
void logR7Failure(base::LogWriter& log, const QString& procedure, const R7Reply& reply);

// A progress line of the clock in the message log: "Clock # <site>.<clock>" (both as stored)
// followed by `text`.
void showR7Progress(R7Call& call, const QString& text);

// True when `status` says the clock refused the web login.
bool loginRefused(qint16 status);

// What a person reads when a clock answered `status`: `text` (the status itself when empty)
// and, when the status says the clock refused the web login, where to put the login right.
QString withLoginAdvice(const QString& text, qint16 status);

// Why an answer did not carry the request out: "Forbidden, credentials mismatch" for 403,
// "The clock's server failed: status <status> <reason>" for a server error (5xx), else
// "Refused: status <status> <reason>".
QString refusalText(const R7Reply& reply);

// Why a request of `call` brought no answer, for a person: the kind of failure its connection
// met ("Connection refused", "no route to ..."), else the transfer's own words.
QString unansweredText(const R7Call& call, const R7Reply& reply);

// Why `reply` is no answer, for a person: the kind of failure its connection met ("Connection
// refused", "no answer within 5 s" ...), "Too long: the answer is longer than <n> bytes" for an
// answer longer than the transfer takes, "a damaged reply (<the transfer's words>)" for one
// that is no HTTP answer, "No answer: " and the transfer's words otherwise.
QString noAnswerText(const R7Reply& reply);

// The largest page the clocks take.
constexpr qint32 LargestPage = 50;

// The page size of paged requests from the PaginationSize setting: 1 to LargestPage, or
// LargestPage when the setting is empty. False, with the refusal in `failure`, for anything
// else, so that no request goes out with a page the clock cannot serve.
bool r7PageSize(const QString& setting, qint32& pageSize, QString& failure);

// Reports a trapped fault of `procedure` (module "basR7_SeriesAPI", or `module`) without a
// message box.
void reportR7Fault(base::ErrorReporter& errors, const QString& procedure, qint64 number,
                   const QString& description, const QString& module = QString());

} // namespace kl::devices::r7
