#pragma once

#include <QString>

namespace kl::app {
struct AppContext;
}

namespace kl::settings {

class SettingsKeyReader;
class SettingsKeyWriter;
struct ExtDbSettingsRecord;

inline const QString ExtDbSection = QStringLiteral("EXTERNAL_DATABASE_DETAILS");

// The cloud service's interface when none is stored, or when the stored one is not https.
inline const QString DefaultCloudApiEndpoint = QStringLiteral("https://cloud.kestrelink.invalid");

// Reads the settings fields of [EXTERNAL_DATABASE_DETAILS] into `e`, each with its default:
// the integration mode ("-NOT USED-"), the ODBC data (the password unscrambled), the periods
// of the worker's timers, the cloud service's consumer key and secret (unscrambled; an
// empty secret reads as "!Value Required!"), address and mode, the six read slots and the
// time stamp carried from load to save (30 days back when missing or not a date). The
// worker's run state is not touched. False, with the reason kept by `in`, when one of the
// four numbers is not a whole number from -32768 to 32767.
bool readExtDbSettings(app::AppContext& app, SettingsKeyReader& in, ExtDbSettingsRecord& e);

// Writes every settings field of the section in its order, the three secrets trimmed and
// scrambled anew; lets pending events run before the section, after the timer periods,
// after the read slots and at its end.
void writeExtDbSettings(app::AppContext& app, SettingsKeyWriter& out, const ExtDbSettingsRecord& e);

// Gives `loaded` the worker's run state as `live` holds it now, so taking a freshly loaded
// record never turns back what the worker, the dashboard or the cloud client set meanwhile;
// the back-office fields, which the file does not hold, are kept the same way.
void keepWorkerRunState(const ExtDbSettingsRecord& live, ExtDbSettingsRecord& loaded);

} // namespace kl::settings
