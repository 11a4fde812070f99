// The clock settings window's service buttons: each acts at once on the clock being edited,
// through the clock service tools.
#include <QPushButton>

#include "clock_service/clock_ping.h"
#include "clock_service/direction_mode.h"
#include "clock_service/firmware_update.h"
#include "clock_service/site_clock_change.h"
#include "clock_service/zk_admin_removal.h"
#include "clocks/clock_profile_rules.h"
#include "platform/dialogs.h"
#include "state/app_context.h"
#include "windows/clocks/clock_profile_editor.h"
#include "windows/clocks/factory_panel.h"
#include "windows/clocks/frmTimeClockSettings.h"

namespace kl::windows::clocks {

namespace service = clock_service;

void frmTimeClockSettings::connectServiceButtons() {
    connect(m_editor, &ClockProfileEditor::familyShown, m_factoryPanel,
            &FactoryPanel::showButtonsFor);
    connect(m_editor, &ClockProfileEditor::pingClicked, this, &frmTimeClockSettings::cmdPing_Click);
    connect(m_editor, &ClockProfileEditor::getSerialNumberClicked, this,
            &frmTimeClockSettings::cmdGetSerialNumber_Click);
    connect(m_editor, &ClockProfileEditor::changeSiteClockClicked, this,
            &frmTimeClockSettings::cmdChangeSiteClock_Click);
    connect(m_editor, &ClockProfileEditor::removeZkAdminClicked, this,
            &frmTimeClockSettings::cmdRemoveZKAdmin_Click);
    connect(m_editor, &ClockProfileEditor::removeR7AdminClicked, this,
            [this] { runOnShownClock(service::cmdRemoveR7SeriesAdmin); });
    FactoryPanel* panel = m_factoryPanel;
    connect(panel, &FactoryPanel::veldaVersionClicked, this,
            [this] { runOnShownClock(service::cmdVeldaVersion); });
    connect(panel, &FactoryPanel::factoryDefaultVersionClicked, this,
            [this] { runOnShownClock(service::cmdFactoryDefaultVersion); });
    connect(panel, &FactoryPanel::setModeClicked, this,
            [this] { runOnShownClock(service::cmdSetMode); });
    connect(panel, &FactoryPanel::setExternalProxClicked, this,
            [this] { runOnShownClock(service::cmdSetExternalProx); });
    connect(panel, &FactoryPanel::setR7ModelClicked, this, [this](const QString& model) {
        runOnShownClock([&model](state::AppContext& app,
                                 const settings_tools::ClockCommandRunner& runCommand,
                                 qint16 clockIndex) {
            service::cmdSetR7Model(app, runCommand, clockIndex, model);
        });
    });
    connect(panel, &FactoryPanel::setDirectionClicked, this,
            &frmTimeClockSettings::cmdSetDirection_Click);
}

void frmTimeClockSettings::runOnShownClock(
    const std::function<void(state::AppContext&, const settings_tools::ClockCommandRunner&,
                             qint16)>& action) {
    if (const std::optional<qint16> clockIndex = savedClockIndex())
        action(m_app, m_runCommand, *clockIndex);
}

// A clock added in this window reaches the clock table only when saved: until then its place
// in the table is past the end, or another clock's.
std::optional<qint16> frmTimeClockSettings::savedClockIndex() {
    if (m_editClockIndex < 0)
        return std::nullopt;
    const qint32 tableIndex = kl::clocks::clockTableIndex(m_workingClocks, m_editClockIndex);
    if (tableIndex < qint32(m_app.ClockTable.size()))
        return qint16(tableIndex);
    platform::dialogs().messageBox(QStringLiteral("Save the clock first"),
                                   platform::MsgBoxStyle::OkOnly |
                                       platform::MsgBoxStyle::Information,
                                   QStringLiteral("Time Clock Configuration"));
    return std::nullopt;
}

// The commands go to the clock as last saved; the FTP login and the address shown in the
// boxes come from the working copy.
void frmTimeClockSettings::cmdFirmwareUpload_Click() {
    const std::optional<qint16> clockIndex = savedClockIndex();
    if (!clockIndex)
        return;
    service::cmdFirmwareUpload(m_app, m_runCommand, *clockIndex,
                               m_workingClocks[size_t(m_editClockIndex)]);
}

// The address as typed, saved or not.
void frmTimeClockSettings::cmdPing_Click() {
    service::cmdPing(m_app, m_editor->pingHost());
}

void frmTimeClockSettings::cmdGetSerialNumber_Click() {
    const std::optional<qint16> clockIndex = savedClockIndex();
    if (!clockIndex)
        return;
    const std::optional<QString> key =
        service::cmdGetSerialNumber(m_app, m_runCommand, *clockIndex);
    if (!key)
        return;
    m_editor->setSerialNumber(*key);
}

// The new numbers are sent only once they are saved, so the clock and the file never
// disagree about them; when the clock keeps its old numbers, the window shows them again.
void frmTimeClockSettings::cmdChangeSiteClock_Click() {
    if (m_editClockIndex < 0)
        return;
    const service::SiteClockChange outcome = service::cmdChangeSiteClock(
        m_app, m_runCommand, kl::clocks::clockTableIndex(m_workingClocks, m_editClockIndex),
        [this] { return saveForService(); });
    if (outcome == service::SiteClockChange::NotSent)
        return;
    m_editor->hideChangeSiteClock();
    if (outcome != service::SiteClockChange::Refused)
        return;
    model::ClockRecord& shown = m_workingClocks[size_t(m_editClockIndex)];
    if (const model::ClockRecord* stored = model::findClock(
            m_app.ClockTable, kl::clocks::clockTableIndex(m_workingClocks, m_editClockIndex))) {
        shown.SiteNumber = stored->SiteNumber;
        shown.ClockNumber = stored->ClockNumber;
    }
    showClock(m_editClockIndex);
}

std::optional<qint16> frmTimeClockSettings::saveForService() {
    if (!takeShownClock() || !sharedAddressAccepted() || !saveWorkingCopy())
        return std::nullopt;
    return qint16(kl::clocks::clockTableIndex(m_workingClocks, m_editClockIndex));
}

// The clock's address and numbers come from the window's copy, as typed.
void frmTimeClockSettings::cmdRemoveZKAdmin_Click() {
    if (m_editClockIndex < 0)
        return;
    service::cmdRemoveZKAdmin(m_app, m_servicePeers.zkClock,
                              m_workingClocks[size_t(m_editClockIndex)]);
}

// The flags go to the clock table and the file first; the window's copy then takes what they
// hold, the old flags again when the terminal refused the new ones.
void frmTimeClockSettings::cmdSetDirection_Click() {
    FactoryPanel* panel = m_factoryPanel;
    const std::optional<qint32> choice = panel->directionChoice();
    if (!choice)
        platform::dialogs().messageBox(
            QStringLiteral("Please choose a direction mode from the list."),
            platform::MsgBoxStyle::OkOnly | platform::MsgBoxStyle::Information,
            QStringLiteral("Time clock Settings"));
    const std::optional<qint16> clockIndex = choice ? savedClockIndex() : std::nullopt;
    if (clockIndex) {
        service::cmdSetDirection(m_app, m_runCommand, *clockIndex, *choice);
        if (const model::ClockRecord* stored = model::findClock(m_app.ClockTable, *clockIndex))
            kl::clocks::copyDirectionSettings(*stored, m_workingClocks[size_t(m_editClockIndex)]);
    }
    panel->resetDirection();
}

} // namespace kl::windows::clocks
