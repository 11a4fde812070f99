#include "windows/main_window.h"

#include <algorithm>
#include <initializer_list>
#include <numeric>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "comms/dashboard.h"
#include "scheduler/alarm_texts.h"
#include "scheduler/repeat_schedule.h"
#include "settings/running_version.h"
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
// The status frame's right edge stays this far inside the header's.
constexpr int StatusFrameMargin = 10;
// The fewest letters a column of names keeps, however little room the screen has.
constexpr int LeastNameLetters = 3;
// The least room between two groups of the header.
constexpr int HeaderGap = 120;

const QString PathWarningTooltip = u"Export path is not valid!"_s;
const QString NotificationManagerTooltip = u"Event Notification Manager Enabled"_s;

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

// The button with which a person closes `window` (its Close or Cancel), when it shows one.
QAbstractButton* closeButtonOf(const QObject* window) {
    const auto* widget = qobject_cast<const QWidget*>(window);
    if (!widget)
        return nullptr;
    auto* button = widget->findChild<QAbstractButton*>(u"cmdCloseSettings"_s);
    return button && !button->isHidden() ? button : nullptr;
}

// Shows `caption` in the name `label`: a link where it leads back, plain text where not.
void setFormNameText(QLabel* label, const QString& caption, bool link) {
    if (link) {
        label->setTextFormat(Qt::RichText);
        label->setText(u"<a href=\"back\">"_s + caption.toHtmlEscaped() + u"</a>"_s);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(caption);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
    }
}

// Cuts the name `label` short, where it is wider than `width`, to what fits in it.
void cutFormNameTo(QLabel* label, int width) {
    const bool link = label->textFormat() == Qt::RichText;
    for (int fit = width; label->width() > width && fit > 0; fit -= label->width() - width) {
        setFormNameText(
            label, label->fontMetrics().elidedText(label->toolTip(), Qt::ElideRight, fit), link);
        label->resize(label->sizeHint().width(), label->height());
    }
}

int rightEdge(const QList<QWidget*>& group) {
    int right = 0;
    for (const QWidget* member : group)
        right = std::max(right, member->x() + member->width());
    return right;
}

// Moves `group` right, its members keeping their places in it, as far as it takes to begin a
// gap after `right`, where that is further right than its drawn place.
void keepClearOf(int right, const QList<QWidget*>& group) {
    int left = group.front()->x();
    for (const QWidget* member : group)
        left = std::min(left, member->x());
    const int shift = right + pixelsFromTwips(HeaderGap) - left;
    if (shift <= 0)
        return;
    for (QWidget* member : group)
        member->move(member->x() + shift, member->y());
}

// The header as laid out, or lower where the fonts of its captions reach further down.
int headerHeight(std::initializer_list<const QWidget*> captions) {
    int bottom = 0;
    for (const QWidget* caption : captions)
        bottom = std::max(bottom, caption->y() + caption->sizeHint().height());
    return std::max(pixelsFromTwips(HeaderHeight), bottom + pixelsFromTwips(HeaderMargin));
}

} // namespace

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
        makeText(m_picTopNav, u"lblRepeatEnabled"_s, scheduler::RepeatEnabledCaption, 3000, 660);
    m_picRepeat->hide();
    m_lblRepeatEnabled->hide();
    // The groups of the header stand left to right at their drawn places, each moved right
    // as far as the captions of the group before it need in the desktop's fonts.
    keepClearOf(rightEdge({title, version}), {m_picRepeat, m_lblRepeatEnabled});
    const QList<QWidget*> alarmGroup = buildAlarmGroup();
    // The banner's caption says "REPEAT ON HOLD" while the settings are open, wider than its
    // usual one in most fonts: the alarm's group keeps clear of the wider of the two.
    const QFontMetrics banner = m_lblRepeatEnabled->fontMetrics();
    const int bannerRight = m_lblRepeatEnabled->x() +
                            std::max(banner.horizontalAdvance(scheduler::RepeatEnabledCaption),
                                     banner.horizontalAdvance(scheduler::RepeatOnHoldCaption));
    keepClearOf(std::max(rightEdge({m_picRepeat}), bannerRight), alarmGroup);
    m_picTopNav->setMinimumHeight(
        headerHeight({title, version, m_lblRepeatEnabled, m_cmdARAEmail}));

    auto* label = new QLabel(m_picTopNav);
    label->setObjectName(FormNameObject);
    label->setProperty("Index", 0);
    label->setGeometry(pixelsFromTwips(FormNameLeft), pixelsFromTwips(FormNameTop),
                       pixelsFromTwips(15), pixelsFromTwips(FormNameHeight));
    QPalette namePalette = label->palette();
    namePalette.setColor(QPalette::Link, FormNameColour);
    label->setPalette(namePalette);
    label->hide();
    keepClearOf(rightEdge(alarmGroup), {label});
    m_lblFormName.append(label);

    buildStatusFrame(m_picTopNav);
    placeFormNames();
    m_picTopNav->installEventFilter(this);
    return m_picTopNav;
}

