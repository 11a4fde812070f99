#include "program/program_start.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/repair_notices.h"
#include "app/startup.h"
#include "base/log_writer.h"
#include "base/value_helpers.h"
#include "comms/command_line.h"
#include "comms/command_line_exit.h"
#include "comms/run_files.h"
#include "export/rejected_lines.h"
#include "export/writer_run.h"
#include "external_db/oracle_clocking_loader.h"
#include "external_db/work_files.h"
#include "platform/atomic_file.h"
#include "platform/help_viewer.h"
#include "platform/journal/append_set_aside.h"
#include "platform/journal/append_transaction.h"
#include "platform/private_folder.h"
#include "platform/profile_files.h"
#include "platform/program_folder.h"
#include "platform/terminal_text.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/given_store.h"
#include "settings/data_paths.h"
#include "settings/ini_access.h"
#include "settings/settings_keys.h"
#include "state/app_context.h"

namespace kl::program {

bool displayNamed() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool repeatScheduleLeftOn() {
    platform::ProfileFiles profiles;
    std::optional<QString> value;
    QString unread;
    profiles.readValue(settings::kvdClockIniPath(), settings::DataSection,
                       QStringLiteral("RepeatEnabled"), value, unread);
    return value && base::blnStrToBool(*value);
}

bool windowlessPlatform(const QString& platform) {
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

bool needsWindowSystem(int argc, const QString& commandLine) {
    if (argc <= 1)
        return true;
    const QString platform = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
    if (comms::commandLineAsksForUsage(commandLine))
        return displayNamed() && !windowlessPlatform(platform);
    // Qt draws the dashboard on a named display, or on a platform the caller chose that needs
    // none; anywhere else the run goes on without it.
    return comms::commandLineShowsWindow(commandLine) &&
           (displayNamed() || windowlessPlatform(platform));
}

int startWindowedProgram(char* argv[], std::optional<platform::StopSignals>& stopSignals) {
    std::error_code failure;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
    const std::filesystem::path windowed = self.parent_path() / WindowedProgramName;
    if (!failure) {
        if (stopSignals)
            stopSignals->holdForNextProgram();
        ::execv(windowed.c_str(), argv);
        const int execFailure = errno;
        if (stopSignals)
            stopSignals->resumeAfterFailedExec();
        errno = execFailure;
    }
    comms::sayOnStandardError(QStringLiteral("Cannot start %1: %2")
                                  .arg(QString::fromStdString(windowed.string()),
                                       QString::fromLocal8Bit(std::strerror(errno))));
    return comms::CommandLineExit::WindowedProgramMissing;
}

QString printUsage() {
    const QString usage = comms::commandLineUsageText(platform::helpFolder());
    platform::writeToTerminal(stdout,
                              QString(usage).replace(QLatin1String("\r\n"), QLatin1String("\n")) +
                                  QLatin1Char('\n'));
    return usage;
}

QString commandLineOf(int argc, char* argv[]) {
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    return words.join(QLatin1Char(' '));
}

namespace {

// The files whose content a start takes as the user's word.
const QStringList TrustedSettingsFiles = {QStringLiteral("KVDClock.ini"),
                                          QStringLiteral("KVDClockKeys.ini")};

} // namespace

platform::ProgramFolderCheck checkProgramFolderAtStart() {
    // The folder checked is the folder used: a link on the way pointed elsewhere later changes
    // nothing, and one that someone else could point is refused now.
    const platform::ProgramFolderResolution place = platform::pinProgramFolder();
    if (!place.refusal.isEmpty()) {
        comms::sayOnStandardError(place.refusal);
        return {platform::ProgramFolderCheck::Refused, place.refusal, {}};
    }
    const QString folder = place.folder;
    // A link on the way that someone else could swap leads to a folder that may not be the
    // user's: nothing is written in it, and nothing in it is repaired.
    const bool swappableLink = !place.untrusted.isEmpty();
    // Each repair's notice is on the disk before the repair: a start ended after it leaves the
    // notice for the next start to say.
    app::RepairNotices notices(folder);
    const platform::RepairNoticeKeeper keep =
        swappableLink ? platform::RepairNoticeKeeper() : [&notices](const QString& notice) {
            notices.keep(notice);
        };
    // An older version made the folders above with the umask's modes.
    const QStringList closed =
        platform::keepOthersFromWritingFolders(platform::foldersMadeAboveProgramFolder(), keep);
    platform::ProgramFolderCheck check =
        swappableLink
            ? platform::ProgramFolderCheck{platform::ProgramFolderCheck::SwappableLink,
                                           place.untrusted.join(QLatin1Char(' ')), place.untrusted}
            : platform::checkProgramFolder(folder, TrustedSettingsFiles, keep);
    const QStringList told = notices.earlier() + closed;
    if (!told.isEmpty() && (check.outcome == platform::ProgramFolderCheck::Private ||
                            check.outcome == platform::ProgramFolderCheck::Repaired)) {
        check.text = (told + QStringList{check.text}).join(QLatin1Char(' ')).trimmed();
        check.outcome = platform::ProgramFolderCheck::Repaired;
    } else {
        for (const QString& notice : told)
            comms::sayOnStandardError(notice);
    }
    // What is untrusted is said with the refusal that follows; a swappable link's refusal
    // writes no run files, so standard error is where it is said.
    if (check.outcome == platform::ProgramFolderCheck::Repaired ||
        check.outcome == platform::ProgramFolderCheck::Refused)
        comms::sayOnStandardError(check.text);
    if (check.outcome == platform::ProgramFolderCheck::SwappableLink) {
        for (const QString& reason : std::as_const(check.untrusted))
            comms::sayOnStandardError(reason);
        comms::sayOnStandardError(QStringLiteral("Nothing was read, written or run."));
    }
    return check;
}

QStringList untrustedProgramFiles(const platform::ProgramFolderCheck& check) {
    QStringList notOwn = platform::untrustedEntries(
        platform::programFolder(),
        TrustedSettingsFiles +
            QStringList{
                app::RepairNoticesFile, QStringLiteral("PendingClockings_*.txt"),
                QStringLiteral("*.journal"), QStringLiteral("Archive"), QStringLiteral("Archive/*"),
                QStringLiteral("Logs"), QStringLiteral("Logs/*"), QStringLiteral("Reports"),
                QStringLiteral("Time Clock Settings"), QStringLiteral("Time Clock Settings/*"),
                QStringLiteral("API_Transactions*.txt"), QStringLiteral("DB_Transactions*.txt"),
                QStringLiteral("TempTransactions*")});
    // The folders and files named in `check` carry their own fix.
    if (!notOwn.isEmpty())
        notOwn << QStringLiteral("Remove these from the program folder, or make them your "
                                 "own, after checking what they hold.");
    return check.untrusted + notOwn;
}

bool settingsFileTrusted(const platform::ProgramFolderCheck& check) {
    return check.outcome != platform::ProgramFolderCheck::Untrusted &&
           platform::untrustedEntries(platform::programFolder(), {TrustedSettingsFiles.first()})
               .isEmpty();
}

int refuseUntrustedFiles(const QStringList& notices, const QStringList& untrusted,
                         const QString& commandLine, bool settingsTrusted) {
    state::AppContext app;
    comms::RunFiles files(app);
    // Settings the user could have written alone name the data folder, whose run files the
    // calling program reads: they say the refusal rather than the last run's result.
    const QString runFilesFolder =
        settingsTrusted ? settings::rawDataFolder(app) : platform::programFolder();
    return comms::refuseCommandLineRun(files, runFilesFolder, commandLine,
                                       notices + untrusted +
                                           QStringList{QStringLiteral("Nothing was read or run.")},
                                       comms::CommandLineExit::SettingsRefused);
}

QString refusalReason(app::SingleInstance::Claim claim, const QString& failure) {
    if (claim != app::SingleInstance::Claim::HeldByRunningCopy)
        return failure;
    return QStringLiteral("Another copy of Kestrelink holds the program folder %1: nothing "
                          "was run")
        .arg(platform::programFolder());
}

int refuseCommandLineRun(app::SingleInstance::Claim claim, const QString& failure,
                         const QString& commandLine) {
    using comms::CommandLineExit::ProgramFolderHeld;
    using comms::CommandLineExit::ProgramFolderUnusable;
    state::AppContext app;
    comms::RunFiles files(app);
    return comms::refuseCommandLineRun(
        files, settings::rawDataFolder(app), commandLine, {refusalReason(claim, failure)},
        claim == app::SingleInstance::Claim::HeldByRunningCopy ? ProgramFolderHeld
                                                               : ProgramFolderUnusable);
}

void startApplication(state::AppContext& app) {
    const auto startedAt = std::chrono::system_clock::now();
    app.HelpFilePath = app::helpFilePath();
    app::blnAppInit(app);
    // Without the settings the export folders are unknown: the journals wait for the next
    // start or save.
    const bool settingsRead = app::blnReadSettingsAtStart(app);
    // Said once the settings tell whether the audit log is on.
    for (const QString& notice : std::as_const(app.StartNotices))
        app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, notice);
    // The folder check said its notices on standard error itself; what the start finds from
    // here on is said there too, as in the audit log and a run's run log.
    const qsizetype saidBefore = app.StartNotices.size();
    app.StartNotices += app.SettingsLoadNotices;
    // Alarms are the site's only warning: settings that keep every alarm from the mail are
    // said with the start, wherever it is watched.
    if (const QString fault = scheduler::alarmMailFault(app.settings); !fault.isEmpty()) {
        app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, fault);
        app.StartNotices << fault;
    }
    if (settingsRead) {
        rollBackInterruptedSaves(app);
        removeInterruptedReplacements(app, startedAt);
    }
    for (const QString& notice : app.StartNotices.sliced(saidBefore))
        comms::sayOnStandardError(notice);
}

