// The clock settings window's controls: the top bar with Cancel and Save, the clock list with
// its pictures and choices, and their colours.
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "windows/clocks/frmTimeClockSettings.h"
#include "windows/colours.h"
#include "windows/frmInvisible.h"
#include "windows/help_window.h"

namespace kl::windows::clocks {

using namespace Qt::StringLiterals;

namespace {

// Makes one of the list's picture buttons: an auto-raised tool button showing the parent style's
// standard icon at 32 by 32 pixels. `parent` must not be null, since its style supplies the icon.
QToolButton* picture(QStyle::StandardPixmap icon, const QString& name, const QString& tooltip,
                     QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    return button;
}

} // namespace

QWidget* frmTimeClockSettings::buildTopBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(u"frameMain"_s);
    // The heading copies the window title as it stands when this runs; a title set later does not
    // reach it.
    auto* heading = new QLabel(windowTitle(), bar);
    // applyColours finds the heading by this object name, so the two must stay the same.
    heading->setObjectName(u"lblHeading"_s);
    QFont font = heading->font();
    font.setBold(true);
    // Bold and 1.4 times the inherited size: a 9 point font becomes 12.6 points.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    heading->setFont(font);
    // Without auto-fill, the Window colour that applyColours sets would not be painted behind the
    // label.
    heading->setAutoFillBackground(true);
    m_cmdCloseSettings = new QPushButton(u"Cancel"_s, bar);
    m_cmdCloseSettings->setObjectName(u"cmdCloseSettings"_s);
    m_cmdSave = new QPushButton(u"Save"_s, bar);
    m_cmdSave->setObjectName(u"cmdSave"_s);
    // Save starts disabled, so a freshly built window offers nothing to save.
    m_cmdSave->setEnabled(false);
    subDrawButton(m_cmdSave, u"StdGreenButton"_s);
    subDrawButton(m_cmdCloseSettings, u"WarmButton"_s);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    QPushButton* help = newHelpButton(bar);
    connect(help, &QPushButton::clicked, this, &frmTimeClockSettings::imgHelp_Click);
    // Only the heading stretches, which pushes help, Cancel and Save to the right edge in that
    // order.
    layout->addWidget(heading, 1);
    layout->addWidget(help);
    layout->addWidget(m_cmdCloseSettings);
    layout->addWidget(m_cmdSave);
    connect(m_cmdCloseSettings, &QPushButton::clicked, this,
            &frmTimeClockSettings::cmdCloseSettings_Click);
    connect(m_cmdSave, &QPushButton::clicked, this, &frmTimeClockSettings::cmdSave_Click);
    return bar;
}

QWidget* frmTimeClockSettings::buildClockList() {
    auto* frame = new QGroupBox(u"Time Clocks"_s, this);
    frame->setObjectName(u"frameTimeClocks"_s);
    frame->setToolTip(u"Edit System Settings"_s);
    m_imgAddClock =
        picture(QStyle::SP_FileDialogNewFolder, u"imgAddClock"_s, u"Add Time Clock"_s, frame);
    m_imgDelClock = picture(QStyle::SP_TrashIcon, u"imgDelClock"_s, u"Delete Time Clock"_s, frame);
    auto* lblAddClock = new QLabel(u"Add"_s, frame);
    lblAddClock->setObjectName(u"lblAddClock"_s);
    m_lblDelClock = new QLabel(u"Delete"_s, frame);
    m_lblDelClock->setObjectName(u"lblDelClock"_s);
    auto* pictures = new QGridLayout;
    pictures->addWidget(m_imgAddClock, 0, 0, Qt::AlignHCenter);
    pictures->addWidget(lblAddClock, 1, 0, Qt::AlignHCenter);
    pictures->addWidget(m_imgDelClock, 0, 1, Qt::AlignHCenter);
    pictures->addWidget(m_lblDelClock, 1, 1, Qt::AlignHCenter);
    // Row 0 holds the pictures and row 1 their captions; the empty stretching column 2 keeps both
    // columns packed to the left.
    pictures->setColumnStretch(2, 1);

    m_cboSrchSortBy = new QComboBox(frame);
    m_cboSrchSortBy->setObjectName(u"cboSrchSortBy"_s);
    m_cboDisplayOrder = new QComboBox(frame);
    m_cboDisplayOrder->setObjectName(u"cboDisplayOrder"_s);
    auto* choices = new QFormLayout;
    choices->addRow(u"Sort by:"_s, m_cboSrchSortBy);
    choices->addRow(u"Display As:"_s, m_cboDisplayOrder);

    m_lstTimeClocks = new QListWidget(frame);
    m_lstTimeClocks->setObjectName(u"lstTimeClocks"_s);

    auto* layout = new QVBoxLayout(frame);
    layout->addLayout(pictures);
    layout->addLayout(choices);
    // The list alone takes the spare height as the frame grows.
    layout->addWidget(m_lstTimeClocks, 1);

    connect(m_imgAddClock, &QToolButton::clicked, this, &frmTimeClockSettings::imgAddClock_Click);
    connect(m_imgDelClock, &QToolButton::clicked, this, &frmTimeClockSettings::imgDelClock_Click);
    // currentRowChanged also fires when code changes the row, unlike QComboBox::activated below,
    // which fires only on a user's choice.
    connect(m_lstTimeClocks, &QListWidget::currentRowChanged, this,
            &frmTimeClockSettings::lstTimeClocks_Click);
    connect(m_cboDisplayOrder, &QComboBox::activated, this,
            &frmTimeClockSettings::cboDisplayOrder_Click);
    connect(m_cboSrchSortBy, &QComboBox::activated, this,
            &frmTimeClockSettings::cboSrchSortBy_Click);
    return frame;
}

// Needs the controls from buildTopBar and buildClockList first, since it finds them by type and by
// name.
void frmTimeClockSettings::applyColours() {
    const frmInvisible& style = frmInvisible::get();
    setBackColour(this, style.lblFormBackgroundColour.back);
    // findChildren searches at any depth, so every group box in the window, not only the clock
    // list's frame, takes the content colour.
    for (auto* frame : findChildren<QGroupBox*>()) {
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, style.lblFormContenceColour.back);
        frame->setPalette(palette);
        frame->setAutoFillBackground(true);
    }
    auto* heading = findChild<QLabel*>(u"lblHeading"_s);
    QPalette palette = heading->palette();
    // The heading gets the sub-heading colours for both its background and its text.
    palette.setColor(QPalette::Window, style.lblFormSubHeadingColour.back);
    palette.setColor(QPalette::WindowText, style.lblFormSubHeadingColour.fore);
    heading->setPalette(palette);
}

} // namespace kl::windows::clocks
