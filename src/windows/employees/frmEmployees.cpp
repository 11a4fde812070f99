/*
 * Builds the "Users" window and keeps its two check lists in step with the Selected flags of the
 * application's user table and of the window's own copy of the clock table. The constructor builds
 * two sorted list frames and the command column, wires the signals, then loads the data. Each
 * refill runs under a LoadingScope, so the itemChanged signals it raises are ignored. A tick made
 * by the user goes through itemChecked into the matching record, found by the table index stored
 * in the entry. The command buttons hand the clock copy to a UserCommandRuns member while every
 * control is blocked, and afterwards refill the user list for the runs that ask for it.
 */
#include "windows/employees/frmEmployees.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/help_topics.h"
#include "base/error_numbers.h"
#include "base/file_helpers.h"
#include "employees/user_list_rules.h"
#include "settings/bio_file_names.h"
#include "state/app_context.h"
#include "windows/colours.h"
#include "windows/frmInvisible.h"
#include "windows/schedule_settings/form_helpers.h"

namespace kl::windows::employees {

using namespace Qt::StringLiterals;
using kl::employees::ClockSort;
using kl::employees::UserCommandRuns;
using kl::employees::UserSort;

namespace {

using schedule_settings::named;

// Window name passed to the base class and given as the source in error reports.
const QString Module = u"frmEmployees"_s;

// Stores `row`, the record's index in its table, under UserRole. The lists sort by text, so an
// entry's place in the list says nothing about its record; only this stored index links the two.
QListWidgetItem* checkableEntry(QListWidget* list, const QString& text, qint32 row, bool checked) {
    auto* item = new QListWidgetItem(text);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, row);
    list->addItem(item);
    return item;
}

} // namespace

frmEmployees::frmEmployees(state::AppContext& app, kl::employees::SingleCommandRun runCommand,
                           QWidget* parent)
    : SettingsWindow(app, Module, u"User List"_s, parent), m_runs(app, std::move(runCommand)) {
    // Keeps the window in its loading state for the whole build, so signals raised while controls
    // are created and filled are not taken as user edits.
    LoadingScope loading(*this);
    setWindowTitle(u"Users"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildHeaderBand(u"Cancel"_s, false));
    auto* body = new QHBoxLayout;
    // The users frame gets three parts of the width and the clocks frame two; the command column
    // takes only the width its buttons need.
    body->addWidget(buildUsersFrame(), 3);
    body->addWidget(buildClocksFrame(), 2);
    body->addWidget(buildCommandColumn());
    layout->addLayout(body, 1);
    // The whole command column shows only when biometrics are enabled in the settings; the two
    // lists show either way.
    m_frameBioFunctions->setVisible(m_app.settings.BiometricsEnabled);
    applyWindowColours();
    setBackColour(m_frameBioFunctions, frmInvisible::get().lblFormContenceColour.back);
    // Wiring comes after every control exists, because connectReactions finds most buttons by
    // object name. Loading comes after wiring but still inside the loading scope.
    connectReactions();
    subLoadSettings();
    subUpdateSelectionState();
}

int frmEmployees::helpTopic() const {
    return app::HtmlHelpContexts::frmEmployees;
}

QWidget* frmEmployees::buildUsersFrame() {
    // Each sort entry carries its UserSort value as item data, and subFillEmployeeList reads it
    // back from the current entry. The first entry added becomes the starting sort.
    return buildListFrame({u"frameUsers"_s, u"Users"_s, u"Label1(1)"_s, u"cboSortEmployeesBy"_s,
                           u"cmdSelectALL"_s, u"cmdSelectNone"_s, u"lstEmployees"_s},
                          {{u"Employee name"_s, int(UserSort::EmployeeName)},
                           {u"Card number"_s, int(UserSort::CardNumber)}},
                          m_cboSortEmployeesBy, m_lstEmployees);
}

