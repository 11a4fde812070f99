// The dashboard window's controls, laid out, and the user's clicks and keys handed to the
// dashboard; frmComms_state_view.cpp shows the dashboard's state in them.
#include "windows/frmComms.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "comms/comms_engine.h"
#include "comms/dashboard.h"
#include "state/app_context.h"
#include "windows/caption_fit.h"
#include "windows/colours.h"
#include "windows/frmInvisible.h"
#include "windows/twips.h"

namespace kl::windows {

namespace {

using namespace Qt::StringLiterals;

constexpr int MessageLogRefreshMs = 100;

// Shown through subShowProgressInfo, not in a box, when Start is clicked before m_startRests has
// expired.
const QString StartRestingText =
    u"Start was not run: it takes no click just after a run ends, as a click meant for STOP "
    u"lands there. Click Start again to run the command."_s;

// Sets the object name and returns the same pointer, so a control can be made, named and stored in
// one expression.
template <typename Widget> Widget* named(Widget* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// Controls of the dashboard's control arrays keep their number beside their name.
template <typename Widget> Widget* indexed(Widget* widget, const QString& name, int index) {
    // The number is kept as a dynamic property named "Index", which property("Index") reads back.
    widget->setObjectName(name);
    widget->setProperty("Index", index);
    return widget;
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    return named(new QPushButton(caption, parent), name);
}

QLineEdit* readOnlyText(const QString& name, QWidget* parent) {
    auto* text = named(new QLineEdit(parent), name);
    text->setReadOnly(true);
    return text;
}

} // namespace

frmComms::frmComms(state::AppContext& app, comms::Dashboard& dashboard, comms::CommsEngine& engine,
                   QWidget* parent)
    : QWidget(parent), m_app(app), m_dashboard(dashboard), m_engine(engine) {
    setObjectName(u"frmComms"_s);
    setWindowTitle(u"Kestrelink"_s);

    // The heading is bold and 1.5 times the default size. The help mark uses the same font, so the
    // two sit level in one row.
    m_lblHeading = named(new QLabel(u"Dashboard"_s, this), u"lblHeading"_s);
    QFont headingFont = m_lblHeading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.5);
    headingFont.setBold(true);
    m_lblHeading->setFont(headingFont);
    // Twips are 1/1440 inch, so 120 and 60 twips are one twelfth and one twenty-fourth of an inch.
    m_lblHeading->setContentsMargins(pixelsFromTwips(120), pixelsFromTwips(60), 0,
                                     pixelsFromTwips(60));
    m_imgHelp1 = named(new QLabel(u"?"_s, this), u"imgHelp1"_s);
    m_imgHelp1->setToolTip(u"Help"_s);
    m_imgHelp1->setCursor(Qt::PointingHandCursor);
    m_imgHelp1->setFont(headingFont);
    m_imgHelp1->setContentsMargins(0, 0, pixelsFromTwips(120), 0);
    // The help mark is a QLabel, which has no click signal, so eventFilter turns its mouse release
    // into the help action.
    m_imgHelp1->installEventFilter(this);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(0);
    heading->addWidget(m_lblHeading, 1);
    heading->addWidget(m_imgHelp1);

    m_frameMain = named(new QFrame(this), u"frameMain"_s);
    auto* main = new QHBoxLayout(m_frameMain);
    // The command column keeps a fixed width and the message log takes all the spare width.
    main->addWidget(buildCommandColumn());
    main->addWidget(buildMessageLog(), 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, pixelsFromTwips(60));
    layout->setSpacing(pixelsFromTwips(60));
    layout->addLayout(heading);
    layout->addWidget(m_frameMain, 1);
    layout->addWidget(buildBottomRow());

    // Colours and button styles come after every builder has run, because they read the control
    // pointers the builders set; earlier, those pointers would still be null.
    applyColours();
    applyButtonStyles();

