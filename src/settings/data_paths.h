#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>

namespace kl::state {
struct AppContext;
}

namespace kl::model {
struct SettingsRecord;
} // namespace kl::model
namespace kl::settings {

// Mode of the data files this program creates (upload files, templates, lists): readable by
// the other programs of the site, which read them.
constexpr mode_t DataFileMode = 0644;

// The data folder: the folder of export destination 0. The upload files, Employee.txt, the
// template archive BioImages and the data-folder reference lists live there.
QString strDataFolder(const model::SettingsRecord& settings);

// The data folder as KVDClock.ini names it (the key ClockImportExportDir0 of [DATA]), read on
// its own so that it is known even when the settings cannot be loaded; the program folder
// when the key is empty, the file cannot be read or is not the user's own. For saying why
// nothing ran.
QString rawDataFolder(state::AppContext& app);

// `fileName` in the data folder, spelt as the file on disk is when one exists under another
// letter case (see findFileIgnoringCase).
QString dataFilePath(const model::SettingsRecord& settings, const QString& fileName);

// `fileName` in the program folder, found in the same way.
QString programFilePath(const QString& fileName);

// The one gate for file names built from outside data (card numbers, serial numbers,
// characters of a clock's reply). True, with `path` set to `fileName` inside `folder`, when
// every entry of `outsideParts` holds only ASCII letters, digits, "_" and "-" and the path
// stays directly inside `folder`. Otherwise nothing is set, the audit line
// "Refused file name from outside data: " with the offending text (control characters shown
// as "?") is written and the result is false.
bool blnSafeFilePath(state::AppContext& app, const QString& folder, const QStringList& outsideParts,
                     const QString& fileName, QString& path);

} // namespace kl::settings