QWidget* frmEmployees::buildClocksFrame() {
    // Same shape as the users frame, but with ClockSort values, which subFillClockCheckList reads
    // back.
    return buildListFrame({u"frameClocks"_s, u"Time Clocks"_s, u"Label1(0)"_s,
                           u"cboSortTimeClocksBy"_s, u"cmdSelectALLTimeClocks"_s,
                           u"cmdSelectNoTimeClocks"_s, u"lstTimeClocks"_s},
                          {{u"Clock Name"_s, int(ClockSort::ClockName)},
                           {u"Site.Clock"_s, int(ClockSort::SiteClock)},
                           {u"IP/Comm/Phone #"_s, int(ClockSort::Address)}},
                          m_cboSortTimeClocksBy, m_lstTimeClocks);
}

// A frame of the two lists: "Sort by:" with its choices, All and None, and the sorted list
// with check boxes.
QWidget* frmEmployees::buildListFrame(const ListFrameNames& names,
                                      const QList<std::pair<QString, int>>& sorts,
                                      QComboBox*& combo, QListWidget*& list) {
    auto* frame = named<QGroupBox>(names.frame, this);
    frame->setTitle(names.title);
    auto* sortLabel = named<QLabel>(names.label, frame);
    sortLabel->setText(u"Sort by:"_s);
    // `combo` and `list` are references to the caller's members, so the window's pointers are set
    // here and must be set before connectReactions runs.
    combo = named<QComboBox>(names.combo, frame);
    for (const auto& [text, value] : sorts)
        combo->addItem(text, value);
    auto* bar = new QHBoxLayout;
    bar->addWidget(sortLabel);
    bar->addWidget(combo, 1);
    for (const auto& [name, caption] : {std::pair{names.all, u"All"_s}, {names.none, u"None"_s}}) {
        // connectReactions finds the All and None buttons only by these object names, so the names
        // in ListFrameNames must match the ones it asks for.
        auto* button = named<QPushButton>(name, frame);
        button->setText(caption);
        subDrawButton(button, u"StdButton"_s);
        bar->addWidget(button);
    }
    list = named<QListWidget>(names.list, frame);
    // Text sorting is how the sort combo changes the order: the entry text built for the chosen
    // sort decides where each entry lands.
    list->setSortingEnabled(true);
    auto* layout = new QVBoxLayout(frame);
    layout->addLayout(bar);
    layout->addWidget(list, 1);
    return frame;
}

QPushButton* frmEmployees::commandButton(QWidget* column, const QString& name,
                                         const QString& caption) {
    auto* button = named<QPushButton>(name, column);
    button->setText(caption);
    subDrawButton(button, u"StdButton"_s);
    // The column must already own a layout; buildCommandColumn creates one before its first call.
    column->layout()->addWidget(button);
    return button;
}

QWidget* frmEmployees::buildCommandColumn() {
    m_frameBioFunctions = named<QWidget>(u"frameBioFunctions"_s, this);
    auto* layout = new QVBoxLayout(m_frameBioFunctions);
    commandButton(m_frameBioFunctions, u"cmdRefresh"_s, u"Refresh Screen"_s);
    commandButton(m_frameBioFunctions, u"cmdSendSelectedImages"_s, u"Send Profiles"_s);
    commandButton(m_frameBioFunctions, u"cmdGetSelectedImages"_s, u"Get Profiles"_s);
    commandButton(m_frameBioFunctions, u"cmdDeleteSelectedImages"_s, u"Delete Templates"_s);
    // Kept on the window but never shown: nothing offers these three.
    for (const auto& [name, caption] :
         {std::pair{u"cmdEditSelectedImage"_s, u"Edit Profile"_s},
          std::pair{u"cmdSetSelectedImagesActive"_s, u"Activate Profiles"_s},
          std::pair{u"cmdSetSelectedImagesToInactive"_s, u"Suspend Profiles"_s}})
        commandButton(m_frameBioFunctions, name, caption)->setVisible(false);
    // The stretch keeps the visible buttons packed at the top of the column.
    layout->addStretch(1);
    return m_frameBioFunctions;
}