    // A download adds a line every few milliseconds; laying the whole log out again for each
    // one stalled the window, so the view follows the log at most every 100 ms.
    m_tmrMessageLogRefresh = named(new QTimer(this), u"tmrMessageLogRefresh"_s);
    m_tmrMessageLogRefresh->setSingleShot(true);
    m_tmrMessageLogRefresh->setInterval(MessageLogRefreshMs);
    connect(m_tmrMessageLogRefresh, &QTimer::timeout, this, &frmComms::refreshMessageLog);
    // A log change starts the timer only when no refresh is already waiting. For example, fifty
    // lines within 100 ms bring a single refresh, when the timer fires.
    connect(&app.messageLog, &base::MessageLog::changed, this, [this] {
        if (!m_tmrMessageLogRefresh->isActive())
            m_tmrMessageLogRefresh->start();
    });
    // The log may already hold lines when the window opens; this shows them without waiting for a
    // change.
    refreshMessageLog();
    connect(&engine.progress(), &comms::DashboardProgress::changed, this, &frmComms::showProgress);
    connect(&dashboard, &comms::Dashboard::listsChanged, this, &frmComms::showLists);
    connect(&dashboard, &comms::Dashboard::buttonsChanged, this, &frmComms::showButtons);
    connect(&dashboard, &comms::Dashboard::systemTicked, this, &frmComms::showExtDbCounters);
    connect(&dashboard, &comms::Dashboard::dailyRepeatPending, this,
            [this] { markPending(m_frameDaily, m_txtDailyEventTime); });
    connect(&dashboard, &comms::Dashboard::periodicRepeatPending, this,
            [this] { markPending(m_framePeriodic, m_txtPeriodicTime); });

    // While m_filling is true, row changes are not passed to the dashboard, so only the user's own
    // picks reach it. The clock selector below follows the same rule.
    connect(m_lstCommand, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling)
            m_dashboard.setHighlightedCommand(row);
    });
    connect(m_lstCommand, &QListWidget::itemDoubleClicked, this,
            [this] { m_dashboard.lstCommand_DblClick(); });
    // A double-click during a run or a worker step would be refused: the list says so.
    connect(&app.runGate, &state::RunGate::taken, m_lstCommand,
            [this] { m_lstCommand->setEnabled(false); });
    connect(&app.runGate, &state::RunGate::released, m_lstCommand,
            [this] { m_lstCommand->setEnabled(true); });
    connect(m_cmbWhatClocks, &QComboBox::currentIndexChanged, this, [this](int position) {
        if (!m_filling)
            m_dashboard.setClockSelectorPosition(position);
    });
    // Until m_startRests has expired, a click runs nothing and only shows StartRestingText.
    connect(m_cmdStart, &QPushButton::clicked, this, [this] {
        if (m_startRests.hasExpired())
            m_dashboard.cmdStart_Click();
        else
            state::subShowProgressInfo(m_app, StartRestingText, false);
    });
    // STOP goes through the dashboard's entry for its standard buttons, with its own index.
    connect(m_butStop, &QPushButton::clicked, this,
            [this] { m_dashboard.butStdApp_Click(comms::Dashboard::StopButtonIndex); });
    connect(m_cmdClearResponse, &QPushButton::clicked, this,
            [this] { m_dashboard.cmdClearResponse_Click(); });
    connect(m_cmdMaintenance, &QPushButton::clicked, this,
            [this] { m_dashboard.cmdMaintenance_Click(); });
    connect(m_cmdCloseSettings, &QPushButton::clicked, this,
            [this] { m_dashboard.cmdCloseSettings_Click(); });
    connect(m_cmdRunWizard, &QPushButton::clicked, this,
            [this] { m_dashboard.cmdRunWizard_Click(); });
    connect(m_cmdDoDailyRepeat, &QPushButton::clicked, this,
            [this] { m_dashboard.subDoDailyRepeatNow(); });
    connect(m_cmdDoPeriodicRepeat, &QPushButton::clicked, this,
            [this] { m_dashboard.cmdDoPeriodicRepeat_Click(); });

    // Installed on the whole application so the dashboard's keys are seen before the focused
    // control gets them. The destructor removes it, because the filter refers to this window.
    qApp->installEventFilter(this);
    // Shows the dashboard's current state at once rather than waiting for its first change signal.
    showLists();
    showButtons();
    showProgress();
}

frmComms::~frmComms() {
    qApp->removeEventFilter(this);
}