// The mail pictures, the alarm icon and Acknowledge Alarm, which show as the alarm says.
QList<QWidget*> MainWindow::buildAlarmGroup() {
    QList<QWidget*> group;
    for (const auto& [name, picture] :
         {std::pair{u"picMailSend"_s, mailSendPicture()}, std::pair{u"picMail"_s, mailPicture()},
          std::pair{u"picMailDisabled"_s, mailDisabledPicture()}}) {
        QLabel* mail = makeImage(m_picTopNav, name, picture, 4500, 120);
        mail->hide();
        group << mail;
        if (name == u"picMailSend"_s)
            m_picMailSend = mail;
        if (name == u"picMailDisabled"_s)
            m_picMailDisabled = mail;
    }
    m_imgNotificationManager =
        makeImage(m_picTopNav, u"imgNotificationManager"_s, notificationPicture(), 5160, 120);
    m_imgNotificationManager->setToolTip(NotificationManagerTooltip);
    m_imgNotificationManager->hide();
    // Laid over the bell's corner while no alarm mail can go out, saying why in its tip.
    m_imgNotificationWarning =
        makeImage(m_picTopNav, u"imgNotificationWarning"_s, warningPicture(), 5100, 60);
    m_imgNotificationWarning->hide();
    m_cmdARAEmail = new QPushButton(scheduler::AcknowledgeAlarmCaption, m_picTopNav);
    m_cmdARAEmail->setObjectName(u"cmdARAEmail"_s);
    m_cmdARAEmail->move(pixelsFromTwips(4500), pixelsFromTwips(660));
    m_cmdARAEmail->resize(m_cmdARAEmail->sizeHint());
    m_cmdARAEmail->hide();
    group << m_imgNotificationManager << m_imgNotificationWarning << m_cmdARAEmail;
    return group;
}

// The bell stands while the mails are on; while none can go out, a warning over it and both
// their tips say why, until the setting is mended.
void MainWindow::showAlarmMailStatus(bool bellVisible, const QString& fault) {
    m_imgNotificationManager->setVisible(bellVisible);
    m_imgNotificationManager->setToolTip(fault.isEmpty() ? NotificationManagerTooltip : fault);
    m_imgNotificationWarning->setToolTip(fault);
    m_imgNotificationWarning->setVisible(!fault.isEmpty());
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
void MainWindow::placeStatusFrame() {
    m_frameStatus->move(
        m_picTopNav->width() - m_frameStatus->width() - pixelsFromTwips(StatusFrameMargin), 0);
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

// The way back runs once the click that asked for it has ended: closing a window renames the
// link that was clicked.
void MainWindow::showFormName(qint32 labelIndex, const QString& caption) {
    const QLabel* formTemplate = m_lblFormName.front();
    while (m_lblFormName.size() <= labelIndex) {
        auto* label = new QLabel(m_picTopNav);
        const qint32 index = qint32(m_lblFormName.size());
        label->setObjectName(FormNameObject);
        label->setProperty("Index", index);
        label->setFont(formTemplate->font());
        label->setPalette(formTemplate->palette());
        connect(
            label, &QLabel::linkActivated, this, [this, index] { goBackTo(index - 1); },
            Qt::QueuedConnection);
        label->installEventFilter(this);
        m_lblFormName.append(label);
    }
    QLabel* label = m_lblFormName[labelIndex];
    label->setToolTip(caption);
    label->show();
    placeFormNames();
}

void MainWindow::hideFormName(qint32 labelIndex) {
    if (labelIndex < m_lblFormName.size())
        m_lblFormName[labelIndex]->hide();
    placeFormNames();
}

// The names stand in a column from the template's place down, each as high as its text needs
// (never lower than the template); a name that would pass the header's bottom starts a new
// column to the right, so the header keeps its height and the window below never moves. The
// status frame keeps to the header's right edge, clear of the names: the header is as wide as
// they and the frame need, and the window grows to that as it does to a window it shows, as
// far as its screen has room. Where the screen has less, each column gets its share of the
// room there is and a name longer than that is cut short; its tip holds it whole. A screen
// without room for the header's own parts and a few letters of each name has the header's strip
// scroll sideways, at every name as at none: there the names stay whole.
void MainWindow::placeFormNames() {
    const QLabel* formTemplate = m_lblFormName.front();
    const int gap = formTemplate->fontMetrics().height() / 3;
    const QList<QList<QLabel*>> columns = stackFormNames(gap);
    const QList<int> widths = fitFormNameColumns(columns, gap);
    int left = formTemplate->x();
    for (qsizetype c = 0; c < columns.size(); ++c) {
        int y = formTemplate->y();
        for (QLabel* label : columns[c]) {
            label->move(left, y);
            y += label->height() + gap;
        }
        left += widths[c] + gap;
    }
}

// Each name shown whole, in the columns it stands in.
QList<QList<QLabel*>> MainWindow::stackFormNames(int gap) const {
    const QLabel* formTemplate = m_lblFormName.front();
    const int top = formTemplate->y();
    QList<QList<QLabel*>> columns;
    int y = top;
    for (QLabel* label : m_lblFormName.mid(1)) {
        if (label->isHidden())
            continue;
        // The tip holds the window's caption whole.
        setFormNameText(label, label->toolTip(), canGoBackTo(label->property("Index").toInt() - 1));
        label->resize(label->sizeHint().expandedTo({0, formTemplate->height()}));
        if (columns.isEmpty() || (y > top && y + label->height() > m_picTopNav->height())) {
            columns.emplaceBack();
            y = top;
        }
        columns.last().append(label);
        y += label->height() + gap;
    }
    return columns;
}

// Asks the header's width for the columns, as far as the screen has room, and cuts the names
// short to the room the header has, unless its strip scrolls; returns each column's width.
QList<int> MainWindow::fitFormNameColumns(const QList<QList<QLabel*>>& columns, int gap) {
    const QLabel* formTemplate = m_lblFormName.front();
    QList<int> widths;
    for (const QList<QLabel*>& column : columns) {
        widths << 0;
        for (const QLabel* label : column)
            widths.last() = std::max(widths.last(), label->width());
    }
    const int count = int(widths.size());
    const int gaps = gap * std::max(0, count - 1);
    const int around = formTemplate->x() + pixelsFromTwips(HeaderGap) + m_frameStatus->width() +
                       pixelsFromTwips(StatusFrameMargin);
    const int wanted = std::accumulate(widths.begin(), widths.end(), 0) + gaps;
    const int least =
        formTemplate->fontMetrics().averageCharWidth() * LeastNameLetters * count + gaps;
    const int screenRoom = roomToTheRight() - around;
    const bool stripScrolls = screenRoom < least;
    m_picTopNav->setMinimumWidth(
        around + (stripScrolls ? wanted : std::max(least, std::min(wanted, screenRoom))));
    if (m_headerStrip)
        fitHeaderStrip();
    const int room = stripScrolls ? wanted : m_picTopNav->width() - around;
    if (count == 0 || wanted <= room)
        return widths;
    const int share = std::max(0, (room - gaps) / count);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        widths[c] = 0;
        for (QLabel* label : columns[c]) {
            cutFormNameTo(label, share);
            widths[c] = std::max(widths[c], label->width());
        }
    }
    return widths;
}

// A name leads back by the keyboard as by the mouse: Tab reaches it and marks it, Enter or Space
// follows it. Tab leaves it at once, where the label itself would first step off its link.
bool MainWindow::answerFormNameKeys(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label || !m_lblFormName.contains(label))
        return false;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        showFormNameFocus(label, event->type() == QEvent::FocusIn);
    if (event->type() != QEvent::KeyPress || label->textFormat() != Qt::RichText)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return focusNextPrevChild(key == Qt::Key_Tab);
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)
        return false;
    const qint32 entry = label->property("Index").toInt() - 1;
    QMetaObject::invokeMethod(
        this, [this, entry] { goBackTo(entry); }, Qt::QueuedConnection);
    return true;
}