void frmEmployees::connectReactions() {
    connect(m_cmdCloseSettings, &QPushButton::clicked, this, &frmEmployees::cmdCloseSettings_Click);
    // Changing the sort rebuilds the list under a loading scope. The ticks come back from the
    // records' Selected flags, so no check mark is lost.
    connect(m_cboSortEmployeesBy, &QComboBox::currentIndexChanged, this, [this] {
        LoadingScope loading(*this);
        subFillEmployeeList();
    });
    connect(m_cboSortTimeClocksBy, &QComboBox::currentIndexChanged, this, [this] {
        LoadingScope loading(*this);
        subFillClockCheckList();
    });
    // The bool tells itemChecked which table the toggled entry belongs to.
    connect(m_lstEmployees, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { itemChecked(item, true); });
    connect(m_lstTimeClocks, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { itemChecked(item, false); });
    // Finds a button by the object name it was given when built; the three hidden command buttons
    // are wired this way too.
    const auto button = [this](const QString& name) {
        return findChild<QPushButton*>(name);
    };
    connect(button(u"cmdSelectALL"_s), &QPushButton::clicked, this,
            [this] { selectAll(true, true); });
    connect(button(u"cmdSelectNone"_s), &QPushButton::clicked, this,
            [this] { selectAll(true, false); });
    connect(button(u"cmdSelectALLTimeClocks"_s), &QPushButton::clicked, this,
            [this] { selectAll(false, true); });
    connect(button(u"cmdSelectNoTimeClocks"_s), &QPushButton::clicked, this,
            [this] { selectAll(false, false); });
    connect(button(u"cmdRefresh"_s), &QPushButton::clicked, this, &frmEmployees::cmdRefresh_Click);
    // The second argument asks for a user-list refill after a run that went ahead: send, get and
    // delete pass true, while activate and suspend pass false.
    connect(button(u"cmdSendSelectedImages"_s), &QPushButton::clicked, this,
            [this] { runCommand(&UserCommandRuns::cmdSendSelectedImages_Click, true); });
    connect(button(u"cmdGetSelectedImages"_s), &QPushButton::clicked, this,
            [this] { runCommand(&UserCommandRuns::cmdGetSelectedImages_Click, true); });
    connect(button(u"cmdDeleteSelectedImages"_s), &QPushButton::clicked, this,
            [this] { runCommand(&UserCommandRuns::cmdDeleteSelectedImages_Click, true); });
    connect(button(u"cmdSetSelectedImagesActive"_s), &QPushButton::clicked, this,
            [this] { runCommand(&UserCommandRuns::cmdSetSelectedImagesActive_Click, false); });
    connect(button(u"cmdSetSelectedImagesToInactive"_s), &QPushButton::clicked, this,
            [this] { runCommand(&UserCommandRuns::cmdSetSelectedImagesToInactive_Click, false); });
}

// Reloads the users and takes a fresh copy of the clock table: everything comes back
// unchecked.
void frmEmployees::subLoadSettings() {
    // Users load first, then clocks. The clock copy is taken afresh from the application's table
    // each time, and clearing Selected here touches only that copy.
    kl::employees::loadUserTable(m_app);
    subFillEmployeeList();
    m_clocks = m_app.ClockTable;
    for (model::ClockRecord& clock : m_clocks)
        clock.Selected = false;
    subFillClockCheckList();
}

void frmEmployees::subFillEmployeeList() {
    // The combo holds UserSort values as item data (see buildUsersFrame).
    const auto sort = UserSort(m_cboSortEmployeesBy->currentData().toInt());
    m_lstEmployees->clear();
    for (const model::EmployeeRecord& user : m_app.EmployeeTable)
        checkableEntry(m_lstEmployees,
                       kl::employees::userEntryText(user, sort, m_app.settings.BiometricsEnabled),
                       user.ListIndex, user.Selected);
    // Row -1 clears the current entry, so no row stays highlighted after a rebuild.
    m_lstEmployees->setCurrentRow(-1);
}

void frmEmployees::subFillClockCheckList() {
    const auto sort = ClockSort(m_cboSortTimeClocksBy->currentData().toInt());
    m_lstTimeClocks->clear();
    for (qsizetype index = 0; index < qsizetype(m_clocks.size()); ++index) {
        const model::ClockRecord& clock = m_clocks[size_t(index)];
        // A disabled clock gets no entry but keeps its place in m_clocks, and the stored row is
        // its index there. E.g. clocks [A enabled, B disabled, C enabled] give two entries holding
        // rows 0 and 2.
        if (clock.Enabled)
            checkableEntry(m_lstTimeClocks, kl::employees::clockEntryText(clock, sort),
                           qint32(index), clock.Selected);
    }
    m_lstTimeClocks->setCurrentRow(-1);
}

