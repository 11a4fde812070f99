// The dashboard's load, its settings (set up, edited in the settings windows, read back) and
// the lists and timers built from them. The runs it starts, the command line and the exit
// have files of their own (dashboard_runs.cpp, dashboard_command_line.cpp, dashboard_exit.cpp).
#include "comms/dashboard.h"

#include <utility>

#include "app/clsSelection.h"
#include "app/help_topics.h"
#include "base/dashboard_message_box.h"
#include "comms/command_line_exit.h"
#include "comms/comms_wiring.h"
#include "comms/updater.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/regional_settings.h"
#include "settings/data_paths.h"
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

// The milliseconds of the dashboard's timers.
constexpr int SystemCheckInterval = 1000;
constexpr int SystemInterval = 200;
constexpr int FlashInterval = 500;
constexpr int RepeatInterval = 250;
constexpr int RunWizardDelay = 100;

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
    m_app.openForms.subFormLoaded(u"frmComms"_s, u"Dashboard"_s);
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
    m_settingsSaveFailure.clear();
    // The settings the start has just read are the file's: a second read would give the same.
    const bool readAtStart = std::exchange(m_app.SettingsReadAtStart, false);
    if (!settings::blnCheckDirectoryExistence(m_app, &m_setUpFailure) ||
        (!readAtStart && !settings::blnReadIniFiles(m_app, &m_setUpFailure)))
        return false;
    // The settings read stay in use: a file not saved (a full disk) is only said.
    settings::subWriteOutChangedIniFile(m_app, &m_settingsSaveFailure);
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

void Dashboard::cmdClearResponse_Click() {
    m_app.messageLog.clear();
    m_comms.engine().progress().clearLabel();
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

void Dashboard::imgHelp1_Click() {
    app::subShowHelpTopic(m_app, HelpTopic, u"frmComms"_s);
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

QString Dashboard::downloadAbortedText() const {
    return u"!!!! Download Aborted: "_s + m_app.ExportPathWarningText + u" !!!!"_s;
}

void Dashboard::audit(const QString& text) {
    m_app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, text);
}

} // namespace kl::comms