// The label draws no mark of its own where the focus is: the name in focus stands on a light
// shade of the desktop's selection colour, under which its link stays easy to read.
void MainWindow::showFormNameFocus(QLabel* label, bool focused) {
    QPalette palette = m_lblFormName.front()->palette();
    const QColor selection = palette.color(QPalette::Highlight);
    const QColor base = palette.color(QPalette::Base);
    const auto shade = [](int selected, int plain) {
        return (selected + 2 * plain) / 3;
    };
    palette.setColor(QPalette::Window, QColor(shade(selection.red(), base.red()),
                                              shade(selection.green(), base.green()),
                                              shade(selection.blue(), base.blue())));
    label->setPalette(palette);
    label->setAutoFillBackground(focused);
}

// Every window above `entry` must offer its Close or Cancel: going back closes them as those
// do, and a window without one (the setup wizard, the progress window) is left by its own way.
bool MainWindow::canGoBackTo(qint32 entry) const {
    const qint32 count = m_app.openForms.OpenFormCount();
    if (entry < 0 || entry >= count - 1)
        return false;
    for (qint32 above = entry + 1; above < count; ++above) {
        if (!closeButtonOf(m_app.openForms.window(above)))
            return false;
    }
    return true;
}

// Closes the windows above `entry`, the top one first, each as its Close or Cancel does (a window
// with changes asks whether to save them). The way back ends early at a window that stays open,
// one whose button is held while it works, or one that opens another window as it closes.
void MainWindow::goBackTo(qint32 entry) {
    while (canGoBackTo(entry)) {
        const qint32 before = m_app.openForms.OpenFormCount();
        QAbstractButton* close = closeButtonOf(m_app.openForms.window(before - 1));
        if (!close->isEnabled())
            return;
        close->click();
        if (m_app.openForms.OpenFormCount() >= before)
            return;
    }
}

} // namespace kl::windows