void frmEmployees::subUpdateSelectionState() {
    QString failure;
    // Only makes sure the folder named by bioImagesFolder exists. A failure is reported with
    // PathNotFound and the window carries on.
    if (!base::subCreateFolder(settings::bioImagesFolder(m_app.settings), failure))
        m_app.reporter.subReportError(false, Module, u"subUpdateSelectionState"_s, QString(),
                                      base::ErrorNumber::PathNotFound, failure);
}

bool frmEmployees::usersChecked() const {
    // Reads the application's user table, where itemChecked and selectAll keep the user ticks.
    return kl::employees::anyUserChecked(m_app.EmployeeTable);
}

bool frmEmployees::clocksChecked() const {
    // Asks over the window's clock copy rather than the application's table, because only the copy
    // carries the clock ticks.
    return kl::employees::anyEnabledClockChecked(m_clocks);
}

// The row is the toggled entry's own: the list's current entry may be another one.
void frmEmployees::itemChecked(QListWidgetItem* item, bool users) {
    // Refills and selectAll set check states under a loading scope; this return stops those
    // changes from writing back into the tables.
    if (formLoading() || !item)
        return;
    const qint32 row = item->data(Qt::UserRole).toInt();
    const bool checked = item->checkState() == Qt::Checked;
    // A stored row outside its table changes nothing, but the folder check below still runs.
    if (users && row >= 0 && row < qint32(m_app.EmployeeTable.size()))
        m_app.EmployeeTable[size_t(row)].Selected = checked;
    else if (!users && row >= 0 && row < qint32(m_clocks.size()))
        m_clocks[size_t(row)].Selected = checked;
    subUpdateSelectionState();
}

void frmEmployees::selectAll(bool users, bool checked) {
    if (users) {
        for (model::EmployeeRecord& user : m_app.EmployeeTable)
            user.Selected = checked;
    } else {
        // Which clocks change is left to checkEnabledClocks; the list below holds entries for
        // enabled clocks only.
        kl::employees::checkEnabledClocks(m_clocks, checked);
    }
    QListWidget* list = users ? m_lstEmployees : m_lstTimeClocks;
    {
        // The tables are set above; each tick need not be taken back into them one by one.
        LoadingScope loading(*this);
        // Every entry is ticked or cleared to match the flags just set.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    subUpdateSelectionState();
    list->setCurrentRow(-1);
}

// Everything comes back unchecked, and so do the selection flags: a run started after a
// refresh finds nothing checked instead of acting on stale marks.
void frmEmployees::cmdRefresh_Click() {
    // subLoadSettings opens no scope of its own, so this one keeps the rebuilt lists from feeding
    // back into the tables.
    LoadingScope loading(*this);
    subLoadSettings();
    subUpdateSelectionState();
}

void frmEmployees::runCommand(bool (UserCommandRuns::*run)(const kl::employees::UserRunSelection&),
                              bool refill) {
    setControlsEnabled(false);
    // The run gets the clock copy, whose Selected flags are the clock ticks. It returns whether it
    // went ahead, and the controls come back whether or not it did.
    const bool ran = (m_runs.*run)({m_clocks});
    setControlsEnabled(true);
    if (ran && refill) {
        // The refill shows what the run changed in the user table, and the loading scope stops its
        // check states from flowing back through itemChecked.
        LoadingScope loading(*this);
        subFillEmployeeList();
    }
}

void frmEmployees::setControlsEnabled(bool enabled) {
    // findChildren searches at every depth, so the list frames' buttons, the hidden command
    // buttons and any push button in the header band are all covered.
    for (QWidget* control : findChildren<QWidget*>()) {
        if (qobject_cast<QPushButton*>(control) || qobject_cast<QListWidget*>(control) ||
            qobject_cast<QComboBox*>(control))
            control->setEnabled(enabled);
    }
}

} // namespace kl::windows::employees
