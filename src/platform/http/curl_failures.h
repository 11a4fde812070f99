#pragma once

#include <curl/curl.h>

#include <QString>

#include "platform/net/connect_failure.h"

// What libcurl's failure of a transfer was, for the HTTP client.
namespace kl::platform::http {

// libcurl's words for `result`, then the detail its error buffer gave ("SSL peer certificate or
// SSH remote key was not OK: SSL: no alternative certificate subject name matches ..."): the
// words alone do not say which check failed, the detail alone does not say what kind of failure.
QString curlFailureText(CURLcode result, const char* detail);

// The kind of a transfer's failure that libcurl gave as `result`, `systemError` being the
// system's error number of its last connect.
net::ConnectFailure connectFailureOf(CURLcode result, long systemError);

// What a transfer that failed with libcurl's `result` had received when it ended.
struct FailedTransfer {
    CURLcode result;
    // The connection was made.
    bool connected;
    // The answer's status, 0 before its status line came whole.
    long status;
    // The system's error number of the failure; 0 when the system gave none.
    long systemError;
    // Bytes the peer sent that libcurl dropped without a word: a status line cut short.
    quint64 unreadBytes;
};

// True when the peer answered with bytes that are no HTTP answer, or no whole one: no status
// line (garbage, which libcurl takes for HTTP/0.9 and refuses), a status line cut short, a
// status line or header it cannot read, a body cut short of its length, a chunk size that is no
// number, a body whose encoding does not decode. A connection reset or closed with nothing sent
// is no answer, damaged or not.
bool damagedAnswer(const FailedTransfer& transfer);

// What was wrong with a damaged answer, in words a person reads rather than the library's: "10
// bytes that are no HTTP answer, then the connection closed", "a header line that does not
// read as HTTP", "the body ended short of the length the answer gave" ...
QString damageText(const FailedTransfer& transfer);

} // namespace kl::platform::http
