/*
 * Runs factory commands on clocks picked in a check list: firmware upload, setting the model, and
 * switching DDMM access on or off. The window works on its own copy of the clock table, whose
 * Selected and StatusText fields drive the list; a tick goes back into the copy through the clock
 * index stored in the entry. Each command goes through runAction, which blocks re-entry with
 * m_running and disables the buttons and the list. It then hands the action a services bundle
 * holding the command runner and a callback that refills the list. Refill, select and refresh all
 * suppress the itemChanged feedback under a loading scope.
 */
#include "windows/factory_tools/frmFactory.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/help_topics.h"
#include "base/file_helpers.h"
#include "settings/bio_file_names.h"
#include "state/app_context.h"
#include "windows/frmInvisible.h"

namespace kl::windows::factory_tools {

using namespace Qt::StringLiterals;
using clock_service::FactoryRunServices;
using kl::employees::ClockSort;

frmFactory::frmFactory(state::AppContext& app, settings_tools::ClockCommandRunner runCommand,
                       QWidget* parent)
    : SettingsWindow(app, u"frmFactory"_s, u"Factory Settings"_s, parent),
      m_runCommand(std::move(runCommand)) {
    // The loading scope covers the build and the first load, so filling the list does not count as
    // ticking.
    LoadingScope loading(*this);
    setWindowTitle(u"Users"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildHeaderBand(u"Close"_s, false, HelpButton::OwnPicture));

    auto* grid = new QGridLayout;
    layout->addLayout(grid, 1);
    grid->addWidget(new QLabel(u"Sort by:"_s, this), 0, 0);
    m_cboSortTimeClocksBy = new QComboBox(this);
    m_cboSortTimeClocksBy->setObjectName(u"cboSortTimeClocksBy"_s);
    // sort() reads the item data 0, 1 and 2 back as ClockSort values, so this order has to match
    // that enum.
    m_cboSortTimeClocksBy->addItem(u"Clock Name"_s, 0);
    m_cboSortTimeClocksBy->addItem(u"Site.Clock"_s, 1);
    m_cboSortTimeClocksBy->addItem(u"IP/Comm/Phone #"_s, 2);
    grid->addWidget(m_cboSortTimeClocksBy, 0, 1);
    auto* help = new QToolButton(this);
    help->setObjectName(u"imgHelp"_s);
    help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    help->setAutoRaise(true);
    help->setToolTip(u"Online help"_s);
    grid->addWidget(help, 0, 2, Qt::AlignRight);
    grid->addWidget(new QLabel(u"Time Clocks:"_s, this), 1, 0);
    m_lstTimeClocks = new QListWidget(this);
    m_lstTimeClocks->setObjectName(u"lstTimeClocks"_s);
    // The list spans all three columns of row 2; the grid takes the window's spare height.
    grid->addWidget(m_lstTimeClocks, 2, 0, 1, 3);

    // Every button made here goes into m_buttons, which setActionControlsEnabled switches as one
    // during a run.
    auto addButton = [&](const QString& name, const QString& text, const QString& style, int row,
                         int column) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        subDrawButton(button, style);
        grid->addWidget(button, row, column);
        m_buttons.push_back(button);
        return button;
    };
    QPushButton* selectAll =
        addButton(u"cmdSelectALLTimeClocks"_s, u"Sel All"_s, u"StdButton"_s, 3, 0);
    QPushButton* selectNone =
        addButton(u"cmdSelectNoTimeClocks"_s, u"Sel None"_s, u"StdButton"_s, 3, 1);
    QPushButton* refresh = addButton(u"cmdRefresh"_s, u"Refresh Screen"_s, u"StdButton"_s, 3, 2);
    QPushButton* firmware =
        addButton(u"cmdFirmwareUpload"_s, u"Update Firmware"_s, u"WarmButton"_s, 4, 0);
    QPushButton* model = addButton(u"cmdSetModel"_s, u"Set Model"_s, u"WarmButton"_s, 4, 1);
    QPushButton* enable =
        addButton(u"cmdSetDDMMAccess"_s, u"Enable 5183XDDMM"_s, u"WarmButton"_s, 5, 0);
    QPushButton* disable =
        addButton(u"cmdResetDDMMAccess"_s, u"Disable 5183XDDMM"_s, u"WarmButton"_s, 5, 1);
    // The close button joins m_buttons so it is disabled during a run; its handler also checks
    // m_running.
    m_buttons.push_back(m_cmdCloseSettings);

