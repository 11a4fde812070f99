#include "windows/main_window.h"

#include <algorithm>
#include <initializer_list>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "comms/dashboard.h"
#include "platform/event_pump.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/alarm_texts.h"
#include "scheduler/repeat_schedule.h"
#include "settings/running_version.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "windows/frmInvisible.h"
#include "windows/lamp_pictures.h"
#include "windows/status_pictures.h"
#include "windows/twips.h"

namespace kl::windows {

namespace {

using namespace Qt::StringLiterals;

// The form-name labels: the template's place and height.
constexpr int FormNameLeft = 6930;
constexpr int FormNameTop = 210;
constexpr int FormNameHeight = 195;
const QColor FormNameColour(0, 0, 192);
const QString FormNameObject = u"lblFormName"_s;

constexpr int HeaderHeight = 1200;
// The title's margin above it, which the lowest caption keeps below it.
constexpr int HeaderMargin = 60;
constexpr int StatusFrameWidth = 3480;
constexpr int StatusFrameHeight = 990;
// The status frame's right edge stays this far inside the window's.
constexpr int StatusFrameMargin = 10;
constexpr double DefaultWidth = 12000;
constexpr double DefaultHeight = 8000;

const QString PathWarningTooltip = u"Export path is not valid!"_s;
const QString EditionSuffix = u" - Velda EDITION"_s;

QLabel* makeImage(QWidget* parent, const QString& name, const QPixmap& picture, int leftTwips,
                  int topTwips) {
    auto* image = new QLabel(parent);
    image->setObjectName(name);
    image->setPixmap(picture);
    image->move(pixelsFromTwips(leftTwips), pixelsFromTwips(topTwips));
    image->resize(picture.size());
    return image;
}

QLabel* makeText(QWidget* parent, const QString& name, const QString& text, int leftTwips,
                 int topTwips) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(pixelsFromTwips(leftTwips), pixelsFromTwips(topTwips));
    label->adjustSize();
    return label;
}

// The header as laid out, or lower where the fonts of its captions reach further down.
int headerHeight(std::initializer_list<const QWidget*> captions) {
    int bottom = 0;
    for (const QWidget* caption : captions)
        bottom = std::max(bottom, caption->y() + caption->sizeHint().height());
    return std::max(pixelsFromTwips(HeaderHeight), bottom + pixelsFromTwips(HeaderMargin));
}

} // namespace

MainWindow::MainWindow(state::AppContext& app) : m_app(app) {
    setObjectName(u"frmApp"_s);
    setWindowTitle(u"Kestrelink VQ v"_s + settings::strRunningVersion() + u' ' + EditionSuffix);
    auto* central = new QWidget(this);
    m_content = new QVBoxLayout(central);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    m_content->addWidget(buildHeader());
    setCentralWidget(central);
    buildFooter();

    connect(&app.openForms, &base::OpenFormRegister::labelShown, this, &MainWindow::showFormName);
    connect(&app.openForms, &base::OpenFormRegister::labelHidden, this, &MainWindow::hideFormName);
    connect(&app.lamps, &base::StatusLamps::changed, this, &MainWindow::showLamps);
    connect(&app.settingsEvents, &base::SettingsEvents::emailNotificationOff, m_picMailDisabled,
            &QLabel::hide);
}

