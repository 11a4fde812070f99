#pragma once

#include <functional>

#include <QString>

#include "platform/http/http_client.h"

namespace kl::state {
struct AppContext;
}

namespace kl::timezones {

// Plain web downloads and the program-folder files made from them. Both fetches wait until the
// answer arrives or `timeouts` end the transfer, with events running meanwhile (the transfer
// runs on a worker thread).
// Their results: `success` only for an answer the caller can use, `notFound` when the server
// said the page is not there, `response` the body with spaces trimmed from both ends on
// success and "" otherwise.

// GET of `baseUrl` followed directly by `request` (the base carries the scheme, the request
// the page and its query), decoded as UTF-8. A 200 answer succeeds unless its body is blank
// (`notFound` false) or holds "Not Found" in any letter case (`notFound` true); a 404 sets
// `notFound`; any other status sets neither, and it or a failed transfer (which leaves
// `notFound` as it was) is reported, logged only, with the URL up to its query, which can
// carry keys.
void subGetAPIResonce(state::AppContext& app, const QString& baseUrl, const QString& request,
                      bool& notFound, bool& success, const platform::http::HttpTimeouts& timeouts,
                      QString& response);

// GET of "http://", `baseUrl` (host and path, no scheme) and `fileName`, decoded as Latin-1 so
// every byte survives into the file written from it, lighting the cloud lamps and writing the
// audit lines "strURL: " (the base URL only), "strResp: ", and on success "Received response,
// loading the file" and "strFileInfo: ", bodies cut and escaped (textForLog). Only a 200
// answer with a body that is not blank succeeds, whatever the body says; a 404 sets
// `notFound`; any other status or a failed transfer is reported, logged only, with the status
// or the reason. Once `abandonWhen`, when given, answers true the transfer is abandoned, and
// that is no failure to report.
void subGetWEBFile(state::AppContext& app, const QString& baseUrl, const QString& fileName,
                   bool& notFound, bool& success, const platform::http::HttpTimeouts& timeouts,
                   QString& response, const std::function<bool()>& abandonWhen = {});

// Writes `text` as the file `fileName` in the program folder, replacing it in one step: each
// piece between line feeds becomes one line ending in CR LF (a CR already before the line feed
// is not doubled), so a text ending in a line feed ends in an empty line. False, reported
// (logged only) under "blnWriteWEBFile()", when the file cannot be written or the name is not
// a plain file name.
bool blnWriteWEBFile(state::AppContext& app, const QString& fileName, const QString& text);

// One key of the INI-form file `fileName` in the program folder, at most 254 characters; ""
// when the key, the section or the file is missing. A file that cannot be read gives "" after
// the box "ERROR - strGetWEBFileDetail".
QString strGetWEBFileDetail(state::AppContext& app, const QString& section, const QString& key,
                            const QString& fileName);

// One key of the INI file at `path` as the two detail readers give it, with the box titled
// "ERROR - <procedure>" when the file cannot be read.
QString iniFileDetail(state::AppContext& app, const QString& path, const QString& section,
                      const QString& key, const QString& procedure);

} // namespace kl::timezones