platform::UncaughtFailureReporting reportUncaughtFailures(state::AppContext& app) {
    return platform::UncaughtFailureReporting([&app](const QString& failure) {
        app.reporter.subReportError(false, QStringLiteral("Kestrelink"), QString(), QString(), 0,
                                    QStringLiteral("An action ended on a failure: ") + failure);
    });
}

void removeInterruptedReplacements(state::AppContext& app,
                                   std::chrono::system_clock::time_point startedAt) {
    QStringList removed = platform::removeInterruptedReplacements(
        platform::programFolder(),
        {QStringLiteral("PendingClockings_*.txt"), QStringLiteral("*.journal"),
         QStringLiteral("KVDClock.ini"), QStringLiteral("KVDClockKeys.ini"), app::RepairNoticesFile,
         scheduler::GivenStoreFile},
        startedAt);
    removed += platform::removeInterruptedReplacements(
        settings::strDataFolder(app.settings),
        {comms::RunFiles::RunLogName, comms::RunFiles::FinishedRunLogName,
         QStringLiteral("CMD_STATUS*.TXT"), QStringLiteral("AAA_LastRun.TXT")},
        startedAt);
    for (const QString& path : std::as_const(removed)) {
        const QString notice = QStringLiteral("Removed %1: a replacement that was interrupted "
                                              "before it completed left it")
                                   .arg(path);
        app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, notice);
        app.StartNotices << notice;
    }
}

