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

// True when libcurl's `result` says the peer answered with bytes that are no HTTP answer: no
// status line (garbage, which libcurl takes for HTTP/0.9 and refuses; `connected`: the
// connection was made), a status line or header it cannot read, a body whose encoding does not
// decode.
bool damagedAnswer(CURLcode result, bool connected);

} // namespace kl::platform::http