    // The combo is not in m_buttons. A sort change rebuilds the list from the copy, where the
    // ticks are kept, under a loading scope.
    connect(m_cboSortTimeClocksBy, &QComboBox::currentIndexChanged, this, [this] {
        LoadingScope refilling(*this);
        subRefreshClockList();
    });
    connect(m_lstTimeClocks, &QListWidget::itemChanged, this, &frmFactory::lstTimeClocks_ItemCheck);
    // Inside the lambda the local pointer named selectAll would hide the member function, so the
    // call goes through this->.
    connect(selectAll, &QPushButton::clicked, this, [this] { this->selectAll(true); });
    connect(selectNone, &QPushButton::clicked, this, [this] { this->selectAll(false); });
    connect(refresh, &QPushButton::clicked, this, &frmFactory::cmdRefresh_Click);
    connect(help, &QToolButton::clicked, this,
            [this] { app::subShowHelpTopic(m_app, helpTopic(), objectName()); });
    connect(firmware, &QPushButton::clicked, this, [this] {
        // Each action receives the application context, the clock copy and the services built for
        // this run.
        runAction([this](const clock_service::FactoryRunServices& services) {
            clock_service::factoryFirmwareUpload(m_app, m_clocks, services);
        });
    });
    connect(model, &QPushButton::clicked, this, [this] {
        runAction([this](const clock_service::FactoryRunServices& services) {
            clock_service::factorySetModel(m_app, m_clocks, services);
        });
    });
    connect(enable, &QPushButton::clicked, this, [this] {
        runAction([this](const clock_service::FactoryRunServices& services) {
            clock_service::factorySetDdmmAccess(m_app, m_clocks, services, true);
        });
    });
    connect(disable, &QPushButton::clicked, this, [this] {
        runAction([this](const clock_service::FactoryRunServices& services) {
            clock_service::factorySetDdmmAccess(m_app, m_clocks, services, false);
        });
    });
    connect(m_cmdCloseSettings, &QPushButton::clicked, this, [this] {
        // Closing is refused while a run is going.
        if (!m_running)
            Form_Unload();
    });

    applyWindowColours();
    subLoadSettings();
    subCheckSelections();
}

// The employee file is left as it is: refreshing it from an outside export is the users
// window's work, never a side effect of opening this one.
void frmFactory::subLoadSettings() {
    LoadingScope loading(*this);
    // Each load takes a fresh copy; clearing Selected and StatusText affects only the copy.
    m_clocks = m_app.ClockTable;
    for (model::ClockRecord& clock : m_clocks) {
        clock.Selected = false;
        clock.StatusText.clear();
    }
    subRefreshClockList();
}

void frmFactory::subRefreshClockList() {
    m_lstTimeClocks->clear();
    // factoryListOrder yields indices into m_clocks in display order. This list has no sorting of
    // its own, so that order is what shows.
    for (qint16 index : clock_service::factoryListOrder(m_clocks, sort())) {
        const model::ClockRecord& clock = m_clocks[index];
        auto* item = new QListWidgetItem(clock_service::factoryListEntry(clock, sort()));
        // lstTimeClocks_ItemCheck and selectAll use this stored index to reach the clock.
        item->setData(Qt::UserRole, index);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Ticks are restored from the copy, so a refill keeps the selection.
        item->setCheckState(clock.Selected ? Qt::Checked : Qt::Unchecked);
        m_lstTimeClocks->addItem(item);
    }
    m_lstTimeClocks->setCurrentRow(-1);
}

