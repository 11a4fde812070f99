#include "windows/main_window.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "comms/dashboard.h"
#include "platform/event_pump.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/repeat_schedule.h"
#include "settings/running_version.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "windows/frmInvisible.h"
#include "windows/twips.h"

namespace kl::windows {

namespace {

using namespace Qt::StringLiterals;

constexpr double DefaultWidth = 12000;
constexpr double DefaultHeight = 8000;

// The scrolling page that `window` is shown on, when it is one the main window hosts.
QScrollArea* pageOf(QObject* window) {
    auto* widget = qobject_cast<QWidget*>(window);
    QWidget* viewport = widget ? widget->parentWidget() : nullptr;
    auto* page = qobject_cast<QScrollArea*>(viewport ? viewport->parentWidget() : nullptr);
    return page && page->widget() == widget ? page : nullptr;
}

} // namespace

MainWindow::MainWindow(state::AppContext& app) : m_app(app) {
    setObjectName(u"frmApp"_s);
    setWindowTitle(u"Kestrelink VQ v"_s + settings::strRunningVersion() + u' ' + EditionSuffix);
    auto* central = new QWidget(this);
    m_content = new QVBoxLayout(central);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    m_content->addWidget(buildHeaderStrip(buildHeader()));
    setCentralWidget(central);
    buildFooter();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { scrollFocusIntoView(now); });

    connect(&app.openForms, &base::OpenFormRegister::labelShown, this, &MainWindow::showFormName);
    connect(&app.openForms, &base::OpenFormRegister::labelHidden, this, &MainWindow::hideFormName);
    connect(&app.lamps, &base::StatusLamps::changed, this, &MainWindow::showLamps);
    connect(&app.settingsEvents, &base::SettingsEvents::emailNotificationOff, m_picMailDisabled,
            &QLabel::hide);
}

void MainWindow::buildFooter() {
    QStatusBar* footer = statusBar();
    footer->setObjectName(u"FooterBar"_s);
    footer->setSizeGripEnabled(false);
    const auto panel = [footer](int number, const QString& text, const QString& tooltip,
                                int stretch) {
        auto* label = new QLabel(text, footer);
        label->setObjectName(u"FooterBarPanel%1"_s.arg(number));
        label->setToolTip(tooltip);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        footer->addPermanentWidget(label, stretch);
        return label;
    };
    panel(1, u"F1 Help"_s, u"Press F1 for help"_s, 0);
    m_settingsKey = panel(2, u"Ctrl+M (Maintenance) "_s, QString(), 0);
    m_quitKey = panel(3, u"Ctrl+Q (Quit)"_s, QString(), 0);
    m_footerTime = panel(4, u"Pending"_s, u"System datetime"_s, 1);
    showDashboardKeys(false);
}

// The dashboard's keys work while it is shown, not in the windows shown in its place. A
// command-line run shown with "/S" asks no one whether to quit, so Ctrl+Q does nothing there.
void MainWindow::showDashboardKeys(bool shown) {
    m_settingsKey->setVisible(shown);
    m_quitKey->setVisible(shown && !m_app.flags.UnattendedMode);
}

void MainWindow::attachDashboard(comms::Dashboard& dashboard, QWidget* view) {
    m_dashboard = &dashboard;
    m_dashboardView = view;
    m_content->addWidget(view, 1);
    view->installEventFilter(this);
    showDashboardKeys(!view->isHidden());
    connect(&dashboard, &comms::Dashboard::showRequested, this,
            [this] { showDashboardKeys(!m_dashboardView->isHidden()); });
    connect(&dashboard, &comms::Dashboard::statusIconsChanged, this, &MainWindow::showStatusIcons);
    connect(&dashboard, &comms::Dashboard::listsChanged, this, &MainWindow::showRepeatMode);
    connect(&dashboard, &comms::Dashboard::exitWaitShown, this, &MainWindow::showExitWait);
    connect(&dashboard, &comms::Dashboard::exitWaitRaised, this, [this] {
        if (m_exitWait)
            m_exitWait->raise();
    });
    showStatusIcons();
    showRepeatMode();
}

