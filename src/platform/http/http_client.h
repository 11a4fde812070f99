#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include "platform/net/connect_failure.h"

namespace kl::platform::http {

using HttpHeader = QPair<QByteArray, QByteArray>;

// How a transfer is bounded: the time to set up the connection, then its progress, so that a
// dead or trickling peer gives the thread back, and its total time, long enough for an honest
// answer of `maxBodyBytes` over a slow link, so that a peer that keeps just above the floor
// cannot hold a run for hours.
struct HttpTimeouts {
    std::chrono::milliseconds connect{std::chrono::seconds(10)};
    // Once connected, no byte in either direction for this long ends the transfer: before the
    // answer began, as no answer within this time.
    std::chrono::milliseconds idle{std::chrono::seconds(60)};
    // Once bytes flow, fewer than `floorBytesPerSecond` a second over `floorWindow` ends the
    // transfer: a peer that sends a byte now and then never lets the idle bound run out.
    qint64 floorBytesPerSecond = 1024;
    std::chrono::milliseconds floorWindow{std::chrono::seconds(60)};
    // No request lasts longer than this from its start, its connect included: 64 MiB at
    // 37 kB a second.
    std::chrono::milliseconds total{std::chrono::minutes(30)};
};

struct HttpRequest {
    QByteArray method = "GET";
    QString url; // "http://" or "https://" only
    // Sent as given and in this order, and no others beside Host (and Content-Length with a
    // body): no Accept, no "Expect: 100-continue", no Content-Type unless it is listed here.
    // With `userName` set, the Authorization header goes first.
    QList<HttpHeader> headers;
    QByteArray body;
    // When set, the body is this file's bytes instead, streamed with a Content-Length and
    // never read whole into memory. A file that cannot be opened fails before any request.
    QString bodyFile;
    // Basic authentication when `userName` is not empty.
    QString userName;
    QString password;
    HttpTimeouts timeouts;
    // A longer answer body ends the transfer as a failure instead of filling the memory.
    qint64 maxBodyBytes = 64 * 1024 * 1024;
};

struct HttpResponse {
    // True when the whole answer arrived; otherwise `error` says what went wrong (refused,
    // timed out, certificate not trusted ...) in libcurl's words followed by its detail, or in
    // our own for a bound of ours (a body too long, a transfer that stalled or crawled), and
    // `status` is the one the peer sent before that, or 0.
    bool answered = false;
    long status = 0;
    QByteArray reason;         // the status line's reason phrase, such as "Forbidden"
    QList<HttpHeader> headers; // of the final answer, names as the peer spelt them
    QByteArray body;
    QString error;
    // When no connection to the peer could be set up (name not resolved, refused, TLS
    // handshake or certificate refused, connect time-out): libcurl's reason number; else 0.
    int connectFailure = 0;
    // Why the transfer brought no answer, when the peer was not reached or the connection
    // failed (refused, no route, name not resolved, time-out, reset, TLS); None after an
    // answer, STOP, or a failure of our own (a body too long, a file not read).
    net::ConnectFailure failure = net::ConnectFailure::None;
    // A bound of the transfer's progress ended it once the answer had begun, or as it crawled,
    // or its total time ran out (failure TimedOut): `error` says which bound, in its own words.
    bool stalled = false;
    // The answer's body was longer than `maxBodyBytes`: an answer came, too long to take.
    bool tooLong = false;
    // The peer sent bytes that are no HTTP answer, or no whole one (garbage, a status line cut
    // short or that cannot be read, a broken header, a body cut short or whose chunks do not
    // read): an answer came, damaged. `error` says what was wrong with it; `status` is the
    // status it gave, when its status line came whole.
    bool damaged = false;
    // How long after its start the transfer ended.
    std::chrono::milliseconds took{0};
    // The header block as sent (the request line and every header, Authorization included:
    // mask it before it goes anywhere), and how many body bytes went out.
    QByteArray requestHeader;
    qint64 bodyBytesSent = 0;
};

// The value of the answer's header `name`, compared ignoring case; nothing when it is absent.
std::optional<QByteArray> headerValue(const HttpResponse& response, QByteArrayView name);

// One transfer over libcurl. It runs on a worker thread while the caller's thread lets pending
// events run, and returns when the transfer has ended: to the caller one call that blocks, to
// the window a thread that keeps answering. Redirects are not followed. TLS peers are verified,
// against the CA file that the environment variable KESTRELINK_CA_FILE names when it is set, else
// the system's.
//
// `abandonWhen`, when given, is asked on the caller's thread between event turns: once it
// answers true the transfer is abandoned, a connect or a reply wait under way included, and
// the response is unanswered with the error "Stopped". So is it once the condition of an
// abandonable wait that this transfer was started on top of answers true (AbandonableWait).
HttpResponse httpSend(const HttpRequest& request, const std::function<bool()>& abandonWhen = {});

// Why `request` brought no answer, in the words every family says it in ("Connection refused",
// "no answer within 5 s", "the host name ... was not found" ...); the transfer's own words when
// it failed for a reason of its own (a body too long, an answer that stopped or crawled) or
// STOP ended it; for a damaged answer, what came and when: "a damaged reply (status 200 OK,
// then <what was wrong>; it came after 0.1 s)". Empty after an answer.
QString failureText(const HttpRequest& request, const HttpResponse& response);

// The error text of a transfer that `abandonWhen` ended.
inline const QString HttpStoppedError = QStringLiteral("Stopped");

} // namespace kl::platform::http
