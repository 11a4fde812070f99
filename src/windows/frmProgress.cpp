/*
 * Runs the shared progress window. The constructor builds a fixed frame holding a topic label, a
 * bar, an info text and Cancel, styles it from frmInvisible and lays it out once. Callers then
 * open it with subFormStartProgress, feed it through subFormProgressUpdate and end it with
 * subFormCloseProgress; m_open records which of these states the window is in. placeControls
 * measures how far the captions pushed Cancel down, and applySizeWord adds that growth to
 * whichever of the two layouts is chosen, so the measuring must happen before the first size is
 * applied.
 */
#include "windows/frmProgress.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>

#include "base/error_numbers.h"
#include "state/app_context.h"
#include "windows/caption_fit.h"
#include "windows/colours.h"
#include "windows/frmInvisible.h"
#include "windows/twips.h"

namespace kl::windows {

namespace {

const QString Module = QStringLiteral("basThisApp");
const QString FormName = QStringLiteral("frmProgress");

// Heights in twips of the two layouts; the widths never change. The outer height includes
// the caption and borders, which take CaptionAndBorders of it.
struct ProgressLayout {
    int windowHeight;
    int frameHeight;
    int infoHeight;
};
// Worked numbers: the small layout's client area is 2400 - 465 = 1935 twips high and the big one's
// is 5160 - 465 = 4695, each plus whatever the captions added.
constexpr ProgressLayout SmallLayout{2400, 1695, 540};
constexpr ProgressLayout BigLayout{5160, 4425, 3270};
constexpr int CaptionAndBorders = 465;
constexpr int ClientWidth = 7260;
constexpr int FrameLeft = 105;
constexpr int FrameTop = 105;
constexpr int FrameWidth = 7050;
// The frame's controls, top to bottom.
constexpr QRect TopicTwips(0, 0, 7050, 360);
constexpr QRect BarTwips(210, 525, 6630, 330);
constexpr QRect CancelTwips(5250, 945, 1605, 495);
// The info text runs from 210 to 210 + 4845 = 5055 twips, short of Cancel's left edge at 5250, so
// it shares Cancel's row without covering it.
constexpr int InfoLeft = 210;
constexpr int InfoWidth = 4845;

// VB's "Invalid property value": the bar refuses a maximum or a value.

QRect pixelRect(const QRect& twips) {
    return QRect(pixelsFromTwips(twips.x()), pixelsFromTwips(twips.y()),
                 pixelsFromTwips(twips.width()), pixelsFromTwips(twips.height()));
}

// Places `control` as laid out, grown to show its caption, and moved down as far as it must
// be to stay clear of `above`, the bottom edge of what lies over it; returns its own bottom edge.
int placeBelow(QWidget* control, const QRect& laidOutTwips, int above) {
    const QRect laidOut = pixelRect(laidOutTwips);
    QRect placed(laidOut.topLeft(), sizeShowingCaptions(control, laidOut.size()));
    // Controls only ever move down: one already clear of `above` keeps its laid-out top. For
    // example, a bar laid out at 525 twips under a topic whose bottom grew past that point starts
    // at the topic's bottom instead.
    placed.moveTop(std::max(placed.top(), above));
    control->setGeometry(placed);
    // Top plus height is one past the last pixel row (QRect::bottom() would be one less), so the
    // next control can start exactly there.
    return placed.top() + placed.height();
}

} // namespace

// A top-level dialog whose CustomizeWindowHint with only WindowTitleHint gives a title bar without
// the usual close, minimise and maximise buttons; the child controls are parented to the frame and
// go with it.
frmProgress::frmProgress(state::AppContext& app)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_app(app),
      m_frameUpdater(new QGroupBox(QStringLiteral("Updating Please wait..."), this)),
      m_lblTopic(new QLabel(QStringLiteral("Please wait..."), m_frameUpdater)),
      m_barUpdater(new QProgressBar(m_frameUpdater)),
      m_txtProgressInfo(new QPlainTextEdit(m_frameUpdater)),
      m_cmdCancel(new QPushButton(QStringLiteral("Cancel"), m_frameUpdater)) {
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("Progress"));
    m_frameUpdater->setObjectName(QStringLiteral("frameUpdater"));
    m_lblTopic->setObjectName(QStringLiteral("lblTopic"));
    m_barUpdater->setObjectName(QStringLiteral("barUpdater"));
    m_txtProgressInfo->setObjectName(QStringLiteral("txtProgressInfo"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    m_lblTopic->setAlignment(Qt::AlignCenter);
    m_lblTopic->setFrameShape(QFrame::Box);
    QFont topicFont(QStringLiteral("Arial"));
    topicFont.setPointSizeF(14.25);
    topicFont.setBold(true);
    m_lblTopic->setFont(topicFont);
    setBackColour(m_lblTopic, QColor(113, 170, 166));
    m_barUpdater->setRange(0, 100);
    m_barUpdater->setValue(0);
    m_txtProgressInfo->setReadOnly(true);
    m_txtProgressInfo->setFrameShape(QFrame::NoFrame);
    m_txtProgressInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_txtProgressInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_txtProgressInfo->document()->setDocumentMargin(0);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmProgress::cmdCancel_Click);

    const frmInvisible& style = frmInvisible::get();
    setBackColour(this, style.lblFormBackgroundColour.back);
    setBackColour(m_frameUpdater, style.lblFormContenceColour.back);
    setBackColour(m_txtProgressInfo, style.lblFormContenceColour.back);
    subDrawButton(m_cmdCancel, QStringLiteral("StdButton"));
    // Must run before the first applySizeWord, which reads m_grownBy and m_lowestRowTop.
    placeControls();
    applySizeWord(QStringLiteral("SMALL"));
}

bool frmProgress::subFormStartProgress(const QString& caption, const QString& topic,
                                       const QString& info, bool showBar, bool showCancel,
                                       const QString& sizeWord) {
    // A second start while the window is open only re-initialises texts and size; the window is
    // neither moved nor shown again. The function always returns true.
    const bool wasOpen = m_open;
    psubFormInit(caption, topic, info, showBar, showCancel, sizeWord);
    m_open = true;
    if (!wasOpen) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
    }
    return true;
}