void MainWindow::showExitWait(const QString& text) {
    if (!m_exitWait) {
        m_exitWait = new QMessageBox(QMessageBox::Information, u"Kestrelink"_s, QString(),
                                     QMessageBox::NoButton, this);
        m_exitWait->setObjectName(u"exitWaitBox"_s);
        m_exitWait->setWindowModality(Qt::NonModal);
        // The box only tells: without this a message box adds an OK of its own, and a press
        // of it would leave the closing program looking as if nothing were under way.
        m_exitWait->setStandardButtons(QMessageBox::NoButton);
    }
    m_exitWait->setText(text);
    m_exitWait->show();
    m_exitWait->raise();
    // Drawn before the wait it tells of begins.
    platform::pumpEvents();
}

void MainWindow::attachAlarm(scheduler::AlarmNotification& alarm) {
    connect(&alarm, &scheduler::AlarmNotification::mailSendingShown, m_picMailSend,
            &QWidget::setVisible);
    connect(&alarm, &scheduler::AlarmNotification::mailsDisabledShown, m_picMailDisabled,
            &QWidget::setVisible);
    connect(&alarm, &scheduler::AlarmNotification::acknowledgeShown, m_cmdARAEmail,
            &QWidget::setVisible);
    connect(m_cmdARAEmail, &QPushButton::clicked, &alarm,
            &scheduler::AlarmNotification::subEmailNotifyReset);
}

void MainWindow::attachRepeatSchedule(const scheduler::RepeatSchedule& schedule) {
    connect(&schedule, &scheduler::RepeatSchedule::viewChanged, this, [this, &schedule] {
        const scheduler::RepeatScheduleView& view = schedule.view();
        m_footerTime->setText(view.statusBarTime);
        m_lblRepeatEnabled->setText(view.repeatLabelCaption);
        m_lblRepeatEnabled->adjustSize();
        m_lblRepeatEnabled->setVisible(m_dashboard && m_dashboard->repeatView() &&
                                       view.repeatLabelVisible);
        showAlarmMailStatus(view.alarmIconVisible, view.alarmMailFault);
    });
}

// A window laid out for a larger screen keeps every control within reach: its page scrolls,
// and the main window never grows past the screen for it. The page follows the window's own
// showing and hiding, which its opener and the way back do, and goes with it.
void MainWindow::addChildWindow(QWidget* window) {
    const bool keptHidden =
        window->isHidden() && window->testAttribute(Qt::WA_WState_ExplicitShowHide);
    auto* page = new QScrollArea;
    page->setObjectName(window->objectName() + u"Page"_s);
    page->setFrameShape(QFrame::NoFrame);
    page->setFocusPolicy(Qt::NoFocus);
    page->setWidgetResizable(true);
    page->setWidget(window);
    connect(window, &QObject::destroyed, page, &QObject::deleteLater);
    m_content->addWidget(page, 1);
    window->installEventFilter(this);
    if (keptHidden)
        window->hide();
    else
        page->show();
}

QScrollArea* MainWindow::buildHeaderStrip(QWidget* header) {
    m_headerStrip = new QScrollArea;
    m_headerStrip->setObjectName(u"picTopNavStrip"_s);
    m_headerStrip->setFrameShape(QFrame::NoFrame);
    m_headerStrip->setFocusPolicy(Qt::NoFocus);
    m_headerStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_headerStrip->setWidgetResizable(true);
    m_headerStrip->setWidget(header);
    m_headerStrip->installEventFilter(this);
    fitHeaderStrip();
    return m_headerStrip;
}

// The strip asks for the header's whole width, as far as the screen has room for the window
// where it stands, and scrolls the rest; it is as high as the header and, while it scrolls, its
// scroll bar.
void MainWindow::fitHeaderStrip() {
    const int headerWidth = m_picTopNav->minimumWidth();
    m_headerStrip->setMinimumWidth(std::clamp(roomToTheRight(), 0, headerWidth));
    const int scrollBar = m_headerStrip->width() < headerWidth
                              ? m_headerStrip->horizontalScrollBar()->sizeHint().height()
                              : 0;
    m_headerStrip->setFixedHeight(m_picTopNav->minimumHeight() + scrollBar);
}

