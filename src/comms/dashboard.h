#pragma once

#include <memory>

#include <QList>
#include <QObject>
#include <QTimer>

#include "comms/dashboard_lists.h"
#include "comms/dashboard_neighbours.h"
#include "comms/status_indicators.h"

namespace kl::state {
struct AppContext;
} // namespace kl::state
namespace kl::app {
class clsSelection;
} // namespace kl::app
namespace kl::platform {
class StopSignals;
} // namespace kl::platform

namespace kl::comms {

class CommsWiring;

// The dashboard's buttons as the runs, the schedule and the mode leave them.
struct DashboardButtons {
    // Settings and Exit: shown in manual mode, hidden in repeat mode.
    bool SettingsExitVisible = true;
    // Settings, Exit and both "Just do it now!" buttons: disabled while a run goes on.
    bool SettingsExitEnabled = true;
    bool DoItNowEnabled = true;
    bool StartVisible = true;
    bool StartEnabled = true;
    bool StopVisible = true;
    bool StopEnabled = true;

    bool operator==(const DashboardButtons&) const = default;
};

// The dashboard frmComms without its widgets: what its load, its buttons, its timers and the
// exit do, on top of the comms engine. The window (frmComms in the window
// layer) shows its state and hands it the user's clicks; the main window shows its status
// icons. Command-line mode runs here too, with or without a window.
class Dashboard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Dashboard)

public:
    // The help topic of the dashboard.
    static constexpr int HelpTopic = 1600;
    static constexpr int StopButtonIndex = 11;
    static constexpr int ExitRequestIndex = 2;

    Dashboard(state::AppContext& app, CommsWiring& comms, DashboardPorts ports);
    ~Dashboard() override;

    // Loads the dashboard: lays out its lists, resets the schedule's flags, creates the
    // program folders and (on a first run) the default settings file, then reads, writes and
    // reads the settings again, and checks the short-date format. False when the settings
    // could not be set up: the program must end at once, without the exit clean-up (a box
    // "Initialising" says so, naming the file, line and key at fault, unless unattended).
    bool Form_Load();

    // Dashboard mode after the load: the worker window, the flash timer, a waiting update,
    // the dashboard shown, the time-zone update, AAA_LastRun.TXT and, on a first run, the
    // setup wizard 100 ms later.
    void startDashboardMode();

    // Command-line mode: runs the command named by the first word of `commandLine` on every
    // enabled clock, writes CMD_STATUS.TXT and ERROR.TXT in the data folder and unloads the
    // dashboard. Returns the exit code (CommandLineExit). The usage switches never reach it:
    // the program answers them before it claims the program folder. A signal that
    // `stopSignals` caught, before the run or during it, stops the run as STOP does.
    int runCommandLine(const QString& commandLine,
                       const platform::StopSignals* stopSignals = nullptr);

    // The settings could not be set up in command-line mode: standard error and fresh run
    // files in the data folder that KVDClock.ini names (else the program folder) say why,
    // so the calling program is not left without an answer. Returns the exit code.
    int reportCommandLineSetUpFailure(const QString& commandLine);
    // Why the settings could not be set up, after a Form_Load that failed.
    QString setUpFailureText() const;

    // What the window shows.
    const QList<CommandListEntry>& commandEntries() const { return m_commands; }
    const QList<ClockListEntry>& clockEntries() const { return m_clocks; }
    bool repeatView() const { return m_repeatView; }
    const RepeatFrames& repeatFrames() const { return m_repeatFrames; }
    const QString& extDbStatusCaption() const { return m_extDbCaption; }
    const DashboardButtons& buttons() const { return m_buttons; }
    const StatusIcons& statusIcons() const { return m_icons; }
    qsizetype highlightedCommand() const { return m_highlighted; }
    bool unloaded() const { return m_unloading; }

    // The user moved the command list's highlight (-1: none) or the clock selector.
    void setHighlightedCommand(qsizetype row);
    void setClockSelectorPosition(qint32 position);

    // The window's events.
    void cmdStart_Click();
    void lstCommand_DblClick();
    void butStdApp_Click(int index);
    void cmdClearResponse_Click();
    void cmdCloseSettings_Click();
    void cmdMaintenance_Click();
    void cmdRunWizard_Click();
    void cmdDoPeriodicRepeat_Click();
    void subDoDailyRepeatNow();
    void imgHelp1_Click();
    // Asks whether to exit the program, and exits as the Exit button does on "Yes".
    void askToExit();

    void subDisableMainButtons();
    void subEnableMainButtons();
    void subResetStopButton();
    // A run is under way: Start, which lies over STOP, is hidden so STOP can be pressed; `shown`
    // false brings Start back over it.
    void showStopButton(bool shown);
    // The periodic and daily runs hold the 500 ms flash timer off while they last.
    void setFlashTimerRunning(bool running);

    // Rebuilds the command list, the clock selector and the view from the settings.
    void subLoadSettings();
    // The settings hub or the wizard has closed: reloads the settings and the lists and
    // resumes the schedule and the worker.
    void mselItemOut_psubSelCallback(const QString& strCallerControlId, bool blnItemSelected,
                                     qint32 lngSelId, const QString& strDisplayValue,
                                     const QString& strSelInfo);

    // The exit panel (code 2): the log maintenance when MaintenanceOnExit is set, then the
    // unload. Code 4 opens the help.
    void subOpenPanel(int code);
    // Unloads the dashboard: the clean-up, then the end of the program with exit code 0
    // (ended()). Nothing is killed: the program returns from its event loop. A run still
    // going is stopped at its next step, and the clean-up waits until it has returned.
    void unload();

