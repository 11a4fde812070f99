/*
 * Collects plain pointers, which the structs never delete, to every widget of the application
 * settings window, grouped by tab. buildSettingsTabs creates the widgets and stores them here. The
 * window's handlers then reach each control through the same fields of its member c, so every
 * pointer must be set before the handlers are connected. All pointers start null. The fixed-size
 * arrays take their lengths from model and settings constants, so their element counts match the
 * stored settings they show.
 */
#pragma once

#include <array>

#include "model/ext_db_settings.h"
#include "model/settings_record.h"
#include "settings/command_profile.h"

// Forward declarations are enough because the structs hold only pointers; code that calls a
// widget's members includes the Qt header itself.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QWidget;

namespace kl::windows::app_settings {

// The controls of one export slot's page.
struct ExportSlotControls {
    // There is one of these per export slot, at the slot's index in exportSlots; the reactions
    // capture that index and redraw only that slot's page.
    QWidget* frameExportProfile = nullptr;
    QComboBox* cmbFileType = nullptr;
    QLabel* lblDirectory = nullptr;
    QLineEdit* txtBrowse = nullptr;
    QPushButton* cmdBrowseDirectory = nullptr;
    QCheckBox* chkNotesEnabled = nullptr;
    // Edits to server ID, client name or client ID redraw lblFileExample for the same slot through
    // subShowAdpFileExample.
    QGroupBox* frameADPDetails = nullptr;
    QLineEdit* txtServerID = nullptr;
    QLineEdit* txtClientName = nullptr;
    QLineEdit* txtClientID = nullptr;
    QLineEdit* txtContactName = nullptr;
    QLineEdit* txtContactPhone = nullptr;
    QLineEdit* txtContactEmail = nullptr;
    QCheckBox* chkADPTestMode = nullptr;
    QLabel* lblFileExample = nullptr;
};

// Every control of the application settings window, named as its objectName (an element of
// a control array carries its index after the name: "chbCommands14", "txtBrowse0").
struct AppSettingsControls {
    QTabWidget* TabsSettings = nullptr;

    // Import/Export
    QGroupBox* frameProfile = nullptr;
    QCheckBox* chbTranFileLockout = nullptr;
    QCheckBox* chbCreateZeoLengthExports = nullptr;
    QCheckBox* chbR7LegacyJobCostingEnabled = nullptr;
    QCheckBox* chbLockToTempovant = nullptr;
    QTabWidget* TabsExportProfiles = nullptr;
    // Slot 0 is the slot that chbLockToTempovant writes the desktop product's database folder
    // into.
    std::array<ExportSlotControls, model::ExportSlotCount> exportSlots;

    // Network
    QWidget* frameNetwork = nullptr;
    QCheckBox* chbCommsIntegrityCheck = nullptr;
    QCheckBox* chbLegacySiteUnitEnabled = nullptr;
    // Shown only after chbLegacySiteUnitEnabled is ticked and its warning is answered Yes.
    QGroupBox* frameAdvancedSettings = nullptr;
    QLineEdit* txtPaginationSize = nullptr;
    QCheckBox* chbAutoDHCP = nullptr;
    // Hidden while chbAutoDHCP is ticked; it is shown only when unticking is confirmed.
    QGroupBox* frameDHCP = nullptr;
    QLineEdit* txtLocalIP = nullptr;
    QLineEdit* txtLocalIpPort = nullptr;
    QLineEdit* txtRemoteIpPort = nullptr;

    // Timeclock Commands
    QWidget* frameAvailableCommands = nullptr;
    // Indexed by command code, the same number chbCommands_Click receives. Codes 0, 6, 7, 14 and
    // 25 have reactions of their own; the braces start every element null.
    std::array<QCheckBox*, settings::CommandProfile::BoxCount> chbCommands{};
    QCheckBox* chbBiometrics = nullptr;
    QGroupBox* framePollProfile = nullptr;
    QCheckBox* chbGetClockingsOnPoll = nullptr;
    QCheckBox* chbGetImagesOnPoll = nullptr;
    QLabel* lblNewBioImageAction = nullptr;
    // Despite its prefix this is a combo box; its selected row is stored as NewBioImageAction.
    QComboBox* cmdNewBioImageAction = nullptr;
    QGroupBox* frameRelayCommands = nullptr;
    QWidget* frameRemoteRelay = nullptr;
    QComboBox* cmbActivateRelayChannel = nullptr;
    QLineEdit* txtRelayDuration = nullptr;
    QGroupBox* FrameBioCommands = nullptr;
    QGroupBox* frameAPIMaster = nullptr;
    QGroupBox* frameAPISlave = nullptr;
    QGroupBox* frameUfaceFunctionKeysProfile = nullptr;
    std::array<QCheckBox*, model::FunctionKeyCount> chkFunction{};

