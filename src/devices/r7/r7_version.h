#pragma once

#include <QString>

#include "devices/r7/r7_request.h"
#include "model/r7_version_info.h"

namespace kl::devices::r7 {

// GET /API/Version (at `url`, built when empty): on a 200 JSON reply fills `version` and sets the
// result text to "MODEL=... FWV=... BuildDate=... CLIENT=...". False when the clock did not answer,
// refused (its status in the result text), sent no JSON object or one without a "Firmware" (text
// or number); `version` then keeps what it held.
bool blnR7GetVersion(R7Call& call, QString& url, model::R7VersionInfo& version);

// GET /API/Config? (at `url`, built when empty): keeps the reply in Time Clock
// Settings/<Serial>.ini and sets "Read TimeClock Settings > Success"; `serial` gets the
// reply's "Serial". A clock without the endpoint (404) is skipped, which is True. False when
// the clock did not answer, refused, sent no JSON object or one whose "Serial" is no text or
// empty (no file is written then), or the file could not be written.
bool blnR7GetClockSettings(R7Call& call, QString& url, QString& serial);

} // namespace kl::devices::r7
