#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::timezone_update {

// How the caller of subApplyWaitingTimeZoneUpdate keeps the new zones: the repeat sequences,
// the update and the application settings window save and read everything back, the time-zone
// window only writes the file.
enum class WaitingUpdateSave { WriteAndReadBack, WriteOnly };

// Applies a TimeZoneDetails.txt waiting in the program folder: its zones replace the table
// when every line passes its check, the settings are saved as `save` says, and the file is
// deleted. A file with a bad line changes nothing, is reported (logged only) naming the line,
// and is deleted, so it is not tried again and again. When the save fails the settings are
// read back from KVDClock.ini and the file stays for the next caller. True when the file's
// zones were saved; false when there was no file or they were not, with the reason in
// `failure` when given.
bool subApplyWaitingTimeZoneUpdate(state::AppContext& app, WaitingUpdateSave save,
                                   QString* failure = nullptr);

} // namespace kl::timezone_update