void rollBackInterruptedSaves(state::AppContext& app) {
    platform::journal::AppendJournal saves = exporting::saveJournal(app);
    // Said with the start's other findings, where the run that kept the journal said why.
    saves.completed = [&app](const QString& note) {
        app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, note);
        app.StartNotices << note;
    };
    QList<platform::journal::AppendJournal> journals{saves};
    for (const QString& rejectFile :
         {exporting::RejectedTransactionsFile, external_db::RejectedTempTransactionFile})
        journals << external_db::rejectJournal(app, rejectFile);
    // Each replay says its notes in the audit log; one set aside, or kept for a file it cannot
    // write now, is a start notice too.
    for (const platform::journal::AppendJournal& journal : std::as_const(journals)) {
        const platform::journal::JournalReplay replay =
            platform::journal::rollBackInterruptedAppends(journal);
        QString fault = replay.notice;
        if (fault.isEmpty() && !replay.unsettled.isEmpty())
            fault = platform::journal::keptJournalText(journal.path, replay.unsettled);
        if (fault.isEmpty())
            continue;
        app.StartNotices << fault;
        app.SaveJournalFaults << fault;
    }
    // A journal an earlier version set aside unreplayed (a downgrade and back) is said once, when
    // its lines are given beside it.
    for (const platform::journal::AppendJournal& journal : std::as_const(journals)) {
        for (const QString& notice : platform::journal::earlierSetAsideNotices(journal)) {
            app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, notice);
            app.StartNotices << notice;
            app.SaveJournalFaults << notice;
        }
    }
}

} // namespace kl::program