void frmProgress::psubFormInit(const QString& caption, const QString& topic, const QString& info,
                               bool showBar, bool showCancel, const QString& sizeWord) {
    // Each start clears any earlier Cancel press, so a new operation does not inherit it.
    m_cancelSelMade = false;
    showTexts(caption, topic, info);
    m_barUpdater->setVisible(showBar);
    m_cmdCancel->setVisible(showCancel);
    // The form is registered with its caption on every init, including a re-init while open.
    m_app.openForms.subFormLoaded(FormName, caption);
    applySizeWord(sizeWord);
}

void frmProgress::subFormProgressUpdate(const QString& caption, const QString& topic,
                                        const QString& info, bool showBar, bool showCancel,
                                        qint32 maximum, qint32 value) {
    // Updates that arrive before a start or after a close are dropped without any report.
    if (!m_open)
        return;
    showTexts(caption, topic, info.size() > InfoCutAbove ? info.right(InfoKeptCharacters) : info);
    m_barUpdater->setVisible(showBar);
    m_cmdCancel->setVisible(showCancel);
    // The bar takes a maximum above 0 and a value from 0 to the maximum; it refuses the
    // rest, keeping what it had.
    const bool maximumTaken = maximum > 0;
    if (maximumTaken)
        m_barUpdater->setMaximum(maximum);
    // For example, maximum 100 with value 40 sets both. Maximum 0 reports the error without
    // touching the bar. Maximum 50 with value 60 sets the maximum and reports the error, and
    // setValue is never called.
    if (!maximumTaken || value < 0 || value > maximum) {
        m_app.reporter.subReportError(false, Module, QStringLiteral("subFormProgressUpdate()"),
                                      QString(), base::ErrorNumber::InvalidPropertyValue,
                                      QStringLiteral("Invalid property value"));
        return;
    }
    m_barUpdater->setValue(value);
}

void frmProgress::subFormCloseProgress() {
    if (!m_open)
        return;
    m_open = false;
    // m_closing lets closeEvent accept only this close and is cleared straight afterwards, so a
    // later close by the user is refused again. The widget survives and can be started again.
    m_closing = true;
    close();
    m_closing = false;
    m_app.openForms.subFormUnloaded();
}

void frmProgress::closeEvent(QCloseEvent* event) {
    // Any close not begun by subFormCloseProgress, such as one from the keyboard, is ignored.
    if (m_closing)
        event->accept();
    else
        event->ignore();
}

void frmProgress::showTexts(const QString& caption, const QString& topic, const QString& info) {
    setWindowTitle(caption);
    m_lblTopic->setText(topic);
    m_txtProgressInfo->setPlainText(info);
}

// The topic line, the bar and Cancel in their fonts: a control that grows pushes what lies
// below it down only where they would meet, and the frame and the window grow by as much as
// Cancel's bottom edge moved.
void frmProgress::placeControls() {
    const int topicBottom = placeBelow(m_lblTopic, TopicTwips, 0);
    const int barBottom = placeBelow(m_barUpdater, BarTwips, topicBottom);
    const int cancelBottom = placeBelow(m_cmdCancel, CancelTwips, barBottom);
    m_lowestRowTop = m_cmdCancel->y();
    // Cancel's laid-out bottom is 945 + 495 = 1440 twips; m_grownBy is how many pixels below that
    // Cancel ended up, and 0 when nothing grew.
    m_grownBy = cancelBottom - pixelsFromTwips(CancelTwips.y() + CancelTwips.height());
}

void frmProgress::applySizeWord(const QString& sizeWord) {
    const ProgressLayout* layout = nullptr;
    // The match ignores case, so "big", "Big" and "BIG" all pick BigLayout; any other word, the
    // empty one included, leaves the current size unchanged.
    if (sizeWord.compare(QLatin1String("BIG"), Qt::CaseInsensitive) == 0)
        layout = &BigLayout;
    else if (sizeWord.compare(QLatin1String("SMALL"), Qt::CaseInsensitive) == 0)
        layout = &SmallLayout;
    if (!layout)
        return;
    // The fixed size stops the user from resizing the window; the width is the same in both
    // layouts.
    setFixedSize(pixelsFromTwips(ClientWidth),
                 pixelsFromTwips(layout->windowHeight - CaptionAndBorders) + m_grownBy);
    m_frameUpdater->setGeometry(pixelsFromTwips(FrameLeft), pixelsFromTwips(FrameTop),
                                pixelsFromTwips(FrameWidth),
                                pixelsFromTwips(layout->frameHeight) + m_grownBy);
    // The info box starts at the top of Cancel's row and keeps its laid-out height, not growing
    // with the captions.
    m_txtProgressInfo->setGeometry(pixelsFromTwips(InfoLeft), m_lowestRowTop,
                                   pixelsFromTwips(InfoWidth), pixelsFromTwips(layout->infoHeight));
}

void frmProgress::cmdCancel_Click() {
    // Only raises the flags; the window stays open until the operation closes it.
    m_app.flags.StopRequested = true;
    m_cancelSelMade = true;
}

} // namespace kl::windows
