#include "settings/settings_upgrade.h"

#include <optional>

#include <QFile>

#include "platform/program_folder.h"
#include "settings/ini_access.h"
#include "settings/running_version.h"
#include "settings/settings_cycle.h"
#include "settings/settings_keys.h"
#include "state/app_context.h"

namespace kl::settings {

bool blnUpdateIniFile(state::AppContext& app) {
    std::optional<QString> stored;
    QString failure;
    if (!app.profiles.readValue(kvdClockIniPath(), DetailsSection, QStringLiteral("Version"),
                                stored, failure)) {
        app.reporter.subReportError(false, QStringLiteral("basThisApp"),
                                    QStringLiteral("blnUpdateIniFile()"), QString(),
                                    base::ErrorNumber::PathFileAccess, failure);
        return false;
    }
    app.settings.Version = strGetIniFileDetail(app, DetailsSection, QStringLiteral("Version"));
    if (app.settings.Version.isEmpty())
        app.settings.Version = QStringLiteral("previous");
    return app.settings.Version.compare(strRunningVersion(), Qt::CaseInsensitive) != 0;
}

QString backupIniFilePath(const QString& version) {
    QString safe = version;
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
    if (!blnReadIniFiles(app))
        return;
    subBackupIniFile(app);
    blnWriteOutIniFile(app);
}

} // namespace kl::settings
