/*
 * Deletes old log files in two ways. The quick routine ages files by their last-modified date
 * against the retention days from the settings. The full routine looks for dates written into file
 * names, one name prefix (family) at a time, and shows a six-step progress window with short
 * pauses. Both delete through removeFileUnlessInUse, so files held open stay.
 */
#include "app/log_maintenance.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "base/error_numbers.h"
#include "base/waits.h"
#include "platform/clock.h"
#include "platform/file_in_use.h"
#include "platform/program_folder.h"
#include "state/app_context.h"

namespace kl::app {

namespace {

const QString Module = QStringLiteral("basThisApp");
const QString SystemMaintenanceCaption = QStringLiteral("System Maintenance");
const QString PleaseWait = QStringLiteral("Please wait....");

// The band of name dates the full maintenance removes, in days beyond the retention limit.
constexpr qint32 BandDays = 30;
// The pause, in milliseconds, taken between progress steps through the app's tmrWait timer.
constexpr qint32 PauseMilliseconds = 100;
// Error number of a file that cannot be deleted: "Permission denied".

struct LogFamily {
    QString folder;
    QString prefix;
};

QString logFolderPath(const QString& folder) {
    return platform::programPath(QStringLiteral("Logs/") + folder);
}

// Deletes the files of `folder` at least (or, when `strictlyOlder`, more than) `days`
// calendar days past their last change. Files that cannot go are left without a word.
void removeFilesOlderThan(const QString& folder, qint64 days, bool strictlyOlder) {
    const QDir dir(logFolderPath(folder));
    if (!dir.exists())
        return;
    const QDate today = platform::Clock::today();
    QStringList doomed;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
        // Age counts calendar dates, not hours: a file changed just before midnight is 1 day old
        // just after it. With days 30, the non-strict test removes a file exactly 30 days old and
        // the strict one keeps it.
        const qint64 age = file.lastModified().date().daysTo(today);
        if (strictlyOlder ? age > days : age >= days)
            doomed.append(file.absoluteFilePath());
    }
    QString ignored;
    for (const QString& path : doomed)
        platform::removeFileUnlessInUse(path, ignored);
}

// Deletes the family's files whose names carry a date N + 1 to N + 30 days ago. A rolled-over
// file goes with its day, and "Audit_" also catches the "Import_Audit_" files of the day.
void removeFamilyBand(state::AppContext& app, const LogFamily& family, qint64 retentionDays) {
    const QDir dir(logFolderPath(family.folder));
    if (!dir.exists())
        return;
    const QDate today = platform::Clock::today();
    QStringList patterns;
    // With retention 60, the patterns are the prefix plus each yyyyMMdd date from 61 to 90 days
    // before today, 30 patterns in all.
    for (qint64 days = retentionDays + 1; days <= retentionDays + BandDays; ++days)
        patterns.append(family.prefix + today.addDays(-days).toString(QStringLiteral("yyyyMMdd")));

    for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name)) {
        const QString name = file.fileName();
        const bool inBand = std::any_of(patterns.cbegin(), patterns.cend(), [&](const QString& p) {
            // Each file name is tested against every pattern without regard to case.
            return name.contains(p, Qt::CaseInsensitive);
        });
        QString failure;
        // Each file that fails is reported on its own, always with PermissionDenied as the number
        // and the failure text as detail, and the scan goes on.
        if (inBand && !platform::removeFileUnlessInUse(file.absoluteFilePath(), failure))
            app.reporter.subReportError(false, Module,
                                        QStringLiteral("subStartSystemMaintenance()"), QString(),
                                        base::ErrorNumber::PermissionDenied, failure);
    }
}

} // namespace

void subStartQuickSystemMaintenance(state::AppContext& app) {
    subShowProgressInfo(app, QStringLiteral("Start audit log maintence..."), false);
    const qint64 retentionDays = base::logRetentionDays(app.settings);
    removeFilesOlderThan(base::GeneralLogsFolder, retentionDays, false);
    removeFilesOlderThan(base::ExternalDbLogsFolder, retentionDays, true);
    subShowProgressInfo(app, QStringLiteral("Audit log maintenance completed!"), false);
}

void subStartSystemMaintenance(state::AppContext& app) {
    // Four families share the External DataBase Logs folder, and each one lists the folder again
    // for its own prefix.
    static const LogFamily families[] = {
        {base::GeneralLogsFolder, base::AuditPrefix},
        {base::ExternalDbLogsFolder, QStringLiteral("GetClockersTransLog_")},
        {base::ExternalDbLogsFolder, QStringLiteral("LoadClockingsTransLog_")},
        {base::ExternalDbLogsFolder, QStringLiteral("GetClockersAudit_")},
        {base::ExternalDbLogsFolder, QStringLiteral("LoadClockingsAudit_")},
    };
    // Step 1 opens the window and each of the five families advances one step, ending at 6.
    constexpr qint32 Steps = 6;
    base::ProgressWindow& progress = app.progressWindow();
    const auto show = [&](const QString& info, qint32 value) {
        progress.subFormProgressUpdate(SystemMaintenanceCaption, PleaseWait, info, true, true,
                                       Steps, value);
    };

    progress.subFormStartProgress(SystemMaintenanceCaption, PleaseWait, QString(), true, false,
                                  QStringLiteral("SMALL"));
    show(QString(), 1);
    qint32 value = 1;
    for (const LogFamily& family : families) {
        // The first family pauses after its line appears, and each later family pauses before its
        // line. That gives one pause per family.
        const bool first = value == 1;
        if (!first)
            base::subWaitTimer(app.tmrWait, PauseMilliseconds);
        QString info = family.folder + QStringLiteral(".....");
        show(info, ++value);
        if (first)
            base::subWaitTimer(app.tmrWait, PauseMilliseconds);
        // The band is N + 1 to N + 30 days by the name date, with N read from the settings on each
        // pass.
        removeFamilyBand(app, family, base::logRetentionDays(app.settings));
        // The same line gains "Processed OK" and a CR LF and is shown again at the same step
        // value.
        info += QStringLiteral("Processed OK\r\n");
        show(info, value);
    }
    // Reached after every family, because removeFamilyBand reports each failure and carries on.
    progress.subFormCloseProgress();
}

} // namespace kl::app
