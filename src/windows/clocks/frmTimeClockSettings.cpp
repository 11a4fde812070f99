// The clock settings window's working copy: the clock list, the shown clock's edits and their
// save. The controls, the service buttons and the tests have files of their own
// (frmTimeClockSettings_layout.cpp, _service_buttons.cpp, _tests.cpp).
#include "windows/clocks/frmTimeClockSettings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/help_topics.h"
#include "base/log_writer.h"
#include "clocks/clock_addresses.h"
#include "clocks/clock_list_choices.h"
#include "clocks/clock_profile_rules.h"
#include "model/build_switches.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "settings/clock_lines.h"
#include "settings/ini_access.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "windows/clocks/clock_profile_editor.h"
#include "windows/clocks/factory_panel.h"
#include "windows/clocks/frmDirectionWizard.h"
#include "windows/clocks/frmTimeClockWizard.h"
#include "windows/controls_held.h"
#include "windows/help_window.h"
#include "windows/list_controls.h"

namespace kl::windows::clocks {

using namespace Qt::StringLiterals;
using platform::MsgBoxAnswer;
namespace Style = platform::MsgBoxStyle;

namespace {

const QString WindowName = u"frmTimeClockSettings"_s;
const QString Caption = u"Time Clock Settings"_s;
const QString SaveQuestion = u"Save changed settings?"_s;
constexpr int SaveQuestionStyle = Style::YesNoCancel | Style::Question | Style::DefaultButton2;

// Holds a loading flag for one fill and puts it back however the fill ends, so an error
// partway never leaves the window deaf to the user.
class LoadingGuard {
public:
    explicit LoadingGuard(bool& flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~LoadingGuard() { m_flag = m_previous; }
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

void fillChoices(QComboBox* combo, const QList<kl::clocks::Choice>& choices,
                 const QString& stored) {
    for (const kl::clocks::Choice& choice : choices)
        combo->addItem(choice.text, choice.itemData);
    combo->setCurrentIndex(kl::clocks::rowForStoredChoice(choices, stored));
}

} // namespace

// The window's commands wait for their clocks with the window's events turning; a Save then
// would replace the clock table that the waiting command reads. The window is held while one
// runs, as the users window holds its controls.
settings_tools::ClockCommandRunner
frmTimeClockSettings::heldWhileRunning(settings_tools::ClockCommandRunner runCommand) {
    if (!runCommand)
        return runCommand;
    return
        [this, runCommand = std::move(runCommand)](qint16 clockIndex, model::CommandCode command) {
            const ControlsHeld held(*this);
            return runCommand(clockIndex, command);
        };
}

frmTimeClockSettings::frmTimeClockSettings(state::AppContext& app,
                                           settings_tools::ClockCommandRunner runCommand,
                                           QWidget* parent)
    : QWidget(parent), m_app(app), m_runCommand(heldWhileRunning(std::move(runCommand))),
      m_data(app), m_backoffice(comms::familyServices(app, m_data), app.ExtDbSettings, {}) {
    setObjectName(WindowName);
    setWindowTitle(Caption);
    addHelpKey(this, [this] { imgHelp_Click(); });
    m_editor = new ClockProfileEditor(app, this);
    m_factoryPanel = new FactoryPanel(app, m_editor);
    m_editor->layout()->addWidget(m_factoryPanel);
    m_factoryPanel->setVisible(model::BuildSwitches::FactoryTester);
    m_profileArea = new QScrollArea(this);
    m_profileArea->setObjectName(u"profileArea"_s);
    m_profileArea->setWidget(m_editor);
    m_profileArea->setWidgetResizable(true);
    m_profileArea->setFrameShape(QFrame::NoFrame);

    auto* body = new QHBoxLayout;
    body->addWidget(buildClockList(), 2);
    body->addWidget(m_profileArea, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildTopBar());
    layout->addLayout(body, 1);
    applyColours();

    connect(m_editor, &ClockProfileEditor::edited, this, &frmTimeClockSettings::markChanged);
    connect(m_editor, &ClockProfileEditor::directionSettingsClicked, this,
            &frmTimeClockSettings::cmdDirectionSettings_Click);
    connect(m_editor, &ClockProfileEditor::firmwareUploadClicked, this,
            &frmTimeClockSettings::cmdFirmwareUpload_Click);
    connect(m_editor, &ClockProfileEditor::testFtpClicked, this,
            &frmTimeClockSettings::cmdTestFTP_Click);
    connect(m_editor, &ClockProfileEditor::testApiClicked, this,
            &frmTimeClockSettings::cmdTestAPI_Click);
    connect(m_factoryPanel, &FactoryPanel::testTimeClockClicked, this,
            &frmTimeClockSettings::cmdTestTimeClock_Click);
    connect(m_factoryPanel, &FactoryPanel::getAssetInfoClicked, this,
            &frmTimeClockSettings::cmdGetAssetInfo_Click);
    connect(m_factoryPanel, &FactoryPanel::setAssetInfoClicked, this,
            &frmTimeClockSettings::cmdSetAssetInfo_Click);
    connect(m_factoryPanel, &FactoryPanel::printClicked, this, [this] { cmdPrint_Click(); });
    connectServiceButtons();
    subLoadSettings();
}

void frmTimeClockSettings::psubFormInit(QWidget* caller) {
    m_app.openForms.subFormLoaded(WindowName, Caption, this);
    m_registered = true;
    m_caller = caller;
}

void frmTimeClockSettings::subLoadSettings() {
    LoadingGuard loading(m_loading);
    fillChoices(m_cboSrchSortBy, kl::clocks::sortChoices(),
                settings::strReadIniFileItem(m_app, WindowName, u"SearchSortOrder"_s, 0));
    fillChoices(m_cboDisplayOrder, kl::clocks::displayChoices(),
                settings::strReadIniFileItem(m_app, WindowName, u"DisplayOrder"_s, 0));
    m_workingClocks = m_app.ClockTable;
    for (model::ClockRecord& clock : m_workingClocks)
        clock.Kept = true;
    m_editClockIndex = -1;
    subFillTimeClocks();
}

// Lists every kept clock of the working copy in the order of the sort choice (the row's data
// is the clock's position) and shows the clock at m_editClockIndex, if listed.
void frmTimeClockSettings::subFillTimeClocks() {
    LoadingGuard loading(m_loading);
    m_lstTimeClocks->clear();
    const qint32 displayOrder = m_cboDisplayOrder->currentData().toInt();
    for (const qint32 position :
         kl::clocks::clockListOrder(m_workingClocks, m_cboSrchSortBy->currentData().toInt(),
                                    displayOrder, m_app.TimeZoneTable)) {
        auto* row = new QListWidgetItem(
            kl::clocks::clockListText(m_workingClocks[size_t(position)], displayOrder));
        row->setData(Qt::UserRole, position);
        m_lstTimeClocks->addItem(row);
    }
    selectListRow(m_editClockIndex);
    const bool shown = m_lstTimeClocks->currentRow() >= 0;
    if (shown)
        showClock(m_editClockIndex);
    else
        m_shownClockPosition = -1;
    m_profileArea->setVisible(shown);
    m_imgDelClock->setVisible(shown);
    m_lblDelClock->setVisible(shown);
}

void frmTimeClockSettings::selectListRow(qint32 position) {
    LoadingGuard loading(m_loading);
    bool found = false;
    qint32 row = -1;
    subListComboFindItem(m_app.reporter, false, QString::number(position), false, m_lstTimeClocks,
                         found, row);
    m_lstTimeClocks->setCurrentRow(row);
}

void frmTimeClockSettings::showClock(qint32 position) {
    // The profile shows the web credentials, so they are opened.
    kl::settings::openWebCredentials(m_app, m_workingClocks[size_t(position)]);
    const auto visit = position == m_shownClockPosition ? ClockProfileEditor::Visit::Continued
                                                        : ClockProfileEditor::Visit::New;
    m_shownClockPosition = position;
    m_editor->showEntries(kl::clocks::profileEntriesOf(m_workingClocks[size_t(position)]), visit);
}

void frmTimeClockSettings::markChanged() {
    m_changed = true;
    m_cmdSave->setEnabled(true);
}

platform::MsgBoxAnswer frmTimeClockSettings::askToSaveChanges() {
    return platform::dialogs().messageBox(SaveQuestion, SaveQuestionStyle, Caption);
}

// Choosing another clock with changes pending asks first. Yes saves them (and stays on the
// clock when they do not pass the checks); No drops the shown clock's edits; Cancel stays on
// the shown clock with its edits.
void frmTimeClockSettings::lstTimeClocks_Click() {
    if (m_loading)
        return;
    const QListWidgetItem* row = m_lstTimeClocks->currentItem();
    const qint32 chosen = row ? row->data(Qt::UserRole).toInt() : -1;
    if (chosen == m_editClockIndex)
        return;
    if (m_changed) {
        const platform::MsgBoxAnswer answer = askToSaveChanges();
        const bool saved = answer == platform::MsgBoxAnswer::Yes &&
                           (m_editClockIndex < 0 || takeShownClock()) && saveWorkingCopy();
        if (answer != platform::MsgBoxAnswer::No && !saved) {
            selectListRow(m_editClockIndex);
            return;
        }
    }
    m_editClockIndex = chosen;
    subFillTimeClocks();
}

void frmTimeClockSettings::cboDisplayOrder_Click() {
    markChanged();
    // The shown clock's edits stay in its fields: the refill shows them again.
    const kl::clocks::ProfileEntries shown = m_editor->entries();
    subFillTimeClocks();
    if (m_editClockIndex >= 0)
        m_editor->showEntries(shown, ClockProfileEditor::Visit::Continued);
}

// The rows are listed again in the chosen order; the choice is stored by Save. It puts the
// shown clock away, so pending edits of that clock go into the working copy first; edits that
// fail the checks keep the clock shown rather than being dropped.
void frmTimeClockSettings::cboSrchSortBy_Click() {
    if (m_changed) {
        if (m_editClockIndex >= 0 && !takeShownClock())
            return;
        m_cmdSave->setEnabled(true);
    }
    m_editClockIndex = -1;
    subFillTimeClocks();
    m_app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                          u"exit cboSrchSortBy_Click()"_s);
}

void frmTimeClockSettings::cmdCloseSettings_Click() {
    if (!m_changed) {
        Form_Unload();
        return;
    }
    const platform::MsgBoxAnswer answer = askToSaveChanges();
    if (answer == platform::MsgBoxAnswer::No) {
        Form_Unload();
        return;
    }
    if (answer != platform::MsgBoxAnswer::Yes)
        return;
    if ((m_editClockIndex < 0 || takeShownClock()) && saveWorkingCopy())
        Form_Unload();
}

void frmTimeClockSettings::cmdSave_Click() {
    if ((m_editClockIndex < 0 || takeShownClock()) && sharedAddressAccepted() && saveWorkingCopy())
        Form_Unload();
}

// Payroll files and run files tell clocks apart by their Site.Clock address only, so a
// table in which two clocks would share one is saved only when the user says so.
bool frmTimeClockSettings::sharedAddressAccepted() {
    const auto shared = kl::clocks::sharedAddress(
        kl::clocks::rebuiltClockTable(m_workingClocks),
        m_editClockIndex < 0 ? -1 : kl::clocks::clockTableIndex(m_workingClocks, m_editClockIndex));
    if (!shared)
        return true;
    return platform::dialogs().messageBox(
               u"Clock %1 is also the address of %2: the clockings of both will carry the "
               u"same address. Save anyway?"_s.arg(shared->address, shared->otherName),
               Style::YesNo | Style::Question, Caption) == platform::MsgBoxAnswer::Yes;
}

// The shown clock must pass its checks before another is added, so no clock is left
// half-edited out of sight.
void frmTimeClockSettings::imgAddClock_Click() {
    if (m_editClockIndex >= 0 && !takeShownClock())
        return;
    frmTimeClockWizard wizard(m_app, this);
    wizard.psubFormInit();
    {
        // Its loop lets events run: a start from one of them is one turn deeper than any work
        // the window was opened from, and so refused while that work holds the run gate.
        const platform::EventTurn turn;
        wizard.exec();
    }
    if (!wizard.pblnSelMade())
        return;
    model::ClockRecord clock = wizard.newClock();
    clock.Kept = true;
    clock.ClockNumber = kl::clocks::freeClockNumber(kl::clocks::rebuiltClockTable(m_workingClocks),
                                                    clock.SiteNumber, m_workingClocks.size());
    m_workingClocks.push_back(clock);
    m_editClockIndex = qint32(m_workingClocks.size()) - 1;
    markChanged();
    subFillTimeClocks();
}

// The clock being deleted is not checked: its fields may be what the user wants rid of.
void frmTimeClockSettings::imgDelClock_Click() {
    if (m_editClockIndex < 0)
        return;
    const platform::MsgBoxAnswer answer = platform::dialogs().messageBox(
        u"You're about to delete this time clock configuration!\r\n\r\n"
        u"Are you sure you want to continue?"_s,
        Style::YesNo | Style::Information, u"Time Clock Configuration"_s);
    if (answer != platform::MsgBoxAnswer::Yes)
        return;
    model::ClockRecord& clock = m_workingClocks[size_t(m_editClockIndex)];
    clock.Kept = false;
    if (saveWorkingCopy()) {
        Form_Unload();
        return;
    }
    clock.Kept = true;
}

// The dialog sends what the file holds for the clock, so pending changes are saved first;
// only "Yes" goes on. The clock table holds the direction settings the terminal took; the
// working copy takes them too, so a later save here keeps them.
void frmTimeClockSettings::cmdDirectionSettings_Click() {
    if (m_editClockIndex < 0)
        return;
    if (m_changed) {
        const platform::MsgBoxAnswer answer = askToSaveChanges();
        if (answer != platform::MsgBoxAnswer::Yes || !takeShownClock() || !saveWorkingCopy())
            return;
    }
    const qint32 tableIndex = kl::clocks::clockTableIndex(m_workingClocks, m_editClockIndex);
    frmDirectionWizard dialog(m_app, m_runCommand, this);
    dialog.psubFormInit(tableIndex);
    {
        const platform::EventTurn turn;
        dialog.exec();
    }
    if (const model::ClockRecord* sent = model::findClock(m_app.ClockTable, tableIndex))
        kl::clocks::copyDirectionSettings(*sent, m_workingClocks[size_t(m_editClockIndex)]);
}

// Checks the shown profile and takes it into the working copy; a problem is shown with the
// field to fix, and the working copy keeps the clock as it was.
bool frmTimeClockSettings::takeShownClock() {
    kl::clocks::ProfileProblem problem;
    if (kl::clocks::validateTimeClock(m_editor->entries(), m_app.ExtDbSettings.ConnectionType,
                                      m_workingClocks[size_t(m_editClockIndex)], problem))
        return true;
    m_editor->focusField(problem.field);
    m_app.reporter.subMsgCritical(problem.message, u"Validation Problem"_s);
    return false;
}

// Makes the working copy the clock table and saves it with every other setting, then reads
// the file back. When the file cannot be written the table goes back to what it was and the
// window keeps its changes. The write lets events run: the window is held meanwhile, so a
// second Save cannot replace the table inside the first.
bool frmTimeClockSettings::saveWorkingCopy() {
    const ControlsHeld held(*this);
    const std::vector<model::ClockRecord> previous = m_app.ClockTable;
    m_app.ClockTable = kl::clocks::rebuiltClockTable(m_workingClocks);
    if (!settings::blnWriteOutIniFile(m_app)) {
        m_app.ClockTable = previous;
        m_app.reporter.subMsgCritical(
            u"The time clocks were not saved: KVDClock.ini could not be written. The audit log "
            u"tells why."_s,
            Caption);
        return false;
    }
    const QString file = settings::kvdClockIniPath();
    settings::subWriteIniFileItem(m_app, WindowName, u"SearchSortOrder"_s,
                                  m_cboSrchSortBy->currentData().toString(), file);
    settings::subWriteIniFileItem(m_app, WindowName, u"DisplayOrder"_s,
                                  m_cboDisplayOrder->currentData().toString(), file);
    if (settings::blnReadIniFiles(m_app))
        settings::blnLoadIniFiles(m_app);
    m_changed = false;
    m_cmdSave->setEnabled(false);
    return true;
}

void frmTimeClockSettings::imgHelp_Click() {
    app::subShowHelpTopic(m_app, app::HtmlHelpContexts::frmTimeClockSettings, objectName());
}

void frmTimeClockSettings::Form_Unload() {
    hide();
    if (m_caller)
        m_caller->show();
    if (m_registered)
        m_app.openForms.subFormUnloaded();
    m_registered = false;
    emit unloaded();
    deleteLater();
}

} // namespace kl::windows::clocks
