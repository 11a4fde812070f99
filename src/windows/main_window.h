#pragma once

#include <QList>
#include <QMainWindow>

class QLabel;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kl::state {
struct AppContext;
}
namespace kl::comms {
class Dashboard;
}
namespace kl::scheduler {
class AlarmNotification;
class RepeatSchedule;
} // namespace kl::scheduler

namespace kl::windows {

// The program's frame window, frmApp. Its header carries the product title and version, the
// mail and repeat indicators, a column of labels naming the open windows and, at its right
// edge, the status frame with the status icons and lamps; the dashboard fills the rest, and
// the footer bar shows the keys (the dashboard's while it is shown) and the date. It keeps its
// size in AppWidth and AppHeight. On a screen too small for it, each window it shows scrolls
// both ways and the header sideways, rather than the window passing the screen's edge; a
// control that takes the keyboard's focus is scrolled into view.
class MainWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(state::AppContext& app);

    // Puts the dashboard's window `view` below the header and shows `dashboard`'s status
    // icons and repeat mode. Closing the main window then unloads the dashboard.
    void attachDashboard(comms::Dashboard& dashboard, QWidget* view);

    // Shows the mail pictures and the "Acknowledge Alarm" button as `alarm` says, and
    // acknowledges its alarm when the button is pressed.
    void attachAlarm(scheduler::AlarmNotification& alarm);
    // Shows the schedule's status-bar time, repeat banner and alarm icon as its ticks move.
    void attachRepeatSchedule(const scheduler::RepeatSchedule& schedule);

    // Shows `window` (taken over) in the dashboard's place below the header, on a page that
    // scrolls where the window needs more room than the screen leaves it; the page shows and
    // hides with the window. The opener hides the dashboard while it is there.
    void addChildWindow(QWidget* window);

    // Sizes and places the window from AppWidth and AppHeight (12000 by 8000 twips when not
    // known yet), centred on its screen and never larger than the room the screen has for it.
    void MDIForm_Load();

    // Brings the window in front of the others, for a second copy that was started.
    void bringToFront();

    // Shows `text` in a small box of its own that asks nothing, also after the window was
    // closed: what the exit waits for and the longest it will. The program's events keep
    // running meanwhile; a later text replaces it.
    void showExitWait(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Follows the version in the title and the header.
    static inline const QString EditionSuffix = QStringLiteral(" - Velda EDITION");

    // What the window's frame adds to its size, as far as it is known yet.
    QSize frameExtent() const;
    // The widest the window's inside can grow where it stands without passing its screen's
    // available area.
    int roomToTheRight() const;
    // Bounds the window to its screen's available area and moves it inside.
    void keepOnScreen();
    QWidget* buildHeader();
    QScrollArea* buildHeaderStrip(QWidget* header);
    void fitHeaderStrip();
    void scrollFocusIntoView(QWidget* focus);
    QList<QWidget*> buildAlarmGroup();
    void buildStatusFrame(QWidget* header);
    void buildFooter();
    void showFormName(qint32 labelIndex, const QString& caption);
    void hideFormName(qint32 labelIndex);
    void placeFormNames();
    QList<QList<QLabel*>> stackFormNames(int gap) const;
    QList<int> fitFormNameColumns(const QList<QList<QLabel*>>& columns, int gap);
    bool canGoBackTo(qint32 entry) const;
    void goBackTo(qint32 entry);
    void showLamps();
    void showAlarmMailStatus(bool bellVisible, const QString& fault);
    void showStatusIcons();
    void showRepeatMode();
    void placeStatusFrame();
    void showDashboardKeys(bool shown);
    bool answerFormNameKeys(QObject* watched, QEvent* event);
    void showFormNameFocus(QLabel* label, bool focused);

    state::AppContext& m_app;
    comms::Dashboard* m_dashboard = nullptr;
    QWidget* m_dashboardView = nullptr;
    QMessageBox* m_exitWait = nullptr;
    // Whether the window has been kept on its screen at its first show, its frame known.
    bool m_keptOnScreen = false;
    QVBoxLayout* m_content = nullptr;
    // The header, on a strip that scrolls it sideways where the window is narrower than it.
    QScrollArea* m_headerStrip = nullptr;
    QWidget* m_picTopNav = nullptr;
    // lblFormName: element 0 is the hidden template; element i names register entry i - 1.
    // FormLabelCount is its size less one: labels once made stay and are reused. Together
    // they are the way back: a name below the window on show is a link to its window, which
    // closes the windows above it as their own Close or Cancel does; the name of the window on
    // show, and of one that the windows above cannot be closed back to, is plain text.
    QList<QLabel*> m_lblFormName;
    QWidget* m_frameStatus = nullptr;
    QLabel* m_imgServer = nullptr;
    QLabel* m_imgClock = nullptr;
    QLabel* m_imgCloud = nullptr;
    QLabel* m_imgCloudWarning = nullptr;
    QLabel* m_imgDataBase = nullptr;
    QLabel* m_imgDBWarning = nullptr;
    QLabel* m_imgPath = nullptr;
    QLabel* m_imgPathWarning = nullptr;
    QLabel* m_imgClockSend = nullptr;
    QLabel* m_imgReceive = nullptr;
    QLabel* m_imgServerToCloud = nullptr;
    QLabel* m_imgCloudToServer = nullptr;
    QLabel* m_picMailSend = nullptr;
    QLabel* m_picMailDisabled = nullptr;
    QPushButton* m_cmdARAEmail = nullptr;
    QLabel* m_picRepeat = nullptr;
    QLabel* m_lblRepeatEnabled = nullptr;
    QLabel* m_imgNotificationManager = nullptr;
    QLabel* m_imgNotificationWarning = nullptr;
    QLabel* m_footerTime = nullptr;
    // The footer's panels of the dashboard's keys.
    QLabel* m_settingsKey = nullptr;
    QLabel* m_quitKey = nullptr;
};

} // namespace kl::windows