signals:
    void listsChanged();
    void buttonsChanged();
    void statusIconsChanged();
    // The 200 ms system tick has run: the window shows the worker's counters.
    void systemTicked();
    void dailyRepeatPending();
    void periodicRepeatPending();
    // The window asks to be shown (dashboard mode, or "/S" on the command line).
    void showRequested();
    // The dashboard has unloaded: the program ends with `exitCode`.
    void ended(int exitCode);
    // The exit waits for something (the closure mail): `text` says for what and for how long
    // at most, for the person who closed the window.
    void exitWaitShown(const QString& text);
    // Something was asked of the window while the exit waits: the box is brought to the front.
    void exitWaitRaised();

private:
    void subInitaliseForm();
    void openSettings();
    void runDeferredRequests();
    void tmrRepeat_Timer();
    bool setUpSettings();
    void resumeAfterSettings();
    void stopRun(const QString& abortedText);
    void stopOnSignal(const QString& signalName);
    void runClockCommand(const QString& keyword, model::CommandCode command);
    void highlightRunCommand(model::CommandCode command);
    void failUploadOnEveryClock(const QString& keyword, const QString& reason);
    bool runHighlightedCommand(bool disableStartInRepeatMode);
    void startOrRefuse(model::CommandCode command);
    void refuseClockingsDownload();
    void subCleanUpExit();
    void sayExitWait();
    void tmrSystemCheck_Timer();
    void tmrRunWizard_Timer();
    app::clsSelection& newSelection();
    void report(const QString& procedure, qint64 number, const QString& description);
    // Writes `text` to the audit log.
    void audit(const QString& text);
    // The line that says a download that clears was not started, and why.
    QString downloadAbortedText() const;
    void setButtons(const DashboardButtons& buttons);

    state::AppContext& m_app;
    CommsWiring& m_comms;
    DashboardPorts m_ports;
    QList<CommandListEntry> m_commands;
    QList<ClockListEntry> m_clocks;
    qsizetype m_highlighted = -1;
    bool m_repeatView = false;
    RepeatFrames m_repeatFrames;
    QString m_extDbCaption;
    DashboardButtons m_buttons;
    StatusIcons m_icons;
    std::unique_ptr<app::clsSelection> m_mselItemOut;
    bool m_workerLoaded = false;
    bool m_unloading = false;
    // Asked while a run was on the stack; done once it has returned.
    bool m_settingsDeferred = false;
    bool m_exitDeferred = false;
    QString m_setUpFailure;
    // Why the settings set up at the load were not saved, empty when they were.
    QString m_settingsSaveFailure;
    // The signal that stopped the command-line run, empty when none did.
    QString m_stopSignal;

    QTimer m_tmrSystemCheck;
    QTimer m_tmrSystem;
    QTimer m_tmrFlash;
    QTimer m_tmrRepeat;
    QTimer m_tmrRunWizard;
};

} // namespace kl::comms