// The command panel: the manual commands or the repeat schedule in front, Start and STOP
// below them. STOP lies beneath Start, so hiding Start during a run uncovers it.
QWidget* frmComms::buildCommandColumn() {
    auto* column = new QWidget(m_frameMain);
    m_commandViews = named(new QStackedWidget(column), u"stackCommandViews"_s);
    // The order of adding sets the pages: the manual commands are page 0 and the repeat schedule
    // page 1.
    m_commandViews->addWidget(buildManualCommands());
    m_commandViews->addWidget(buildRepeatCommands());

    m_butStop = indexed(new QPushButton(u"STOP"_s, column), u"butStdApp"_s,
                        comms::Dashboard::StopButtonIndex);
    m_cmdStart = button(u"cmdStart"_s, u"Start"_s, column);
    m_cmdStart->setToolTip(u"Issue highlighted command"_s);
    m_cmdStart->setMinimumHeight(pixelsFromTwips(450));
    m_butStop->setMinimumHeight(pixelsFromTwips(450));
    auto* startStop = new QGridLayout;
    startStop->addWidget(m_butStop, 0, 0);
    // Both buttons share cell (0,0). raise() puts Start on top, so STOP stays covered while Start
    // is shown.
    startStop->addWidget(m_cmdStart, 0, 0);
    m_cmdStart->raise();

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_commandViews, 1);
    layout->addLayout(startStop);
    // The column's width is fixed, starting from 4200 twips (about 2.9 inches) and passed through
    // widthShowingCaptions.
    column->setFixedWidth(widthShowingCaptions(column, pixelsFromTwips(4200)));
    return column;
}

QGroupBox* frmComms::buildManualCommands() {
    // Made without a parent; adding it to the stack in buildCommandColumn gives it one.
    m_frameManualCommands =
        named(new QGroupBox(u"Time Clock Commands"_s), u"frameManualCommands"_s);
    m_lstCommand = named(new QListWidget(m_frameManualCommands), u"lstCommand"_s);
    m_lstCommand->setToolTip(u"Available time clock commands"_s);
    m_cmbWhatClocks = named(new QComboBox(m_frameManualCommands), u"cmbWhatClocks"_s);
    m_cmbWhatClocks->setToolTip(u"Time clock(s) to issue command"_s);
    auto* layout = new QVBoxLayout(m_frameManualCommands);
    layout->addWidget(m_lstCommand, 1);
    layout->addWidget(m_cmbWhatClocks);
    return m_frameManualCommands;
}

QGroupBox* frmComms::buildRepeatCommands() {
    m_frameRepeatCommands =
        named(new QGroupBox(u"Repeat Time Clock Commands"_s), u"frameRepeatCommands"_s);
    // Builds one repeat frame: a read-only time box and, only when `doItNow` is given, a "Just do
    // it now!" button stored through that pointer. Continuous events pass nullptr and get no
    // button.
    const auto frame = [this](const QString& name, const QString& caption, QLineEdit*& text,
                              const QString& textName, QPushButton** doItNow,
                              const QString& buttonName) {
        auto* box = named(new QGroupBox(caption, m_frameRepeatCommands), name);
        text = readOnlyText(textName, box);
        auto* row = new QHBoxLayout(box);
        row->addWidget(text, 1);
        if (doItNow) {
            *doItNow = button(buttonName, u"Just do it now!"_s, box);
            row->addWidget(*doItNow);
        }
        return box;
    };
    m_frameContinuous = frame(u"frameContinuous"_s, u"Continuous Events"_s, m_txtContinuousTime,
                              u"txtContinuousTime"_s, nullptr, QString());
    m_framePeriodic = frame(u"framePeriodic"_s, u"Periodic Events"_s, m_txtPeriodicTime,
                            u"txtPeriodicTime"_s, &m_cmdDoPeriodicRepeat, u"cmdDoPeriodicRepeat"_s);
    m_frameDaily = frame(u"frameDaily"_s, u"Daily Events"_s, m_txtDailyEventTime,
                         u"txtDailyEventTime"_s, &m_cmdDoDailyRepeat, u"cmdDoDailyRepeat"_s);
    // Frames that are hidden take no place: the next one moves up.
    auto* layout = new QVBoxLayout(m_frameRepeatCommands);
    layout->addWidget(m_frameContinuous);
    layout->addWidget(m_framePeriodic);
    layout->addWidget(m_frameDaily);
    layout->addStretch(1);
    return m_frameRepeatCommands;
}

