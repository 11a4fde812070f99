// What stops a run (STOP, Settings, the exit) and the exit itself: the clean-up, which waits
// for a run still on the stack to return, and the closure mail.
#include <QDeadlineTimer>
#include <QLocale>

#include "app/log_maintenance.h"
#include "base/dashboard_message_box.h"
#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "legacy/link/link_services.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"

namespace kl::comms {

namespace {

using namespace Qt::StringLiterals;
namespace Style = platform::MsgBoxStyle;

const QString AbortedViaStopText = u"**** Aborted via STOP !!!**** "_s;
const QString AbortedViaSettingsText = u"**** Aborted via Settings !!!**** "_s;
const QString AbortedViaExitText = u"**** Aborted via Exit !!!**** "_s;
const QString ClosureNotice = u"Sending Immediate Email Alarm Notification of Kestrelink Closure"_s;
// The longest the exit waits for the closure mail.
constexpr std::chrono::seconds ClosureMailWait{30};

} // namespace

void Dashboard::butStdApp_Click(int index) {
    subDisableMainButtons();
    if (index == StopButtonIndex) {
        audit(AbortedViaStopText);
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
        if (m_unloading || m_exitDeferred)
            return;
    }
    subEnableMainButtons();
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

void Dashboard::askToExit() {
    if (base::MsgBox(m_app.flags, u"Are you sure you want to exit application?"_s,
                     Style::YesNo | Style::Question | Style::DefaultButton2,
                     u"Quit Kestrelink"_s) == platform::MsgBoxAnswer::Yes)
        butStdApp_Click(ExitRequestIndex);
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
    // While the program closes, nothing in the window looks ready for a click.
    setButtons({.SettingsExitVisible = m_buttons.SettingsExitVisible,
                .SettingsExitEnabled = false,
                .DoItNowEnabled = false,
                .StartVisible = m_buttons.StartVisible,
                .StartEnabled = false,
                .StopVisible = m_buttons.StopVisible,
                .StopEnabled = false});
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
        audit(abortedText);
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

} // namespace kl::comms
