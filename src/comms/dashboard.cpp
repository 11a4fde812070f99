#include "comms/dashboard.h"

#include <optional>
#include <utility>

#include <QDeadlineTimer>
#include <QLocale>

#include "app/clsSelection.h"
#include "app/help_topics.h"
#include "app/log_maintenance.h"
#include "app/repair_notices.h"
#include "base/dashboard_message_box.h"
#include "base/run_log_feed.h"
#include "comms/command_line.h"
#include "comms/command_line_exit.h"
#include "comms/comms_wiring.h"
#include "comms/updater.h"
#include "legacy/commands/upload_file_handlers.h"
#include "legacy/link/clock_table_link.h"
#include "legacy/link/link_services.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "platform/program_folder.h"
#include "platform/regional_settings.h"
#include "settings/command_names.h"
#include "settings/data_paths.h"
#include "settings/export_folder_check.h"
#include "settings/first_run.h"
#include "settings/last_run_file.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"

namespace kl::comms {

namespace {

using namespace Qt::StringLiterals;
namespace Style = platform::MsgBoxStyle;

constexpr qint64 GeneralErrorNumber = 5;

const QString SettingsSetUpFailureText =
    u"There was a problem setting up configuration details and therefore cannot proceed.  "
    u"Please check with vendor."_s;
const QString DateFormatText =
    u"Your Computer System date format must be 'DD/MM/YYYY', 'D/MM/YYYY' or 'dd-mmm-yy'\r\n"
    u"Please check the date format of your locale (LC_TIME)."_s;
const QString NoCommandText = u"No commands selected to send to clocks."_s;
const QString NoClockSetUpText =
    u": no time clock is set up yet, so no clock was contacted (the only clock is the first "
    u"start's placeholder, 1.1 at 192.168.1.250): start kestrelink with a display, and its "
    u"setup wizard adds your clocks"_s;
const QString AbortedViaStopText = u"**** Aborted via STOP !!!**** "_s;
const QString AbortedViaSettingsText = u"**** Aborted via Settings !!!**** "_s;
const QString AbortedViaExitText = u"**** Aborted via Exit !!!**** "_s;
const QString ClosureNotice = u"Sending Immediate Email Alarm Notification of Kestrelink Closure"_s;
// The longest the exit waits for the closure mail.
constexpr std::chrono::seconds ClosureMailWait{30};

// The milliseconds of the dashboard's timers.
constexpr int SystemCheckInterval = 1000;
constexpr int SystemInterval = 200;
constexpr int FlashInterval = 500;
constexpr int RepeatInterval = 250;
constexpr int RunWizardDelay = 100;

// Puts the run log in place as ERROR.TXT. The start's repair notices are in it then, so the
// program folder stops keeping them; a run that ends before this, or whose run files were
// not written whole, leaves them for the next start to say.
void finishRunLogWithNotices(RunFiles& files) {
    files.subFinishRunLog();
    if (files.writeFailures().isEmpty())
        app::settleRepairNotices(platform::programFolder());
}

QString downloadAbortedText(const state::AppContext& app) {
    return u"!!!! Download Aborted: "_s + app.ExportPathWarningText + u" !!!!"_s;
}

void audit(state::AppContext& app, const QString& text) {
    app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, text);
}

} // namespace

Dashboard::Dashboard(state::AppContext& app, CommsWiring& comms, DashboardPorts ports)
    : m_app(app), m_comms(comms), m_ports(ports) {
    m_tmrSystemCheck.setInterval(SystemCheckInterval);
    m_tmrSystem.setInterval(SystemInterval);
    m_tmrFlash.setInterval(FlashInterval);
    m_tmrRepeat.setInterval(RepeatInterval);
    m_tmrRunWizard.setInterval(RunWizardDelay);
    m_tmrRunWizard.setSingleShot(true);
    RepeatSchedulerPort& scheduler = ports.scheduler;
    connect(&m_tmrSystemCheck, &QTimer::timeout, this, &Dashboard::tmrSystemCheck_Timer);
    connect(&m_tmrSystem, &QTimer::timeout, this, [this, &scheduler] {
        scheduler.tmrSystem_Timer();
        emit systemTicked();
    });
    connect(&m_tmrFlash, &QTimer::timeout, this, [&scheduler] { scheduler.tmrFlash_Timer(); });
    connect(&m_tmrRepeat, &QTimer::timeout, this, &Dashboard::tmrRepeat_Timer);
    connect(&m_tmrRunWizard, &QTimer::timeout, this, &Dashboard::tmrRunWizard_Timer);
    connect(&comms.engine(), &CommsEngine::runsReturned, this, &Dashboard::runDeferredRequests);
}