QWidget* MainWindow::buildHeader() {
    m_picTopNav = new QWidget(this);
    m_picTopNav->setObjectName(u"picTopNav"_s);
    const frmInvisible& style = frmInvisible::get();
    QPalette palette = m_picTopNav->palette();
    palette.setColor(QPalette::Window, style.lblFormContenceColour.back);
    m_picTopNav->setPalette(palette);
    m_picTopNav->setAutoFillBackground(true);

    QLabel* title = makeText(m_picTopNav, u"Label3"_s, u"Kestrelink"_s, 120, HeaderMargin);
    QFont titleFont(u"Verdana"_s);
    titleFont.setPointSizeF(15.75);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->adjustSize();
    QLabel* version =
        makeText(m_picTopNav, u"lblVersion"_s,
                 u"Version "_s + settings::strRunningVersion() + u' ' + EditionSuffix, 120, 600);

    m_picRepeat = makeImage(m_picTopNav, u"picRepeat"_s, repeatPicture(), 3000, 120);
    m_lblRepeatEnabled =
        makeText(m_picTopNav, u"lblRepeatEnabled"_s, u"Repeat Enabled"_s, 3000, 660);
    m_picRepeat->hide();
    m_lblRepeatEnabled->hide();
    for (const auto& [name, picture] :
         {std::pair{u"picMailSend"_s, mailSendPicture()}, std::pair{u"picMail"_s, mailPicture()},
          std::pair{u"picMailDisabled"_s, mailDisabledPicture()}}) {
        QLabel* mail = makeImage(m_picTopNav, name, picture, 4500, 120);
        mail->hide();
        if (name == u"picMailSend"_s)
            m_picMailSend = mail;
        if (name == u"picMailDisabled"_s)
            m_picMailDisabled = mail;
    }
    m_imgNotificationManager =
        makeImage(m_picTopNav, u"imgNotificationManager"_s, notificationPicture(), 5160, 120);
    m_imgNotificationManager->setToolTip(u"Event Notification Settings (Email/SNMP/SMS)"_s);
    m_imgNotificationManager->hide();
    m_cmdARAEmail = new QPushButton(scheduler::AcknowledgeAlarmCaption, m_picTopNav);
    m_cmdARAEmail->setObjectName(u"cmdARAEmail"_s);
    m_cmdARAEmail->move(pixelsFromTwips(4500), pixelsFromTwips(660));
    m_cmdARAEmail->hide();
    m_picTopNav->setMinimumHeight(
        headerHeight({title, version, m_lblRepeatEnabled, m_cmdARAEmail}));

    auto* label = new QLabel(m_picTopNav);
    label->setObjectName(FormNameObject);
    label->setProperty("Index", 0);
    label->setGeometry(pixelsFromTwips(FormNameLeft), pixelsFromTwips(FormNameTop),
                       pixelsFromTwips(15), pixelsFromTwips(FormNameHeight));
    QPalette namePalette = label->palette();
    namePalette.setColor(QPalette::WindowText, FormNameColour);
    label->setPalette(namePalette);
    label->hide();
    m_lblFormName.append(label);

    buildStatusFrame(m_picTopNav);
    m_picTopNav->installEventFilter(this);
    return m_picTopNav;
}

// From left to right: the export path icon with its warning, the cloud (or database) with
// its warning, the program server and the time clocks, each pair joined by the two arrows
// of its directions.
void MainWindow::buildStatusFrame(QWidget* header) {
    const frmInvisible& style = frmInvisible::get();
    m_frameStatus = new QWidget(header);
    m_frameStatus->setObjectName(u"frameStatus"_s);
    m_frameStatus->resize(pixelsFromTwips(StatusFrameWidth), pixelsFromTwips(StatusFrameHeight));
    QPalette palette = m_frameStatus->palette();
    palette.setColor(QPalette::Window, style.lblHeaderColor.back);
    m_frameStatus->setPalette(palette);
    m_frameStatus->setAutoFillBackground(true);

    m_imgPath = makeImage(m_frameStatus, u"imgPath"_s, exportFolderPicture(), 60, 330);
    m_imgPathWarning = makeImage(m_frameStatus, u"imgPathWarning"_s, warningPicture(), 300, 180);
    m_imgCloud = makeImage(m_frameStatus, u"imgCloud"_s, style.imgCloudInactive, 660, 135);
    m_imgDataBase = makeImage(m_frameStatus, u"imgDataBase"_s, databasePicture(), 780, 255);
    m_imgCloudWarning = makeImage(m_frameStatus, u"imgCloudWarning"_s, warningPicture(), 660, 60);
    m_imgDBWarning = makeImage(m_frameStatus, u"imgDBWarning"_s, warningPicture(), 660, 60);
    m_imgServerToCloud =
        makeImage(m_frameStatus, u"imgServerToCloud"_s, arrowPicture(true), 1380, 180);
    m_imgCloudToServer =
        makeImage(m_frameStatus, u"imgCloudToServer"_s, arrowPicture(false), 1380, 540);
    m_imgServer = makeImage(m_frameStatus, u"imgServer"_s, style.imgServerInActive, 1650, 135);
    m_imgClockSend = makeImage(m_frameStatus, u"imgClockSend"_s, arrowPicture(false), 2370, 180);
    m_imgReceive = makeImage(m_frameStatus, u"imgReceive"_s, arrowPicture(true), 2370, 540);
    m_imgClock = makeImage(m_frameStatus, u"imgClock"_s, style.imgClockInactive, 2640, 135);

    m_imgCloud->setToolTip(u"Cloud Platform"_s);
    m_imgCloudWarning->setToolTip(u"Cloud connection has a problem!"_s);
    m_imgDataBase->setToolTip(u"Database Connectivity Enabled"_s);
    m_imgDBWarning->setToolTip(u"Database connection has a problem!"_s);
    m_imgPath->setToolTip(PathWarningTooltip);
    m_imgPathWarning->setToolTip(PathWarningTooltip);
    m_imgServer->setToolTip(u"Kestrelink Server"_s);
    m_imgClock->setToolTip(u"Time Clock Terminals"_s);
    for (QLabel* icon :
         {m_imgCloudWarning, m_imgDataBase, m_imgDBWarning, m_imgPath, m_imgPathWarning})
        icon->hide();
    showLamps();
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
        m_imgNotificationManager->setVisible(view.alarmIconVisible);
    });
}

void MainWindow::addChildWindow(QWidget* window) {
    m_content->addWidget(window, 1);
}

