#pragma once

#include <QString>

#include "platform/http/http_client.h"

namespace kl::state {
struct AppContext;
}

namespace kl::settings_tools {

// "Check Updates" of the application settings window: fetches TimeZoneDetails.txt once from
// "http://" + `updateUrl` (the update address: host and folder, no scheme) under the "Checking for
// Updates" progress window, compares its version with the one installed and, when they differ and
// the user says Yes, installs the fetched file's zones (checked line by line) into the table and
// KVDClock.ini. A file the server says is not there is named with the address it was asked at;
// a file whose zones are refused says why in a box. Every way out leaves no TimeZoneDetails.txt
// behind; Cancel on the progress window ends the check once the fetch returns, without asking or
// installing. TimeZoneUpdateDone is set in memory whenever a file was fetched and written.
void checkTimeZoneDefinitions(state::AppContext& app, const QString& updateUrl,
                              const platform::http::HttpTimeouts& timeouts = {});

} // namespace kl::settings_tools
