#pragma once

#include <span>

#include <QString>

#include "model/ext_db_settings.h"
#include "settings/settings_key_entry.h"

namespace kl::settings {

inline const QString ExtDbSection = QStringLiteral("EXTERNAL_DATABASE_DETAILS");

// The cloud service's interface when none is stored, or when the stored one is not https.
inline const QString DefaultCloudApiEndpoint = QStringLiteral("https://cloud.kestrelink.invalid");

// Every settings key of [EXTERNAL_DATABASE_DETAILS], in the order the save writes them: the
// integration mode ("-NOT USED-"), the ODBC data (the password scrambled), the periods of the
// worker's timers (whole numbers from -32768 to 32767; any other text ends the load), the
// cloud service's consumer key and secret (scrambled; an empty secret reads as
// "!Value Required!"), address and mode, the six read slots and the time stamp carried from
// load to save (30 days back when missing or not a date). The worker's run state has no key.
std::span<const SettingsKey<model::ExtDbSettingsRecord>> extDbSettingsKeys();

// Gives `loaded` the worker's run state as `live` holds it now, so taking a freshly loaded
// record never turns back what the worker, the dashboard or the cloud client set meanwhile;
// the back-office fields, which the file does not hold, are kept the same way.
void keepWorkerRunState(const model::ExtDbSettingsRecord& live, model::ExtDbSettingsRecord& loaded);

} // namespace kl::settings