void MainWindow::MDIForm_Load() {
    model::SettingsRecord& s = m_app.settings;
    if (s.AppWidth == 0)
        s.AppWidth = DefaultWidth;
    if (s.AppHeight == 0)
        s.AppHeight = DefaultHeight;
    // The dashboard needs its room: a stored size smaller than that grows to it.
    const QSize size = QSize(pixelsFromTwips(s.AppWidth), pixelsFromTwips(s.AppHeight))
                           .expandedTo(minimumSizeHint());
    resize(size);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 0, 0);
    const int left = size.width() > available.width()
                         ? 0
                         : available.left() + (available.width() - size.width()) / 2;
    const int top = size.height() > available.height()
                        ? 0
                        : available.top() + (available.height() - size.height()) / 2;
    move(left, top);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (m_app.settings.AppWidth != 0) {
        m_app.settings.AppWidth = twipsFromPixels(width());
        m_app.settings.AppHeight = twipsFromPixels(height());
    }
}

void MainWindow::placeStatusFrame() {
    m_frameStatus->move(
        m_picTopNav->width() - m_frameStatus->width() - pixelsFromTwips(StatusFrameMargin), 0);
}

// The header's own size decides where the status frame goes: the header is laid out after
// the window's resize event. The dashboard's keys are shown while the dashboard is.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_picTopNav && event->type() == QEvent::Resize)
        placeStatusFrame();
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

void MainWindow::showLamps() {
    const frmInvisible& style = frmInvisible::get();
    const base::StatusLamps& lamps = m_app.lamps;
    m_imgServer->setPixmap(lamps.serverLit() ? style.imgServerActive : style.imgServerInActive);
    m_imgClock->setPixmap(lamps.clockLit() ? style.imgClockActive : style.imgClockInactive);
    m_imgCloud->setPixmap(lamps.cloudLit() ? style.imgCloudActive : style.imgCloudInactive);
    m_imgClockSend->setVisible(lamps.clockSendShown());
    m_imgReceive->setVisible(lamps.receiveShown());
    m_imgServerToCloud->setVisible(lamps.serverToCloudShown());
    m_imgCloudToServer->setVisible(lamps.cloudToServerShown());
}

void MainWindow::showStatusIcons() {
    const comms::StatusIcons& icons = m_dashboard->statusIcons();
    m_imgCloud->setVisible(icons.Cloud);
    m_imgCloudWarning->setVisible(icons.CloudWarning);
    m_imgDataBase->setVisible(icons.DataBase);
    m_imgDBWarning->setVisible(icons.DBWarning);
    m_imgPath->setVisible(icons.Path);
    m_imgPathWarning->setVisible(icons.PathWarning);
    if (!m_app.ExportPathWarningText.isEmpty())
        m_imgPathWarning->setToolTip(m_app.ExportPathWarningText);
}

void MainWindow::showRepeatMode() {
    m_picRepeat->setVisible(m_dashboard->repeatView());
    m_lblRepeatEnabled->setVisible(m_dashboard->repeatView());
}

void MainWindow::showFormName(qint32 labelIndex, const QString& caption) {
    const QLabel* formTemplate = m_lblFormName.front();
    while (m_lblFormName.size() <= labelIndex) {
        auto* label = new QLabel(m_picTopNav);
        label->setObjectName(FormNameObject);
        label->setProperty("Index", qint32(m_lblFormName.size()));
        label->setFont(formTemplate->font());
        label->setPalette(formTemplate->palette());
        m_lblFormName.append(label);
    }
    QLabel* label = m_lblFormName[labelIndex];
    label->setText(caption);
    label->setToolTip(caption);
    label->show();
    placeFormNames();
}

void MainWindow::hideFormName(qint32 labelIndex) {
    if (labelIndex < m_lblFormName.size())
        m_lblFormName[labelIndex]->hide();
    placeFormNames();
}

// The names stand in a column from the template's place down, each as high as its text
// needs (never lower than the template); a name that would pass the header's bottom starts
// a new column to the right, so the header keeps its height and the window below never moves.
void MainWindow::placeFormNames() {
    const QLabel* formTemplate = m_lblFormName.front();
    const int gap = formTemplate->fontMetrics().height() / 3;
    const int top = formTemplate->y();
    int left = formTemplate->x();
    int y = top;
    int columnWidth = 0;
    for (QLabel* label : m_lblFormName.mid(1)) {
        if (label->isHidden())
            continue;
        label->resize(label->sizeHint().expandedTo({0, formTemplate->height()}));
        if (y > top && y + label->height() > m_picTopNav->height()) {
            left += columnWidth + gap;
            y = top;
            columnWidth = 0;
        }
        label->move(left, y);
        y += label->height() + gap;
        columnWidth = std::max(columnWidth, label->width());
    }
}

void MainWindow::bringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

} // namespace kl::windows