// A control that takes the keyboard's focus is scrolled into view on every page that holds it:
// Tab, a window's own focus or the way back from the header may give it one scrolled away. A
// click's focus is left where it was clicked: scrolling under the pointer would carry the
// control away before the button is let go.
void MainWindow::scrollFocusIntoView(QWidget* focus) {
    if (!focus || focus->window() != this || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    for (QWidget* up = focus->parentWidget(); up && up != this; up = up->parentWidget()) {
        if (auto* page = qobject_cast<QScrollArea*>(up))
            page->ensureWidgetVisible(focus);
    }
}

void MainWindow::MDIForm_Load() {
    model::SettingsRecord& s = m_app.settings;
    if (s.AppWidth == 0)
        s.AppWidth = DefaultWidth;
    if (s.AppHeight == 0)
        s.AppHeight = DefaultHeight;
    // The dashboard needs its room: a stored size smaller than that grows to it; one larger
    // than the screen (stored on a larger one) shrinks to the screen.
    const QRect available = screen()->availableGeometry();
    resize(QSize(pixelsFromTwips(s.AppWidth), pixelsFromTwips(s.AppHeight))
               .expandedTo(minimumSizeHint())
               .boundedTo(available.size() - frameExtent()));
    const QSize outer = frameGeometry().size();
    move(available.left() + std::max(0, (available.width() - outer.width()) / 2),
         available.top() + std::max(0, (available.height() - outer.height()) / 2));
}

QSize MainWindow::frameExtent() const {
    return frameGeometry().size() - size();
}

int MainWindow::roomToTheRight() const {
    const QRect available = screen()->availableGeometry();
    return available.right() + 1 - std::max(frameGeometry().left(), available.left()) -
           frameExtent().width();
}

void MainWindow::keepOnScreen() {
    const QRect available = screen()->availableGeometry();
    // The header's strip asks for no more than the room its frame leaves, now that it is known.
    fitHeaderStrip();
    layout()->activate();
    resize(size().boundedTo(available.size() - frameExtent()));
    const QRect outer = frameGeometry();
    move(std::clamp(outer.left(), available.left(),
                    std::max(available.left(), available.right() + 1 - outer.width())),
         std::clamp(outer.top(), available.top(),
                    std::max(available.top(), available.bottom() + 1 - outer.height())));
}

// The window's frame is known once it is shown: the first show keeps the whole window on its
// screen.
void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_keptOnScreen)
        return;
    m_keptOnScreen = true;
    keepOnScreen();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (m_app.settings.AppWidth != 0) {
        m_app.settings.AppWidth = twipsFromPixels(width());
        m_app.settings.AppHeight = twipsFromPixels(height());
    }
}

// The header's own size decides where the status frame and the names go: the header is laid
// out after the window's resize event. A hosted window's page shows while the window does, and
// the dashboard's keys while the dashboard is; the names answer the keyboard.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_picTopNav && event->type() == QEvent::Resize) {
        placeStatusFrame();
        placeFormNames();
    }
    if (watched == m_headerStrip && event->type() == QEvent::Resize)
        fitHeaderStrip();
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        if (QScrollArea* page = pageOf(watched))
            page->setVisible(event->type() == QEvent::ShowToParent);
    }
    if (answerFormNameKeys(watched, event))
        return true;
    if (watched == m_dashboardView &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        showDashboardKeys(event->type() == QEvent::ShowToParent);
    return QMainWindow::eventFilter(watched, event);
}

// Closing the frame saves the settings first; then the dashboard's unload ends the program.
void MainWindow::closeEvent(QCloseEvent* event) {
    settings::blnWriteOutIniFile(m_app);
    event->accept();
    if (m_dashboard)
        m_dashboard->unload();
}

void MainWindow::bringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

} // namespace kl::windows
