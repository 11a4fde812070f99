/*
 * Decides at start-up whether KVDClock.ini comes from another program version. When it does, the
 * file is read, backed up under a name built from its version text, and saved again.
 */
#include "settings/settings_upgrade.h"

#include <QFile>

#include "platform/program_folder.h"
#include "settings/ini_access.h"
#include "settings/running_version.h"
#include "settings/settings_cycle.h"
#include "settings/settings_keys.h"
#include "state/app_context.h"

namespace kl::settings {

bool blnUpdateIniFile(state::AppContext& app) {
    // The parse the settings read takes up next, unless an upgrade writes the file first.
    platform::ProfileText file;
    QString failure;
    if (!app.profiles.readText(kvdClockIniPath(), file, failure)) {
        app.reporter.subReportError(false, QStringLiteral("basThisApp"),
                                    QStringLiteral("blnUpdateIniFile()"), QString(),
                                    base::ErrorNumber::PathFileAccess, failure);
        return false;
    }
    // A stored version text of blanks alone is not empty, so it is kept as it is.
    app.settings.Version =
        file.value(DetailsSection, QStringLiteral("Version")).value_or(QString());
    if (app.settings.Version.isEmpty())
        app.settings.Version = QStringLiteral("previous");
    // The running version written in another letter case counts as the same version, so no upgrade
    // runs.
    return app.settings.Version.compare(strRunningVersion(), Qt::CaseInsensitive) != 0;
}

QString backupIniFilePath(const QString& version) {
    QString safe = version;
    // Each disallowed character is replaced in place: the version "2.1/beta" gives
    // "KVDClock_old_2.1_beta.ini".
    for (QChar& c : safe) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                             (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        if (!allowed)
            c = u'_';
    }
    return platform::programPath(QStringLiteral("KVDClock_old_") + safe + QStringLiteral(".ini"));
}

void subBackupIniFile(state::AppContext& app) {
    // QFile::copy refuses an existing target, so a backup is never overwritten.
    QFile::copy(kvdClockIniPath(), backupIniFilePath(app.settings.Version));
}

void subUpgradeIniFile(state::AppContext& app) {
    // When the read fails, no backup is made and the file is left untouched.
    if (!blnReadIniFiles(app))
        return;
    subBackupIniFile(app);
    // The save's result is not checked.
    blnWriteOutIniFile(app);
}

} // namespace kl::settings
