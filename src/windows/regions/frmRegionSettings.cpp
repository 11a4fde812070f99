/*
 * Runs the Region Mapping settings window: a list of region names, each paired with a Site.Clock,
 * plus a panel for adding one. Records are copied from the app's region table into m_working.
 * Adding appends to it, and deleting only clears a record's Kept flag, so the position stored in
 * each list row stays a valid index into m_working until the next reload. subFillRegionList
 * rebuilds the list from m_working whenever the sort choice or the contents change. Save writes
 * the working copy out, then rebuilds everything from what is read back. Filling the controls
 * happens under a LoadingScope, so it never enables Save.
 */
#include "windows/regions/frmRegionSettings.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/help_topics.h"
#include "clocks/region_rules.h"
#include "platform/dialogs.h"
#include "settings/reference_lists.h"
#include "state/app_context.h"
#include "windows/caption_fit.h"
#include "windows/frmInvisible.h"
#include "windows/schedule_settings/form_helpers.h"

namespace kl::windows::regions {

using namespace Qt::StringLiterals;
namespace Style = platform::MsgBoxStyle;
using schedule_settings::named;
using windows::schedule_settings::pictureButton;

namespace {

// Serves both as the window's identity passed to SettingsWindow and as the module name in error
// reports.
const QString ModuleName = u"frmRegionSettings"_s;
// Item data role that holds each row's index into m_working; the list sorts its rows by text, so a
// row's place in the list says nothing about its record.
constexpr int PositionRole = Qt::UserRole;
// The character a Delete key press carries as text; the site and clock filter passes it through so
// it can edit.
constexpr char16_t DeleteKey = 0x7f;
// The site and clock boxes are at most 90 px wide, or wider if widthForDigits needs more room to
// fit four digits.
constexpr int SiteClockBoxWidth = 90;
constexpr int SiteClockDigits = 4;

// Rows sort by their text without regard to case, as a sorted list box keeps them.
class RegionRow final : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // The sorting list calls this to place each added row, so "alpha" comes before "Beta" whatever
    // the capitals.
    bool operator<(const QListWidgetItem& other) const override {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

frmRegionSettings::frmRegionSettings(state::AppContext& app, QWidget* parent)
    : SettingsWindow(app, ModuleName, u"Region Mapping"_s, parent) {
    // The scope covers the whole constructor, including the signals fired by the combo box fill
    // and by subLoadSettings, so none of them marks the window changed.
    LoadingScope loading(*this);
    auto* layout = new QVBoxLayout(this);
    QWidget* band = buildHeaderBand(u"Cancel"_s, false);
    m_lblHeading->setText(u"Regional Mapping Settings"_s);
    m_imgSave = named<QPushButton>(u"imgSave"_s, u"Save"_s);
    m_imgSave->setToolTip(u"Save Changes"_s);
    // Save stays disabled until markRegionsChanged enables it, and a successful save disables it
    // again.
    m_imgSave->setEnabled(false);
    subDrawButton(m_imgSave, u"StdGreenButton"_s);
    band->layout()->addWidget(m_imgSave);
    layout->addWidget(band);
    // Stretch factor 1 gives the profile frame all the spare height below the header band.
    layout->addWidget(buildProfileFrame(), 1);
    applyWindowColours();

    connect(m_cmdCloseSettings, &QPushButton::clicked, this,
            &frmRegionSettings::cmdCloseSettings_Click);
    connect(m_imgSave, &QPushButton::clicked, this, &frmRegionSettings::imgSave_Click);
    // Connected before the items are added: the first addItem makes index 0 current and fires
    // this, which fills the list from the still empty working copy; subLoadSettings then fills it
    // for real.
    connect(m_cboSortBy, &QComboBox::currentIndexChanged, this,
            &frmRegionSettings::cboSortBy_Click);
    // subFillRegionList casts the current index, not this item data, to clocks::RegionSort, so the
    // entries must stay in this order.
    m_cboSortBy->addItem(u"Region Name"_s, 0);
    m_cboSortBy->addItem(u"Site.Clock"_s, 1);
    subLoadSettings();
}

int frmRegionSettings::helpTopic() const {
    return app::HtmlHelpContexts::frmRegionSettings;
}

QWidget* frmRegionSettings::buildProfileFrame() {
    auto* frame = named<QGroupBox>(u"frameProfile"_s, u"Profile"_s);
    m_lstRegions = named<QListWidget>(u"lstRegions"_s);
    // With sorting on, every addItem places its row by RegionRow's compare.
    m_lstRegions->setSortingEnabled(true);
    // Page 0 is the region list and page 1 is the new-region panel; Add and Cancel swap which one
    // fills the shared grid cell.
    m_regionStack = new QStackedWidget(frame);
    m_regionStack->addWidget(m_lstRegions);
    m_regionStack->addWidget(buildNewRegionPanel());

    m_cboSortBy = named<QComboBox>(u"cboSortBy"_s);
    QToolButton* add = pictureButton(u"imgAddRegion"_s, QStyle::SP_FileDialogNewFolder, style());
    QToolButton* del = pictureButton(u"imgDelRegion"_s, QStyle::SP_TrashIcon, style());
    connect(add, &QToolButton::clicked, this, &frmRegionSettings::imgAddRegion_Click);
    connect(del, &QToolButton::clicked, this, &frmRegionSettings::imgDelRegion_Click);

    auto* grid = new QGridLayout(frame);
    grid->addWidget(named<QLabel>(u"Label3(1)"_s, u"Avaliable Regions:"_s), 0, 0);
    // Spans rows 1 to 4 so the sort box, Add and Delete stack up beside it.
    grid->addWidget(m_regionStack, 1, 0, 4, 1);
    grid->addWidget(new QLabel(u"Sort by:"_s), 0, 1);
    grid->addWidget(m_cboSortBy, 1, 1);
    grid->addWidget(add, 2, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(u"Add"_s), 3, 1, Qt::AlignHCenter | Qt::AlignTop);
    auto* delColumn = new QVBoxLayout;
    delColumn->addWidget(del, 0, Qt::AlignHCenter);
    delColumn->addWidget(new QLabel(u"Delete"_s), 0, Qt::AlignHCenter);
    // The stretch keeps the Delete button and its label at the top of the last row.
    delColumn->addStretch(1);
    grid->addLayout(delColumn, 4, 1);
    grid->setColumnStretch(0, 1);
    return frame;
}

QWidget* frmRegionSettings::buildNewRegionPanel() {
    m_frameNewRegion = named<QGroupBox>(u"frameNewRegion"_s);
    m_txtRegion = named<QLineEdit>(u"txtRegion"_s);
    m_txtSite = named<QLineEdit>(u"txtSite"_s);
    m_txtClock = named<QLineEdit>(u"txtClock"_s);
    // Only these two boxes go through eventFilter; the region name box takes any text.
    m_txtSite->installEventFilter(this);
    m_txtClock->installEventFilter(this);
    auto* cancel = named<QPushButton>(u"cmdCancel"_s, u"Cancel"_s);
    auto* save = named<QPushButton>(u"cmdSave"_s, u"Save"_s);
    subDrawButton(cancel, u"StdButton"_s);
    subDrawButton(save, u"StdButton"_s);
    connect(cancel, &QPushButton::clicked, this, &frmRegionSettings::cmdCancel_Click);
    connect(save, &QPushButton::clicked, this, &frmRegionSettings::cmdSave_Click);

    auto* heading = named<QLabel>(u"Label2"_s, u"New Region"_s);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    for (QLineEdit* box : {m_txtSite, m_txtClock})
        box->setMaximumWidth(std::max(SiteClockBoxWidth, widthForDigits(box, SiteClockDigits)));
    auto* siteClock = new QHBoxLayout;
    siteClock->addWidget(m_txtSite);
    siteClock->addWidget(named<QLabel>(u"lblTitle(0)"_s, u"."_s));
    siteClock->addWidget(m_txtClock);
    siteClock->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save);

    auto* grid = new QGridLayout(m_frameNewRegion);
    grid->addWidget(heading, 0, 0, 1, 2);
    grid->addWidget(new QLabel(u"Name:"_s), 1, 0);
    grid->addWidget(m_txtRegion, 1, 1);
    grid->addWidget(named<QLabel>(u"Label6"_s, u"- mapped to -"_s), 2, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(u"Site.Clock:"_s), 3, 0);
    grid->addLayout(siteClock, 3, 1);
    grid->addLayout(buttons, 4, 0, 1, 2);
    // An empty stretching row 5 keeps the fields pinned to the top of the panel.
    grid->setRowStretch(5, 1);
    return m_frameNewRegion;
}

// Every key typed into the site and clock boxes marks the window changed, also one the
// filter then drops; only digits, ".", Backspace, Enter and keys that type nothing (arrows,
// Delete) get through, so a pasted text never reaches them by the keyboard. Tab only moves
// the focus on.
bool frmRegionSettings::eventFilter(QObject* watched, QEvent* event) {
    // Events other than key presses, and events for other widgets, go on to the base class.
    if (event->type() != QEvent::KeyPress || (watched != m_txtSite && watched != m_txtClock))
        return SettingsWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Returns before markRegionsChanged, so moving focus never counts as an edit.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    markRegionsChanged();
    const QString typed = key->text();
    // Empty text (arrows, Shift) and Delete reach the box unfiltered.
    if (typed.isEmpty() || typed.front() == QChar(DeleteKey))
        return false;
    // Returning true consumes the key, so a refused character never reaches the line edit.
    return !clocks::isSiteClockKey(typed.front());
}

// Reads Regions.txt into the region table (a missing file leaves the table as it was) and
// starts the working copy from it.
void frmRegionSettings::subLoadSettings() {
    LoadingScope loading(*this);
    // A false return sets m_regionsUnread, which saveSettings checks before writing anything.
    m_regionsUnread = !settings::blnLoadRegions(m_app);
    // A copy: adds and deletes leave m_app.RegionTable alone until a save reloads it.
    m_working = m_app.RegionTable;
    // Every loaded record starts out kept; only kept records are listed.
    for (model::RegionRecord& region : m_working)
        region.Kept = true;
    subFillRegionList();
}

void frmRegionSettings::subFillRegionList() {
    LoadingScope loading(*this);
    // While the combo box is still empty its index is -1, which the clamp turns into 0, the name
    // sort.
    const auto sort = static_cast<clocks::RegionSort>(std::max(0, m_cboSortBy->currentIndex()));
    m_lstRegions->clear();
    QListWidgetItem* first = nullptr;
    for (std::size_t position = 0; position < m_working.size(); ++position) {
        const model::RegionRecord& region = m_working[position];
        if (!region.Kept)
            continue;
        auto* row = new RegionRow(clocks::regionRowText(region, sort));
        // Stored because sorting moves the row away from its record's position.
        row->setData(PositionRole, static_cast<int>(position));
        m_lstRegions->addItem(row);
        // Prefers the first record in m_working order, not the first in sorted order; for records
        // [A deleted, B, C] no row gets position 0, so the fallback picks the top sorted row.
        if (position == 0)
            first = row;
    }
    if (!first && m_lstRegions->count() > 0)
        first = m_lstRegions->item(0);
    // Null when the list is empty, leaving no current row for Delete to find.
    m_lstRegions->setCurrentItem(first);
}

void frmRegionSettings::cboSortBy_Click() {
    // Rebuilding resets the selection to the first record, not the one selected before.
    subFillRegionList();
}

void frmRegionSettings::imgAddRegion_Click() {
    // Only the name is cleared; the site and clock boxes keep their last text.
    m_txtRegion->clear();
    m_regionStack->setCurrentWidget(m_frameNewRegion);
    m_txtRegion->setFocus();
}

// Also reused by cmdSave_Click to close the panel after an add.
void frmRegionSettings::cmdCancel_Click() {
    m_txtRegion->clear();
    m_regionStack->setCurrentWidget(m_lstRegions);
}

void frmRegionSettings::cmdSave_Click() {
    // The check gets the whole working copy, deleted records included; an empty message means the
    // region can be added.
    const clocks::NewRegionCheck check = clocks::checkNewRegion(
        m_working, m_txtRegion->text(), m_txtSite->text(), m_txtClock->text());
    if (!check.message.isEmpty()) {
        // Any field other than Site or Clock puts the focus on the region name box.
        QLineEdit* focus = check.focus == clocks::RegionField::Site    ? m_txtSite
                           : check.focus == clocks::RegionField::Clock ? m_txtClock
                                                                       : m_txtRegion;
        focus->setFocus();
        m_app.reporter.subMsgCritical(check.message, u"Add Region"_s);
        return;
    }
    // Growing m_working may move its records, which is harmless because rows store indices, not
    // pointers.
    model::RegionRecord& added = m_working.emplace_back();
    added.Valid = true;
    added.Kept = true;
    // The stored Site.Clock is the one checkNewRegion derived, not the raw text of the two boxes.
    added.SiteClock = check.siteClock;
    added.RegionName = m_txtRegion->text();
    subFillRegionList();
    // Runs after subFillRegionList has returned, so its LoadingScope is closed when formLoading()
    // is checked.
    markRegionsChanged();
    cmdCancel_Click();
}

void frmRegionSettings::imgDelRegion_Click() {
    QListWidgetItem* row = m_lstRegions->currentItem();
    // subFillRegionList always selects a row when there is one, so this is reached when the list
    // is empty.
    if (!row) {
        platform::dialogs().messageBox(u"A Region needs to be selected"_s,
                                       Style::OkOnly | Style::Information, u"Delete Region"_s);
        return;
    }
    // at() throws rather than reading past the end if a stored position is out of range.
    model::RegionRecord& region = m_working.at(row->data(PositionRole).toUInt());
    const platform::MsgBoxAnswer answer = platform::dialogs().messageBox(
        u"Sure you want to delete ("_s + region.RegionName + u") Region?"_s,
        Style::YesNoCancel | Style::Information, u"Delete Region"_s);
    // No and Cancel both leave the record as it is.
    if (answer != platform::MsgBoxAnswer::Yes)
        return;
    // Clearing Kept instead of erasing keeps every other row's stored position valid.
    region.Kept = false;
    subFillRegionList();
    markRegionsChanged();
}

void frmRegionSettings::imgSave_Click() {
    saveSettings();
}

void frmRegionSettings::markRegionsChanged() {
    // Inside a LoadingScope, control fills are not edits.
    if (formLoading())
        return;
    markChanged();
    m_imgSave->setEnabled(true);
}

// Regions.txt is replaced whole through a temporary file, so a failed save leaves the old
// file and the window keeps its edits. A file the window could not read is never replaced.
bool frmRegionSettings::saveSettings() {
    QString failure;
    if (m_regionsUnread) {
        m_app.reporter.subMsgCritical(u"The regions were not saved: Regions.txt could not be "
                                      u"read when the window opened (another program may be "
                                      u"using it), and saving would lose the regions it holds."_s,
                                      saveQuestionTitle());
        return false;
    }
    // On failure the working copy and the changed state stay as they are, so the user can try
    // again.
    if (!clocks::blnExportRegions(m_working, failure)) {
        m_app.reporter.subReportError(false, ModuleName, u"blnExportRegions()"_s, QString(), 0,
                                      failure);
        m_app.reporter.subMsgCritical(u"The regions were not saved: Regions.txt could not be "
                                      u"written.\r\n"_s +
                                          failure,
                                      saveQuestionTitle());
        return false;
    }
    clearChanged();
    m_imgSave->setEnabled(false);
    // Rebuilds the working copy from the file just written; if that re-read fails, m_regionsUnread
    // turns true and later saves are refused.
    subLoadSettings();
    return true;
}

// The title used for the close question and for the save failure messages.
QString frmRegionSettings::saveQuestionTitle() const {
    return u"Regional Settings"_s;
}

} // namespace kl::windows::regions