void frmFactory::subCheckSelections() {
    QString failure;
    // Only ensures the folder exists. A failure is reported with error number 0 and the window
    // carries on.
    if (!base::subCreateFolder(settings::bioImagesFolder(m_app.settings), failure))
        m_app.reporter.subReportError(false, u"frmFactory"_s, u"subCheckSelections"_s, {}, 0,
                                      failure);
}

bool frmFactory::anyClockSelected() const {
    // Looks at every clock in the copy, listed or not.
    return std::any_of(m_clocks.begin(), m_clocks.end(),
                       [](const model::ClockRecord& clock) { return clock.Selected; });
}

void frmFactory::lstTimeClocks_ItemCheck(QListWidgetItem* item) {
    // Refills and selectAll set check states under a loading scope; this return keeps those from
    // writing back.
    if (formLoading())
        return;
    // The index subRefreshClockList stored, a position in m_clocks.
    const qint16 index = static_cast<qint16>(item->data(Qt::UserRole).toInt());
    m_clocks[index].Selected = item->checkState() == Qt::Checked;
    subCheckSelections();
}

// Every clock is marked, unlisted ones included; the statuses show with the next refill.
void frmFactory::selectAll(bool selected) {
    // Ignored while a run is going, so the clocks a run started with stay marked.
    if (m_running)
        return;
    LoadingScope loading(*this);
    for (model::ClockRecord& clock : m_clocks)
        clock.Selected = selected;
    for (int row = 0; row < m_lstTimeClocks->count(); ++row) {
        QListWidgetItem* item = m_lstTimeClocks->item(row);
        item->setCheckState(selected ? Qt::Checked : Qt::Unchecked);
        // Status text is set only for clocks that have an entry: "Pending" when marked, cleared
        // otherwise. Unlisted clocks keep theirs.
        m_clocks[item->data(Qt::UserRole).toInt()].StatusText = selected ? u"Pending"_s : QString();
    }
    m_lstTimeClocks->setCurrentRow(-1);
    subCheckSelections();
}

void frmFactory::cmdRefresh_Click() {
    if (m_running)
        return;
    // subLoadSettings opens its own loading scope, so the rebuilt list does not feed back.
    subLoadSettings();
    subCheckSelections();
}

void frmFactory::runAction(
    const std::function<void(const clock_service::FactoryRunServices&)>& action) {
    // A second action started while one runs returns at once.
    if (m_running)
        return;
    m_running = true;
    setActionControlsEnabled(false);
    // The refill callback lets the action redraw the list mid-run, and its loading scope keeps
    // those check states from reaching lstTimeClocks_ItemCheck. Firmware timing stays at its
    // defaults.
    const clock_service::FactoryRunServices services{m_runCommand,
                                                     [this] {
                                                         LoadingScope refilling(*this);
                                                         subRefreshClockList();
                                                     },
                                                     clock_service::FirmwareUpdateTiming{}};
    // The action runs to its end before the controls come back and m_running clears.
    action(services);
    setActionControlsEnabled(true);
    m_running = false;
}

// The ticks stay as they were while an action runs, so it serves the clocks it started with.
void frmFactory::setActionControlsEnabled(bool enabled) {
    for (QPushButton* button : m_buttons)
        button->setEnabled(enabled);
    m_lstTimeClocks->setEnabled(enabled);
}

kl::employees::ClockSort frmFactory::sort() const {
    // Reads the combo's item data; the values are set in the constructor.
    return static_cast<kl::employees::ClockSort>(m_cboSortTimeClocksBy->currentData().toInt());
}

int frmFactory::helpTopic() const {
    return app::HtmlHelpContexts::frmFactory;
}

} // namespace kl::windows::factory_tools
