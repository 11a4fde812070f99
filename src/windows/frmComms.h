#pragma once

#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace kl::state {
struct AppContext;
}
namespace kl::comms {
class CommsEngine;
class Dashboard;
} // namespace kl::comms
namespace kl::scheduler {
class RepeatSchedule;
struct RepeatScheduleView;
} // namespace kl::scheduler

namespace kl::windows {

// The dashboard window: the command list and clock selector with Start and STOP (or, in
// repeat mode, the schedule's frames), the message log, the progress line, the status of the
// external database, Settings and Exit. It only shows the dashboard's state and hands it the
// user's clicks; the dashboard (comms::Dashboard) decides everything. The window reads the
// dashboard's keys before the controls, wherever the focus is in the main window, and calls
// the dashboard operation each key stands for.
class frmComms final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmComms)

public:
    frmComms(state::AppContext& app, comms::Dashboard& dashboard, comms::CommsEngine& engine,
             QWidget* parent = nullptr);
    ~frmComms() override;

    // Shows the red frame "Pausing Application Connection" in front, while the database
    // worker stops at exit.
    void showExtDbShutdownFrame();
    // Shows the schedule's times and frame colours whenever its ticks change them.
    void attachRepeatSchedule(const scheduler::RepeatSchedule& schedule);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildCommandColumn();
    QGroupBox* buildManualCommands();
    QGroupBox* buildRepeatCommands();
    QGroupBox* buildMessageLog();
    QWidget* buildBottomRow();
    QGroupBox* buildExtDbStatus();
    void applyColours();
    void applyButtonStyles();

    void showLists();
    void showButtons();
    void showProgress();
    void refreshMessageLog();
    void showExtDbLabels();
    void showExtDbCounters();
    QGroupBox* buildExtDbShutdownFrame();
    void markPending(QGroupBox* frame, QLineEdit* text);
    void showRepeatSchedule(const scheduler::RepeatScheduleView& view);
    bool handleKey(QEvent* event);

    state::AppContext& m_app;
    comms::Dashboard& m_dashboard;
    comms::CommsEngine& m_engine;

    QLabel* m_lblHeading = nullptr;
    QLabel* m_imgHelp1 = nullptr;
    QFrame* m_frameMain = nullptr;
    QStackedWidget* m_commandViews = nullptr;
    QGroupBox* m_frameManualCommands = nullptr;
    QGroupBox* m_frameRepeatCommands = nullptr;
    QListWidget* m_lstCommand = nullptr;
    QComboBox* m_cmbWhatClocks = nullptr;
    QPushButton* m_cmdStart = nullptr;
    QPushButton* m_butStop = nullptr;
    QGroupBox* m_frameContinuous = nullptr;
    QGroupBox* m_framePeriodic = nullptr;
    QGroupBox* m_frameDaily = nullptr;
    QLineEdit* m_txtContinuousTime = nullptr;
    QLineEdit* m_txtPeriodicTime = nullptr;
    QLineEdit* m_txtDailyEventTime = nullptr;
    QPushButton* m_cmdDoPeriodicRepeat = nullptr;
    QPushButton* m_cmdDoDailyRepeat = nullptr;
    QGroupBox* m_frameProgressInfo = nullptr;
    QPlainTextEdit* m_txtCurrentProgressInfo = nullptr;
    // Brings the message log's view up to date at most every MessageLogRefreshMs.
    QTimer* m_tmrMessageLogRefresh = nullptr;
    QPushButton* m_cmdClearResponse = nullptr;
    QFrame* m_frameProgress = nullptr;
    QLabel* m_lblProgress = nullptr;
    QProgressBar* m_barProgress = nullptr;
    QGroupBox* m_frameExtDBStatus = nullptr;
    QLabel* m_lblExternalDBaseStatus = nullptr;
    QLabel* m_lblClockers = nullptr;
    QLabel* m_lblClockersTitle = nullptr;
    QLabel* m_lblClockings = nullptr;
    QLabel* m_lblPendingTitle = nullptr;
    QLabel* m_lblPendingRecords = nullptr;
    QGroupBox* m_frmExtDataBAseShutdown = nullptr;
    QPushButton* m_cmdRunWizard = nullptr;
    QPushButton* m_cmdMaintenance = nullptr;
    QPushButton* m_cmdCloseSettings = nullptr;
    // Start comes back in STOP's place when a run ends: a click meant for STOP that lands just
    // after the run ended by itself must not start the command again, so Start takes no click
    // until this expires, and says so in the message log.
    QDeadlineTimer m_startRests;
    // Set while the lists are refilled, so the refill is not taken for the user's choice.
    bool m_filling = false;
};

} // namespace kl::windows
