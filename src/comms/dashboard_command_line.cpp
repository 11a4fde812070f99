// Command-line mode: the run of one keyword's command on every enabled clock, said in the
// run files that the calling program reads.
#include <algorithm>
#include <optional>
#include <utility>

#include "app/repair_notices.h"
#include "base/run_log_feed.h"
#include "comms/command_line.h"
#include "comms/command_line_exit.h"
#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "comms/link_program_views.h"
#include "legacy/commands/upload_file_handlers.h"
#include "platform/program_folder.h"
#include "platform/stop_signals.h"
#include "settings/command_names.h"
#include "settings/export_folder_check.h"
#include "settings/first_run.h"
#include "settings/upload_file.h"
#include "state/app_context.h"

namespace kl::comms {

namespace {

using namespace Qt::StringLiterals;

const QString NoCommandText = u"No commands selected to send to clocks."_s;
const QString NoClockSetUpText =
    u": no time clock is set up yet, so no clock was contacted (the only clock is the first "
    u"start's placeholder, 1.1 at 192.168.1.250): start kestrelink with a display, and its "
    u"setup wizard adds your clocks"_s;

// Puts the run log in place as ERROR.TXT. The start's repair notices are in it then, so the
// program folder stops keeping them; a run that ends before this, or whose run files were
// not written whole, leaves them for the next start to say.
void finishRunLogWithNotices(RunFiles& files) {
    files.subFinishRunLog();
    if (files.writeFailures().isEmpty())
        app::settleRepairNotices(platform::programFolder());
}

} // namespace

int Dashboard::runCommandLine(const QString& commandLine,
                              const platform::StopSignals* stopSignals) {
    const QString keyword = commandLineKeyword(commandLine);
    m_app.flags.UnattendedMode = true;
    if (stopSignals) {
        connect(stopSignals, &platform::StopSignals::arrived, this, &Dashboard::stopOnSignal);
        if (!stopSignals->received().isEmpty())
            stopOnSignal(stopSignals->received());
    }
    RunFiles& files = m_comms.runFiles();
    files.setPaths();
    files.subClearRunFiles();
    files.writeStatusHeader();
    // Said on standard error and in the audit log; the program folder keeps them until the
    // run log holding them has become ERROR.TXT.
    for (const QString& notice : std::as_const(m_app.StartNotices))
        files.subWriteRunLogLine(notice);
    if (!m_settingsSaveFailure.isEmpty())
        files.writeUnsavedFileNotice(m_settingsSaveFailure);

    const CommandLineKeyword* entry = findCommandLineKeyword(keyword);
    if (!entry) {
        files.subWriteRunLogLine(u"Commandline Error : "_s + commandLine);
        finishRunLogWithNotices(files);
        files.writeRunLine(u"Finished "_s + keyword);
        unload();
        return unknownKeywordExitCode(files, keyword);
    }

    m_app.run.CommandLineCommandName = settings::strGetCommmandName(entry->command);
    files.writeRunLine(u"Start "_s + keyword);
    highlightRunCommand(entry->command);
    if (commandLineShowsWindow(commandLine))
        emit showRequested();
    // Whatever the run refuses or fails on is said where the calling program looks, also
    // when the audit log is off.
    std::optional<base::RunLogFeed> feed;
    feed.emplace(m_app.reporter, [&files](const QString& line) { files.subWriteRunLogLine(line); });
    settings::subCheckExportDirectories(m_app);
    switch (entry->preparation) {
    case KeywordPreparation::DealerVelda:
        m_app.R7Model.DealerName = m_app.settings.DealerName_Velda;
        m_app.R7Model.DealerSlogan = m_app.settings.DealerSlogan_Velda;
        break;
    case KeywordPreparation::DealerReset:
        m_app.R7Model.DealerName.clear();
        m_app.R7Model.DealerSlogan.clear();
        break;
    case KeywordPreparation::DdmmAccessOn:
    case KeywordPreparation::DdmmAccessOff:
        m_app.R7Model.AllowDDMMAccess = entry->preparation == KeywordPreparation::DdmmAccessOn;
        break;
    case KeywordPreparation::None:
        break;
    }
    runClockCommand(keyword, entry->command);
    // The result file says it too, after the clocks', as a calling program reads it.
    for (const QString& fault : std::as_const(m_app.SaveJournalFaults))
        files.writeRunLine(fault);
    feed.reset();
    finishRunLogWithNotices(files);
    files.writeRunLine(u"Finished "_s + keyword);
    unload();
    return finishedRunExitCode(files);
}

// A run that does nothing says so in both run files, so the calling program never takes
// it for a run that went through; a command that was wanted and not carried out also sets
// the exit code. With no clock enabled there is nothing the command failed on.
void Dashboard::runClockCommand(const QString& keyword, model::CommandCode command) {
    RunFiles& files = m_comms.runFiles();
    const auto nothingDone = [&files](const QString& text) {
        files.subWriteRunLogLine(text);
        files.writeRunLine(text);
    };
    const auto notCarriedOut = [&](const QString& text) {
        nothingDone(text);
        files.noteCommandFailed(text);
    };
    const auto stoppedText = [&] {
        return keyword + u": stopped before the run ended"_s +
               (m_stopSignal.isEmpty() ? QString() : u" by "_s + m_stopSignal);
    };
    // A run shown with "/S" can be stopped in its window, and any run by a signal. Settings and
    // Exit are disabled as in a run of the dashboard's own: the run ends the program when it is
    // done.
    const auto startStoppable = [this] {
        m_app.flags.StopRequested = !m_stopSignal.isEmpty();
        subDisableMainButtons();
        showStopButton(true);
    };
    if (command == Command::DownloadWithClear && m_app.settings.ExportPathProblem) {
        const QString text = downloadAbortedText();
        audit(text);
        notCarriedOut(text);
        return;
    }
    if (command == Command::UpdateTimeZoneDefinitions) {
        startStoppable();
        if (!m_ports.timeZoneUpdate.subAutoTimeZoneUpdate(
                [this] { return m_app.flags.StopRequested; }))
            notCarriedOut(m_app.flags.StopRequested
                              ? stoppedText()
                              : keyword + u": the time-zone definitions were not updated"_s);
        return;
    }
    // The first-run file's placeholder clock is no clock of the site: asking it would only
    // time out, and say nothing of what is missing.
    if (m_app.FirstRunPending && settings::onlyFirstRunClock(m_app.ClockTable)) {
        notCarriedOut(keyword + NoClockSetUpText);
        return;
    }
    if (!m_comms.engine().selection().CommandHighlighted)
        notCarriedOut(NoCommandText);
    else if (m_clocks.isEmpty())
        nothingDone(keyword + u": no time clock is enabled, so no clock was contacted"_s);
    // A clock whose line cannot be read is served by no run: the run says so, in the audit log
    // too, and fails.
    for (const QString& unreadable : std::as_const(m_app.UnreadableClockLines)) {
        files.writeRunLine(unreadable);
        audit(unreadable);
        files.noteUnreadableClockLine(unreadable);
    }
    // The clocks after a stop are never asked.
    startStoppable();
    m_comms.engine().subStartComms(command);
    if (m_app.flags.StopRequested)
        notCarriedOut(stoppedText());
    // An upload sends its file clock by clock only once the file is loaded.
    if (!m_app.run.RecordsFileMode) {
        const QString reason = legacy::commands::uploadFileLoadFailure(
            m_app.settings, m_app.FileLoadError == settings::FileLockedError, command);
        if (!reason.isEmpty())
            failUploadOnEveryClock(keyword, reason);
    }
}

// The run sends its keyword's command whatever the list highlights: a window shown with "/S"
// highlights that command, or none where the list does not offer it. Whether the run may go on
// stays as the list left it: a list offering no command refuses every keyword.
void Dashboard::highlightRunCommand(model::CommandCode command) {
    const auto offered =
        std::find_if(m_commands.cbegin(), m_commands.cend(),
                     [command](const CommandListEntry& entry) { return entry.Code == command; });
    m_highlighted = offered == m_commands.cend() ? -1 : offered - m_commands.cbegin();
    emit listsChanged();
}

// A signal (kill, timeout, a shutdown, Ctrl+C) stops the run as STOP does: what the clock in
// hand has saved is said and nothing unsaved is cleared. Whoever sent it learns at once that
// it was taken, and how to end the program without waiting: the signals of the same kind that
// follow within a second are this one again (`timeout` sends two).
void Dashboard::stopOnSignal(const QString& signalName) {
    if (!m_stopSignal.isEmpty())
        return;
    m_stopSignal = signalName;
    sayOnStandardError(signalName +
                       u": the run stops at its next safe point; another signal, a second or more "
                       u"after this one, ends it at once"_s);
    stopRun(u"**** Aborted via "_s + signalName + u" !!!**** "_s);
}

// An upload whose file could not be loaded reached no clock: the run log names the file and
// its folder, and every enabled clock has the reason and its failure line.
void Dashboard::failUploadOnEveryClock(const QString& keyword, const QString& reason) {
    RunFiles& files = m_comms.runFiles();
    const QString text = keyword + u": "_s + reason + u", so no clock was sent anything"_s;
    files.subWriteRunLogLine(text);
    files.noteCommandFailed(text);
    const legacy::link::SettingsClockTable clocks = linkClockTable(m_app);
    for (const ClockListEntry& entry : std::as_const(m_clocks)) {
        const QString name = m_app.ClockTable[size_t(entry.ClockIndex)].ClockName;
        legacy::link::writeClockResultLine(files, clocks, entry.ClockIndex, name,
                                           u"Not sent: "_s + reason);
        legacy::link::writeClockResultLine(files, clocks, entry.ClockIndex, name, u"FAILED!"_s);
    }
}

} // namespace kl::comms
