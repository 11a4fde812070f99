#pragma once

#include <QString>

#include "model/saved_settings.h"

namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// Loads the key material, then the [DETAILS] and [DATA] settings and the clock table from
// KVDClock.ini, in the reading order. Everything is read into fresh copies and taken only
// when the whole load succeeded: a bad number or a bad clock line leaves app.settings and
// app.ClockTable as they were, marks the load as failed (so no save writes a half-loaded
// state back) and returns false with the reason. Fields the loader never reads (the
// run-time fields, QAPath, Version) keep the values they have when the load is taken.
// While the load lets pending events run once, the clock table is empty. A load that succeeds
// keeps what it read in app.SettingsInFile.
bool readSettingsFile(state::AppContext& app, QString& failure);

// Saves the settings and the clock table into KVDClock.ini, key by key and in place, in the
// writing order, as one atomic replacement of the file: keys it does not write, comments
// and foreign sections keep their bytes. Stores the file's own Version in app.settings
// before writing the running version. False, with the reason and the file unchanged, when
// the last load failed, a value cannot be stored, or the file cannot be replaced
// (read-only, folder gone). Lets pending events run between groups of keys.
bool writeSettingsFile(state::AppContext& app, QString& failure);

// Everything writeSettingsFile writes from, as it stands; a save that succeeds keeps it in
// app.SettingsInFile.
model::SavedSettings savedSettingsOf(const state::AppContext& app);

} // namespace kl::settings