    // External Database
    QWidget* frameExtDB = nullptr;
    QGroupBox* frmDBSettings = nullptr;
    // Its current text, compared without regard to case, decides which of the API, ODBC and
    // read-procedure frames appear.
    QComboBox* cboConnectionType = nullptr;
    QComboBox* cboAPI_Mode = nullptr;
    QLabel* lblAPIModeDescription = nullptr;
    QWidget* frameDBSettings = nullptr;
    QCheckBox* chbExtenalDBEnabled = nullptr;
    QCheckBox* chbDBDebugMode = nullptr;
    QGroupBox* frameAPI = nullptr;
    QLineEdit* txtConsumerKey = nullptr;
    QPushButton* cmdTestAPI = nullptr;
    QLineEdit* txtConsumerSecret = nullptr;
    QWidget* frameEndpoint = nullptr;
    QLineEdit* txtAPIEndpointURL = nullptr;
    QPushButton* cmdTest = nullptr;
    QGroupBox* frameODBC = nullptr;
    // Hidden while chbDBDebugMode is ticked, and given a fixed width when a PeopleSoft or
    // TempovantV2/V3 type is chosen.
    QWidget* frameProductionODBC = nullptr;
    QLineEdit* txtODBC_DNS = nullptr;
    QLineEdit* txtODBC_TSN = nullptr;
    QLineEdit* txtODBC_USER_ID = nullptr;
    QLineEdit* txtODBC_PASSWORD = nullptr;
    QPushButton* cmdTestConnection = nullptr;
    QLineEdit* txtCustomODBCString = nullptr;
    QLineEdit* txtClockingsTick = nullptr;
    QLineEdit* txtClockersTick = nullptr;
    QLineEdit* txtWriteBulkSetting = nullptr;
    QGroupBox* frameReadProceedure = nullptr;
    // Same length as chbGetClockersAt, ReadProfileSlotCount elements each.
    std::array<QTimeEdit*, model::ReadProfileSlotCount> dteGetClockersTime{};
    std::array<QCheckBox*, model::ReadProfileSlotCount> chbGetClockersAt{};
    QGroupBox* frameFactoryAPI = nullptr;
    QCheckBox* chkCloudBackofficeEnabled = nullptr;
    QLineEdit* txtCloudBackofficeAPIEndpointURL = nullptr;
    QLineEdit* txtCloudBackofficeUsername = nullptr;
    QLineEdit* txtCloudBackofficePassword = nullptr;
    QPushButton* cmdTestBackofficeAPI = nullptr;
    QPushButton* cmdGetModels = nullptr;

    // Others
    QWidget* frameMiscSettings = nullptr;
    QComboBox* cmbTimeZoneUpdateMethod = nullptr;
    QComboBox* cmbTimeZoneUpdatePeriod = nullptr;
    QPushButton* cmdCheckTimezones = nullptr;
    QLineEdit* txtConfigKey = nullptr;
    QLineEdit* txtBioKey = nullptr;
    QPushButton* cmdConfigKey = nullptr;
    QPushButton* cmdRestoreDefaultKeys = nullptr;
    QGroupBox* frameUpdateServer = nullptr;
    // If left empty, it is refilled with the default update URL when it loses focus.
    QLineEdit* txtTimezoneUpdateURL = nullptr;
    QGroupBox* frameQAReports = nullptr;
    QLineEdit* txtQADirectory = nullptr;
    QPushButton* cmdBrowse = nullptr;
};

// Builds the five tabs of the window into `window` and fills `c` with their controls. Only
// the layout: no control is filled or connected here.
QTabWidget* buildSettingsTabs(QWidget* window, AppSettingsControls& c);

} // namespace kl::windows::app_settings
