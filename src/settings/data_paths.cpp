/*
 * Works out where the data files live and guards file names built from outside data. The data
 * folder is export destination 0 of the loaded settings. Before the settings are loaded, it is the
 * key read straight from KVDClock.ini. Paths are matched to the letter case found on disk.
 * blnSafeFilePath checks every outside part and then the joined path, writing an audit line at the
 * first refusal.
 */
#include "settings/data_paths.h"

#include <sys/stat.h>

#include <QFile>

#include "model/settings_record.h"
#include "platform/file_name_case.h"
#include "platform/own_file.h"
#include "platform/program_folder.h"
#include "platform/safe_file_name.h"
#include "settings/ini_access.h"
#include "settings/settings_keys.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

// Outside text in an audit line: one line, printable, not endless.
QString printable(const QString& text) {
    // For example, a 70-character text shows its first 64 characters followed by "...". Characters
    // below 0x20, and 0x7F, become "?".
    constexpr qsizetype MaxShown = 64;
    QString shown = text.left(MaxShown);
    for (QChar& c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    }
    return text.size() > MaxShown ? shown + QStringLiteral("...") : shown;
}

} // namespace

QString strDataFolder(const model::SettingsRecord& settings) {
    return settings.ClockImportExportDir[0];
}

QString rawDataFolder(state::AppContext& app) {
    // A settings file that is not the user's own names no folder the program writes in.
    struct stat state {};
    // lstat inspects the file itself, not what a link points to. When lstat fails, as with a
    // missing file, the key is still read, and an unset or empty value falls back to the program
    // folder.
    if (::lstat(QFile::encodeName(kvdClockIniPath()).constData(), &state) == 0 &&
        !platform::notOwnFileReason(kvdClockIniPath(), state).isEmpty())
        return platform::programFolder();
    std::optional<QString> folder;
    QString ignored;
    app.profiles.readValue(kvdClockIniPath(), DataSection, QStringLiteral("ClockImportExportDir0"),
                           folder, ignored);
    return folder && !folder->isEmpty() ? *folder : platform::programFolder();
}

QString dataFilePath(const model::SettingsRecord& settings, const QString& fileName) {
    return platform::findFileIgnoringCase(strDataFolder(settings) + QLatin1Char('/') + fileName);
}

QString programFilePath(const QString& fileName) {
    return platform::findFileIgnoringCase(platform::programPath(fileName));
}

bool blnSafeFilePath(state::AppContext& app, const QString& folder, const QStringList& outsideParts,
                     const QString& fileName, QString& path) {
    for (const QString& part : outsideParts) {
        // Parts are checked before the path, and the first refused part ends the check with its
        // own audit line.
        if (!platform::isSafeNamePart(part)) {
            app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                                QStringLiteral("Refused file name from outside data: ") +
                                    printable(part));
            return false;
        }
    }
    if (!platform::safePathInFolder(folder, fileName, path)) {
        app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                            QStringLiteral("Refused file name from outside data: ") +
                                printable(fileName));
        return false;
    }
    return true;
}

} // namespace kl::settings