QGroupBox* frmComms::buildMessageLog() {
    m_frameProgressInfo =
        named(new QGroupBox(u"Message Log"_s, m_frameMain), u"frameProgressInfo"_s);
    m_txtCurrentProgressInfo =
        named(new QPlainTextEdit(m_frameProgressInfo), u"txtCurrentProgressInfo"_s);
    m_txtCurrentProgressInfo->setReadOnly(true);
    // A line ends in what to do (a refusal's fix, "Click Start again"): it wraps at the
    // view's edge rather than running past it.
    m_txtCurrentProgressInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_cmdClearResponse = button(u"cmdClearResponse"_s, u"Clear"_s, m_frameProgressInfo);
    m_cmdClearResponse->setToolTip(u"Clears Message Log"_s);
    auto* clearRow = new QHBoxLayout;
    clearRow->addStretch(1);
    clearRow->addWidget(m_cmdClearResponse);
    auto* layout = new QVBoxLayout(m_frameProgressInfo);
    layout->addWidget(m_txtCurrentProgressInfo, 1);
    layout->addLayout(clearRow);
    return m_frameProgressInfo;
}

QWidget* frmComms::buildBottomRow() {
    auto* row = new QWidget(this);
    // The progress frame, label and bar each carry index 0 as members of the dashboard's control
    // arrays.
    m_frameProgress = indexed(new QFrame(row), u"frameProgress"_s, 0);
    m_frameProgress->setFrameShape(QFrame::StyledPanel);
    m_lblProgress = indexed(new QLabel(m_frameProgress), u"lblProgress"_s, 0);
    // A run's summary names every clock not carried out and why: it wraps in the narrow
    // frame, and the tooltip holds it whole should it still be taller than the row.
    m_lblProgress->setWordWrap(true);
    m_barProgress = indexed(new QProgressBar(m_frameProgress), u"barProgress"_s, 0);
    m_barProgress->setTextVisible(false);
    auto* progress = new QVBoxLayout(m_frameProgress);
    progress->addWidget(m_lblProgress);
    progress->addWidget(m_barProgress);
    // Fixed at 4200 twips, the same width the command column starts from.
    m_frameProgress->setFixedWidth(pixelsFromTwips(4200));

    m_cmdRunWizard = button(u"cmdRunWizard"_s, u"Run Wizard (DEV only)"_s, row);
    // The wizard button is built and styled but starts hidden.
    m_cmdRunWizard->hide();
    m_cmdMaintenance = button(u"cmdMaintenance"_s, u"Settings"_s, row);
    m_cmdCloseSettings = button(u"cmdCloseSettings"_s, u"Exit"_s, row);
    // Settings and Exit are at least 1300 by 450 twips; that height matches Start and STOP.
    for (QPushButton* b : {m_cmdMaintenance, m_cmdCloseSettings})
        b->setMinimumSize(pixelsFromTwips(1300), pixelsFromTwips(450));

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(pixelsFromTwips(120), 0, pixelsFromTwips(120), 0);
    layout->addWidget(m_frameProgress);
    layout->addWidget(buildExtDbStatus(), 1);
    layout->addWidget(buildExtDbShutdownFrame());
    layout->addStretch(0);
    layout->addWidget(m_cmdRunWizard, 0, Qt::AlignBottom);
    layout->addWidget(m_cmdMaintenance, 0, Qt::AlignBottom);
    layout->addWidget(m_cmdCloseSettings, 0, Qt::AlignBottom);
    return row;
}

QGroupBox* frmComms::buildExtDbStatus() {
    // Made without a parent; buildBottomRow's layout gives it one. The six labels sit in three
    // rows of two, and the second column takes the spare width.
    m_frameExtDBStatus = named(new QGroupBox, u"frameExtDBStatus"_s);
    m_lblExternalDBaseStatus = named(new QLabel(m_frameExtDBStatus), u"lblExternalDBaseStatus"_s);
    m_lblClockers = named(new QLabel(m_frameExtDBStatus), u"lblClockers"_s);
    m_lblClockersTitle = named(new QLabel(m_frameExtDBStatus), u"lblClockersTitle"_s);
    m_lblClockings = named(new QLabel(m_frameExtDBStatus), u"lblClockings"_s);
    m_lblPendingTitle = named(new QLabel(m_frameExtDBStatus), u"lblPendingTitle"_s);
    m_lblPendingRecords = named(new QLabel(m_frameExtDBStatus), u"lblPendingRecords"_s);
    auto* layout = new QGridLayout(m_frameExtDBStatus);
    layout->addWidget(m_lblExternalDBaseStatus, 0, 0);
    layout->addWidget(m_lblClockers, 0, 1);
    layout->addWidget(m_lblClockersTitle, 1, 0);
    layout->addWidget(m_lblClockings, 1, 1);
    layout->addWidget(m_lblPendingTitle, 2, 0);
    layout->addWidget(m_lblPendingRecords, 2, 1);
    layout->setColumnStretch(1, 1);
    return m_frameExtDBStatus;
}

