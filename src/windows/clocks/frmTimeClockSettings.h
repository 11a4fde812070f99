#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

#include "clock_service/service_buttons.h"
#include "cloud/backoffice_asset_api.h"
#include "comms/program_services.h"
#include "model/clock_record.h"
#include "settings_tools/menu_keys.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace kl::platform {
enum class MsgBoxAnswer : int;
}
namespace kl::state {
struct AppContext;
}

namespace kl::windows::clocks {

class ClockProfileEditor;
class FactoryPanel;

// The "Time Clock Settings" window: the configured clocks in a list on the left, the chosen
// clock's profile on the right, Cancel and Save at the top. It edits a working copy of the
// clock table; the live table and KVDClock.ini change only through a successful save (Save,
// a confirmed delete, or "Yes" to "Save changed settings?"), so the comms engine never sees
// a half-edited clock and a cancelled edit is never stored.
class frmTimeClockSettings final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmTimeClockSettings)

public:
    // Loads the window: fills its lists, restores the display and sort choices and copies
    // the clock table into the working copy. `runCommand` runs a command on one clock of the
    // clock table (the direction dialog's and the firmware update's); without it those
    // commands report failure.
    explicit frmTimeClockSettings(state::AppContext& app,
                                  settings_tools::ClockCommandRunner runCommand = {},
                                  QWidget* parent = nullptr);

    // Registers the window as open and remembers `caller`, which is shown again when the
    // window unloads.
    void psubFormInit(QWidget* caller);
    // What the service buttons reach besides the command runner; none until given.
    void setClockServicePeers(clock_service::ClockServicePeers peers) {
        m_servicePeers = std::move(peers);
    }

signals:
    // The window has unloaded (after a save or Cancel); it deletes itself afterwards.
    void unloaded();

private:
    settings_tools::ClockCommandRunner
    heldWhileRunning(settings_tools::ClockCommandRunner runCommand);
    QWidget* buildTopBar();
    QWidget* buildClockList();
    void applyColours();
    void subLoadSettings();
    void subFillTimeClocks();
    void showClock(qint32 position);
    void markChanged();
    // Asks "Save changed settings?" with Yes, No and Cancel.
    platform::MsgBoxAnswer askToSaveChanges();

    void lstTimeClocks_Click();
    void cboDisplayOrder_Click();
    void cboSrchSortBy_Click();
    void imgHelp_Click();
    void cmdCloseSettings_Click();
    void cmdSave_Click();
    void imgAddClock_Click();
    void imgDelClock_Click();
    void cmdDirectionSettings_Click();
    void cmdFirmwareUpload_Click();
    void cmdTestFTP_Click();
    void cmdTestAPI_Click();
    void cmdTestTimeClock_Click();
    void cmdPrint_Click();
    void cmdGetAssetInfo_Click();
    void cmdSetAssetInfo_Click();
    bool settleEditsBeforeTest();
    void connectServiceButtons();
    void cmdPing_Click();
    void cmdGetSerialNumber_Click();
    void cmdChangeSiteClock_Click();
    void cmdRemoveZKAdmin_Click();
    void cmdSetDirection_Click();
    // Runs `action` on the shown clock's index in the clock table; nothing without a clock.
    void runOnShownClock(
        const std::function<void(state::AppContext&, const settings_tools::ClockCommandRunner&,
                                 qint16)>& action);
    // Checks and saves the edits as Save does, staying open; the shown clock's index in the
    // saved clock table, or nothing when the save did not happen.
    std::optional<qint16> saveForService();
    // The clock table's index of the clock shown, for a service button that sends to the clock
    // as saved; none while no clock is shown, or when the clock shown was added and not saved
    // yet (said in a box).
    std::optional<qint16> savedClockIndex();

    bool takeShownClock();
    bool saveWorkingCopy();
    bool sharedAddressAccepted();
    void selectListRow(qint32 position);
    void Form_Unload();

    // Set once the window is in the open-window register.
    bool m_registered = false;

    state::AppContext& m_app;
    settings_tools::ClockCommandRunner m_runCommand;
    clock_service::ClockServicePeers m_servicePeers;
    QPointer<QWidget> m_caller;
    // The working copy: every clock of the table when the window loaded, then the added
    // ones; a deleted clock stays in place with Kept cleared.
    std::vector<model::ClockRecord> m_workingClocks;
    // Position in the working copy of the clock shown; -1 when none.
    qint32 m_editClockIndex = -1;
    // Position of the clock whose fields the profile holds, so that filling them again for
    // the same clock is told from showing another; -1 when none.
    qint32 m_shownClockPosition = -1;
    // The window holds changes that are not saved.
    bool m_changed = false;
    // Set while the window fills its own list, so the fill is not taken for a user's choice.
    bool m_loading = false;

    QPushButton* m_cmdCloseSettings = nullptr;
    QPushButton* m_cmdSave = nullptr;
    QToolButton* m_imgAddClock = nullptr;
    QToolButton* m_imgDelClock = nullptr;
    QLabel* m_lblDelClock = nullptr;
    QComboBox* m_cboSrchSortBy = nullptr;
    QComboBox* m_cboDisplayOrder = nullptr;
    QListWidget* m_lstTimeClocks = nullptr;
    QScrollArea* m_profileArea = nullptr;
    ClockProfileEditor* m_editor = nullptr;
    FactoryPanel* m_factoryPanel = nullptr;
    // The program's data, which the asset registry's model list refreshes.
    comms::ProgramDataStore m_data;
    // The asset registry's client, which keeps the asset last read or registered for "Set
    // Asset".
    cloud::BackofficeAssetApi m_backoffice;
};

} // namespace kl::windows::clocks