Dashboard::~Dashboard() = default;

bool Dashboard::Form_Load() {
    const QDateTime now = platform::Clock::now();
    m_app.repeat.PeriodicLastStart = now;
    m_app.repeat.ContinuousLastStart = now;
    m_app.flags.SettingsLoading = true;
    subLoadSettings();
    m_tmrSystemCheck.start();
    m_tmrSystem.start();
    subInitaliseForm();
    if (!setUpSettings()) {
        base::MsgBox(m_app.flags, SettingsSetUpFailureText + u"\r\n\r\n"_s + m_setUpFailure,
                     Style::OkOnly | Style::Critical, u"Initialising"_s);
        return false;
    }
    // The lists were built before a first run's settings file existed.
    if (m_app.FirstRunPending)
        subLoadSettings();
    if (blnCheckRegionalDateFormat(platform::strShortDateFormatInUse()))
        base::MsgBox(m_app.flags, DateFormatText, Style::OkOnly | Style::Critical,
                     u"Kestrelink date format error"_s);
    m_app.flags.SettingsLoading = false;
    return true;
}

// The schedule starts from a clean slate. The command catalogue is compiled into the
// program, so there is nothing to load that could fail.
void Dashboard::subInitaliseForm() {
    m_app.settings.RepeatProfileState.fill(0);
    m_app.ExtDbSettings.ReadProfileState.fill(0);
    m_app.openForms.subFormLoaded(u"frmComms"_s);
    m_app.flags.SettingsLoading = false;
    m_app.flags.RepeatOnHold = false;
    m_tmrFlash.stop();
    m_app.repeat.ContinuousDue = false;
    m_app.repeat.PeriodicDue = false;
    m_app.run.RunErrorFlag = false;
    m_app.run.AlarmMainsFail = false;
    m_app.alarm.AlarmMailCount = 0;
    m_app.alarm.AlarmActive = false;
}

// Folders and (on a first run) the default file, then the settings read (by the start, or
// now), written back only where they differ from the file (a file that notes no key
// fingerprint yet), and the load's fix-ups.
bool Dashboard::setUpSettings() {
    m_setUpFailure.clear();
    // The settings the start has just read are the file's: a second read would give the same.
    const bool readAtStart = std::exchange(m_app.SettingsReadAtStart, false);
    if (!settings::blnCheckDirectoryExistence(m_app, &m_setUpFailure) ||
        (!readAtStart && !settings::blnReadIniFiles(m_app, &m_setUpFailure)))
        return false;
    settings::subWriteOutChangedIniFile(m_app);
    if (!settings::blnLoadIniFiles(m_app, &m_setUpFailure))
        return false;
    if (!m_app.settings.DatabaseFolder.isEmpty())
        settings::subWriteIniAndReadBackIn(m_app);
    return true;
}

void Dashboard::startDashboardMode() {
    if (m_app.ExtDbSettings.Enabled) {
        m_ports.externalDb.loadWorker();
        m_workerLoaded = true;
    }
    m_tmrFlash.start();
    subCheckUpdates(m_app);
    emit showRequested();
    m_ports.timeZoneUpdate.subCheckTimeZoneUpdateDue();
    // Without a data folder the file would land in the root folder.
    if (!settings::strDataFolder(m_app.settings).isEmpty())
        settings::subWriteLastRunFile(m_app);
    if (m_app.FirstRunPending) {
        m_app.FirstRunPending = false;
        m_tmrRunWizard.start();
    }
}