QGroupBox* frmComms::buildExtDbShutdownFrame() {
    m_frmExtDataBAseShutdown =
        named(new QGroupBox(u"Pausing Application Connection"_s), u"frmExtDataBAseShutdown"_s);
    auto* layout = new QVBoxLayout(m_frmExtDataBAseShutdown);
    layout->addWidget(new QLabel(u"Please wait......"_s, m_frmExtDataBAseShutdown));
    setBackColour(m_frmExtDataBAseShutdown, Qt::red);
    // Starts hidden, so it takes no room in the row until it is shown.
    m_frmExtDataBAseShutdown->hide();
    return m_frmExtDataBAseShutdown;
}

void frmComms::applyColours() {
    const frmInvisible& style = frmInvisible::get();
    setBackColour(this, style.lblFormBackgroundColour.back);
    setBackColour(m_lblHeading, style.lblFormSubHeadingColour.back);
    setBackColour(m_imgHelp1, style.lblFormSubHeadingColour.back);
    // The heading and help mark share the sub-heading colours, back and fore, so they read as one
    // strip.
    for (QLabel* label : {m_lblHeading, m_imgHelp1}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, style.lblFormSubHeadingColour.fore);
        label->setPalette(palette);
    }
    for (QWidget* frame : std::initializer_list<QWidget*>{
             m_frameMain, m_frameExtDBStatus, m_frameProgressInfo, m_frameRepeatCommands,
             m_frameManualCommands, m_frameProgress, m_frameContinuous, m_framePeriodic,
             m_frameDaily})
        setBackColour(frame, style.lblFormContenceColour.back);
}

void frmComms::applyButtonStyles() {
    subDrawButton(m_cmdStart, u"StdGreenButton"_s);
    subDrawButton(m_butStop, u"WarmButton"_s);
    for (QPushButton* b : {m_cmdClearResponse, m_cmdDoDailyRepeat, m_cmdDoPeriodicRepeat,
                           m_cmdMaintenance, m_cmdRunWizard})
        subDrawButton(b, u"StdButton"_s);
    subDrawButton(m_cmdCloseSettings, u"WarmButton"_s);
}

bool frmComms::eventFilter(QObject* watched, QEvent* event) {
    // A release on the help mark runs the help and is consumed; a press alone does nothing.
    if (watched == m_imgHelp1 && event->type() == QEvent::MouseButtonRelease) {
        m_dashboard.imgHelp1_Click();
        return true;
    }
    // Only key presses go further, and only while this window is shown, so a hidden dashboard
    // leaves all keys to other windows.
    if (event->type() != QEvent::KeyPress || !isVisible())
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    // Receivers that are not widgets, or that sit in another top-level window such as a dialog
    // opened over the dashboard, keep their keys.
    if (!target || target->window() != window())
        return false;
    // A true from handleKey consumes the key; false lets it reach its control.
    return handleKey(event);
}

// The dashboard's keys, seen before the controls: F1 and Backspace open the help, Enter
// (also Ctrl+M) opens Settings, Ctrl+Q asks whether to exit.
bool frmComms::handleKey(QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool control = key->modifiers().testFlag(Qt::ControlModifier);
    switch (key->key()) {
    case Qt::Key_F1:
    case Qt::Key_Backspace:
        m_dashboard.imgHelp1_Click();
        return true;
    // Return and Enter open Settings even when the focus is in the command list or the clock
    // selector, because the filter runs before those controls see the key.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_dashboard.cmdMaintenance_Click();
        return true;
    // M and Q without Control go on to the focused control, for example as keyboard search in the
    // command list.
    case Qt::Key_M:
        if (!control)
            return false;
        m_dashboard.cmdMaintenance_Click();
        return true;
    case Qt::Key_Q:
        if (!control)
            return false;
        m_dashboard.askToExit();
        return true;
    default:
        return false;
    }
}

} // namespace kl::windows