int Dashboard::runCommandLine(const QString& commandLine) {
    const QString keyword = commandLineKeyword(commandLine);
    m_app.flags.UnattendedMode = true;
    RunFiles& files = m_comms.runFiles();
    files.setPaths();
    files.subClearRunFiles();
    files.writeStatusHeader();
    // Said on standard error and in the audit log; the program folder keeps them until the
    // run log holding them has become ERROR.TXT.
    for (const QString& notice : std::as_const(m_app.StartNotices))
        files.subWriteRunLogLine(notice);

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
    if (command == Command::DownloadWithClear && m_app.settings.ExportPathProblem) {
        const QString text = downloadAbortedText(m_app);
        audit(m_app, text);
        notCarriedOut(text);
        return;
    }
    if (command == Command::UpdateTimeZoneDefinitions) {
        if (!m_ports.timeZoneUpdate.subAutoTimeZoneUpdate())
            notCarriedOut(keyword + u": the time-zone definitions were not updated"_s);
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
    // A run shown with "/S" can be stopped in its window, and the clocks after the stop
    // are never asked.
    m_app.flags.StopRequested = false;
    showStopButton(true);
    m_comms.engine().subStartComms(command);
    if (m_app.flags.StopRequested)
        notCarriedOut(keyword + u": stopped before the run ended"_s);
    // An upload sends its file clock by clock only once the file is loaded.
    if (!m_app.run.RecordsFileMode) {
        const QString reason = legacy::commands::uploadFileLoadFailure(m_app, command);
        if (!reason.isEmpty())
            failUploadOnEveryClock(keyword, reason);
    }
}

// An upload whose file could not be loaded reached no clock: the run log names the file and
// its folder, and every enabled clock has the reason and its failure line.
void Dashboard::failUploadOnEveryClock(const QString& keyword, const QString& reason) {
    RunFiles& files = m_comms.runFiles();
    const QString text = keyword + u": "_s + reason + u", so no clock was sent anything"_s;
    files.subWriteRunLogLine(text);
    files.noteCommandFailed(text);
    legacy::link::ClockTableLink clocks(m_app);
    for (const ClockListEntry& entry : std::as_const(m_clocks)) {
        const QString name = m_app.ClockTable[size_t(entry.ClockIndex)].ClockName;
        legacy::link::writeClockResultLine(files, clocks, entry.ClockIndex, name,
                                           u"Not sent: "_s + reason);
        legacy::link::writeClockResultLine(files, clocks, entry.ClockIndex, name, u"FAILED!"_s);
    }
}

int Dashboard::reportCommandLineSetUpFailure(const QString& commandLine) {
    // The settings were not loaded, so the data folder is read from the file on its own.
    return refuseCommandLineRun(m_comms.runFiles(), settings::rawDataFolder(m_app), commandLine,
                                m_app.StartNotices +
                                    QStringList{SettingsSetUpFailureText, m_setUpFailure},
                                CommandLineExit::SettingsRefused);
}

QString Dashboard::setUpFailureText() const {
    return SettingsSetUpFailureText + u" "_s + m_setUpFailure;
}

void Dashboard::setHighlightedCommand(qsizetype row) {
    m_highlighted = row >= 0 && row < m_commands.size() ? row : -1;
    m_comms.engine().selection().CommandHighlighted = m_highlighted >= 0;
}

void Dashboard::setClockSelectorPosition(qint32 position) {
    m_comms.engine().selection().WhatClocksPosition = position;
}

void Dashboard::subLoadSettings() {
    QList<CommandListEntry> commands;
    QString failure;
    const bool commandsRead = buildCommandList(m_app, commands, failure);
    m_commands = commands;
    if (!commandsRead) {
        setHighlightedCommand(-1);
        report(u"subLoadSettings()"_s, GeneralErrorNumber, failure);
        emit listsChanged();
        return;
    }
    setHighlightedCommand(m_commands.isEmpty() ? -1 : 0);
    DashboardSelection& selection = m_comms.engine().selection();
    const bool clocksRead = buildClockList(m_app, m_clocks, selection.ClockIndexList, failure);
    selection.WhatClocksPosition = 0;
    if (!clocksRead) {
        report(u"subLoadSettings()"_s, GeneralErrorNumber, failure);
        emit listsChanged();
        return;
    }
    if (m_app.settings.RepeatEnabled)
        m_ports.scheduler.subArmWatchDog();
    m_extDbCaption = comms::extDbStatusCaption(m_app);
    m_repeatView = m_app.settings.RepeatEnabled;
    if (m_repeatView) {
        m_tmrRepeat.start();
        m_tmrFlash.start();
    } else {
        m_tmrRepeat.stop();
        m_tmrFlash.stop();
    }
    m_repeatFrames = repeatFramesOf(m_app);
    DashboardButtons buttons = m_buttons;
    buttons.SettingsExitVisible = !m_repeatView;
    setButtons(buttons);
    emit listsChanged();
}

void Dashboard::mselItemOut_psubSelCallback(const QString&, bool, qint32, const QString&,
                                            const QString&) {
    m_app.messageLog.clear();
    if (!settings::blnReadIniFiles(m_app) || !settings::blnLoadIniFiles(m_app))
        return;
    subLoadSettings();
    resumeAfterSettings();
}

void Dashboard::resumeAfterSettings() {
    m_app.flags.RepeatOnHold = false;
    m_app.flags.SettingsOpen = false;
    if (m_app.ExtDbSettings.Enabled) {
        m_ports.externalDb.loadWorker();
        m_workerLoaded = true;
    }
}

// A tick that comes while a run waits leaves the due sequence for a later tick: its starts
// would run inside the waiting command, and its clear of STOP would undo a STOP the user just
// pressed. The sequence is on the stack as a run until its last command is done.
void Dashboard::tmrRepeat_Timer() {
    CommsEngine& engine = m_comms.engine();
    if (engine.startRefused())
        return;
    const CommsEngine::RunOnStack onStack(engine);
    m_ports.scheduler.tmrRepeat_Timer();
}

// Start and the double-click from inside a waiting run are refused before they touch anything:
// neither the buttons the run disabled nor STOP.
void Dashboard::cmdStart_Click() {
    if (m_comms.engine().startRefused())
        return;
    subDisableMainButtons();
    if (!m_app.settings.RepeatEnabled && !runHighlightedCommand(false))
        return;
    subEnableMainButtons();
}

void Dashboard::lstCommand_DblClick() {
    if (m_comms.engine().startRefused())
        return;
    subDisableMainButtons();
    if (!runHighlightedCommand(true))
        return;
    subEnableMainButtons();
}

// Start stays hidden while the highlighted command runs, and comes back disabled when
// `disableStartInRepeatMode` is set and the schedule is on by then. False when the run
// unloaded the dashboard, which then shows nothing more.
bool Dashboard::runHighlightedCommand(bool disableStartInRepeatMode) {
    showStopButton(true);
    m_app.flags.StopRequested = false;
    {
        const CommsEngine::RunOnStack onStack(m_comms.engine());
        startOrRefuse(m_highlighted >= 0 ? m_commands[m_highlighted].Code : Command::Poll);
    }
    if (m_unloading)
        return false;
    DashboardButtons buttons = m_buttons;
    buttons.StartVisible = true;
    if (disableStartInRepeatMode && m_app.settings.RepeatEnabled)
        buttons.StartEnabled = false;
    setButtons(buttons);
    return true;
}

// The run returns only when it has ended; without a highlighted command the engine refuses
// it with its own box.
void Dashboard::startOrRefuse(model::CommandCode command) {
    if (m_highlighted >= 0 && command == Command::DownloadWithClear &&
        m_app.settings.ExportPathProblem) {
        refuseClockingsDownload();
        return;
    }
    m_comms.engine().subStartComms(command);
}

// Clockings leave the clocks only once they are safe: with an export folder missing, the
// download that clears them is not started at all.
void Dashboard::refuseClockingsDownload() {
    const QString text = downloadAbortedText(m_app);
    audit(m_app, text);
    state::subShowProgressInfo(m_app, text, false);
    const QStringList box = {
        u"Time clock records are unable to be downloaded because of the following:"_s,
        QString(),
        u"- "_s + m_app.ExportPathWarningText,
        QString(),
        u"To resolve the problem please check Application Export Directories and try again."_s,
        u"Note: All clocking records will remain saved in the time clock(s) until the problem "
        u"is resolved."_s,
    };
    base::MsgBox(m_app.flags, box.join(u"\r\n"_s), Style::OkOnly | Style::Exclamation,
                 u"Clockings Protection Alarm!"_s);
}

void Dashboard::butStdApp_Click(int index) {
    subDisableMainButtons();
    if (index == StopButtonIndex) {
        audit(m_app, AbortedViaStopText);
        state::subShowProgressInfo(m_app, AbortedViaStopText, false);
        m_app.run.ContinueRun = false;
        m_app.flags.StopRequested = true;
    } else if (index == ExitRequestIndex) {
        if (m_app.settings.RepeatEnabled) {
            m_tmrRepeat.stop();
            stopRun(AbortedViaExitText);
            m_app.flags.RepeatOnHold = true;
            m_app.flags.ExitUnderWay = true;
        }
        subOpenPanel(2);
        if (m_unloading)
            return;
    }
    subEnableMainButtons();
}

void Dashboard::cmdClearResponse_Click() {
    m_app.messageLog.clear();
    m_comms.engine().progress().clearLabel();
}

void Dashboard::cmdCloseSettings_Click() {
    subOpenPanel(2);
}

// Enter reaches here also while a run waits. The settings windows read the settings file
// back into the clock table that the waiting run reads, so they open once the run, stopped
// here, has returned.
void Dashboard::cmdMaintenance_Click() {
    // The program is closing: Settings would close with it. The box that says what the exit
    // waits for comes to the front instead.
    if (m_exitDeferred || m_unloading) {
        emit exitWaitRaised();
        return;
    }
    stopRun(AbortedViaSettingsText);
    m_app.flags.RepeatOnHold = true;
    m_app.flags.SettingsOpen = true;
    if (m_comms.engine().runUnderWay()) {
        m_settingsDeferred = true;
        return;
    }
    openSettings();
}

void Dashboard::openSettings() {
    if (m_app.ExtDbSettings.Enabled) {
        m_ports.externalDb.subShutdownExtDataBase();
        m_workerLoaded = false;
    }
    if (m_ports.windows.subFormStartMaintenance(newSelection()))
        return;
    // Without the hub nobody would ever call back: resume at once, so the schedule and the
    // worker are not left on hold. Nothing was edited, so the settings and the message log
    // stay as they are.
    resumeAfterSettings();
    state::subShowProgressInfo(m_app, u"The settings windows are not available in this version"_s,
                               false);
}

void Dashboard::cmdRunWizard_Click() {
    tmrRunWizard_Timer();
}

void Dashboard::tmrRunWizard_Timer() {
    m_tmrRunWizard.stop();
    m_ports.windows.subFormStartWizard(newSelection());
}

app::clsSelection& Dashboard::newSelection() {
    m_mselItemOut = std::make_unique<app::clsSelection>();
    connect(m_mselItemOut.get(), &app::clsSelection::psubSelCallback, this,
            &Dashboard::mselItemOut_psubSelCallback);
    return *m_mselItemOut;
}

void Dashboard::subDoDailyRepeatNow() {
    emit dailyRepeatPending();
    for (int slot = 0; slot < model::RepeatSlotCount; ++slot) {
        if (m_app.settings.RepeatProfileEnabled[size_t(slot)]) {
            m_app.settings.RepeatProfileState[size_t(slot)] = 1;
            break;
        }
    }
}

void Dashboard::cmdDoPeriodicRepeat_Click() {
    emit periodicRepeatPending();
    m_app.repeat.PeriodicLastStart = platform::Clock::now();
    m_app.repeat.PeriodicDue = true;
}

void Dashboard::imgHelp1_Click() {
    app::subShowHelpTopic(m_app, HelpTopic, u"frmComms"_s);
}

void Dashboard::askToExit() {
    if (base::MsgBox(m_app.flags, u"Are you sure you want to exit application?"_s,
                     Style::YesNo | Style::Question | Style::DefaultButton2,
                     u"Quit Kestrelink"_s) == platform::MsgBoxAnswer::Yes)
        butStdApp_Click(ExitRequestIndex);
}

void Dashboard::subDisableMainButtons() {
    DashboardButtons buttons = m_buttons;
    buttons.SettingsExitEnabled = false;
    buttons.DoItNowEnabled = false;
    setButtons(buttons);
}

void Dashboard::subEnableMainButtons() {
    DashboardButtons buttons = m_buttons;
    buttons.SettingsExitEnabled = true;
    buttons.DoItNowEnabled = true;
    setButtons(buttons);
}

void Dashboard::subResetStopButton() {
    DashboardButtons buttons = m_buttons;
    buttons.StopEnabled = true;
    buttons.StopVisible = false;
    buttons.DoItNowEnabled = true;
    setButtons(buttons);
}

// A periodic sequence hides STOP at its end; the next run shows it again.
void Dashboard::showStopButton(bool shown) {
    DashboardButtons buttons = m_buttons;
    buttons.StartVisible = !shown;
    if (shown) {
        buttons.StopVisible = true;
        buttons.StopEnabled = true;
    }
    setButtons(buttons);
}

void Dashboard::setFlashTimerRunning(bool running) {
    if (running && !m_unloading)
        m_tmrFlash.start();
    else
        m_tmrFlash.stop();
}

void Dashboard::subOpenPanel(int code) {
    constexpr int HelpPanel = 4;
    constexpr int ExitPanel = 2;
    if (code == HelpPanel) {
        imgHelp1_Click();
    } else if (code == ExitPanel) {
        if (m_app.settings.MaintenanceOnExit)
            app::subStartSystemMaintenance(m_app);
        unload();
    }
}

void Dashboard::unload() {
    if (m_unloading)
        return;
    // The clean-up lets events run: no repeat run may start meanwhile, and one under way
    // ends at its next step.
    m_tmrRepeat.stop();
    m_app.flags.RepeatOnHold = true;
    m_app.flags.ExitUnderWay = true;
    stopRun(AbortedViaExitText);
    // The clean-up saves the settings from the clock table and closes the serial port, both of
    // which a waiting run still uses: it waits until the run has returned, and says so now.
    if (m_comms.engine().runUnderWay()) {
        m_exitDeferred = true;
        sayExitWait();
        return;
    }
    m_unloading = true;
    subCleanUpExit();
    for (QTimer* timer :
         {&m_tmrSystemCheck, &m_tmrSystem, &m_tmrFlash, &m_tmrRepeat, &m_tmrRunWizard})
        timer->stop();
    m_app.flags.StopRequested = true;
    emit ended(0);
}

// The box says what the exit waits for as soon as it waits: the database worker's statement
// (the worker says it, and bounds it), or else the run or tool that STOP ends at its next step.
void Dashboard::sayExitWait() {
    if (m_app.ExtDbSettings.Enabled && m_workerLoaded && m_ports.externalDb.beginExitWait())
        return;
    emit exitWaitShown(u"Waiting for the work under way to stop: Kestrelink closes once it has"_s);
}

// Every step runs, whatever the one before did.
void Dashboard::subCleanUpExit() {
    // Saved, not read back: nothing reads the settings after this. Settings unchanged since
    // the start's save are not even laid out again.
    settings::subWriteOutChangedIniFile(m_app);
    // A worker that never ran (a command-line run loads none) has nothing to stop, and
    // waiting for it would keep the program from ending.
    if (m_app.ExtDbSettings.Enabled && m_workerLoaded)
        m_ports.externalDb.subKillExtDataBase();
    // The closure alarm tells that the unattended program stopped watching the clocks. A
    // command-line run is not that program: a calling program starts one every few minutes,
    // and each end would mail a false alarm.
    if (m_app.settings.RepeatEnabled && m_app.settings.EmailNotificationEnabled &&
        !m_app.flags.UnattendedMode) {
        const QString subject = u"WARNING NOTIFICATION: Kestrelink has been closed"_s;
        const QString body = u"Kestrelink has been closed at "_s +
                             QLocale::c().toString(platform::Clock::now(), u"HH:mm dd/MM/yyyy"_s) +
                             u"\r\n"_s;
        state::subShowProgressInfo(m_app, ClosureNotice, false);
        emit exitWaitShown(u"Waiting for the closure mail to %1 (at most %2 s)"_s
                               .arg(m_app.settings.EmailServerName)
                               .arg(ClosureMailWait.count()));
        // The mail's waits, registered on top of this one, end at its deadline: a server that
        // answers each step slowly holds the exit no longer than a silent one.
        const QDeadlineTimer deadline(ClosureMailWait);
        const platform::AbandonableWait bounded(
            [&deadline] { return deadline.hasExpired(); },
            u"timed out at the closure mail's limit of %1 s"_s.arg(ClosureMailWait.count()));
        m_ports.scheduler.subSendEmailNotification(subject, body);
    }
    m_comms.linkServices().closeSerialPort();
    platform::pumpEvents();
}

// A stop is never silent: while a command runs, the stop and its cause are logged and shown.
// The run ends at its next step, and a download that ends early has not told the clock to
// clear anything.
void Dashboard::stopRun(const QString& abortedText) {
    if (m_app.flags.CommsBusy && !m_app.flags.StopRequested) {
        audit(m_app, abortedText);
        state::subShowProgressInfo(m_app, abortedText, false);
    }
    m_app.flags.StopRequested = true;
}

void Dashboard::runDeferredRequests() {
    if (m_exitDeferred) {
        m_exitDeferred = false;
        m_settingsDeferred = false;
        unload();
    } else if (m_settingsDeferred) {
        m_settingsDeferred = false;
        openSettings();
    }
}

void Dashboard::tmrSystemCheck_Timer() {
    subSystemCheck(m_app, m_icons);
    emit statusIconsChanged();
}

void Dashboard::report(const QString& procedure, qint64 number, const QString& description) {
    m_app.reporter.subReportError(false, u"frmComms"_s, procedure, QString(), number, description);
}

void Dashboard::setButtons(const DashboardButtons& buttons) {
    if (buttons == m_buttons)
        return;
    m_buttons = buttons;
    emit buttonsChanged();
}

} // namespace kl::comms
