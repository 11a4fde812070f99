#pragma once

#include <functional>

#include "model/ext_db_settings.h"
#include "model/settings_record.h"
#include "settings/app_settings_form.h"
#include "settings_tools/menu_keys.h"
#include "windows/app_settings/app_settings_controls.h"
#include "windows/settings_window.h"

class QComboBox;
class QLineEdit;

namespace kl::cloud {
class BackofficeAssetApi;
}

namespace kl::windows::app_settings {

// "Application Settings": five tabs of settings that are not a clock, a schedule, a mail rule
// or a log option. It fills itself from KVDClock.ini into a copy of the settings, its
// reactions change only that copy, and the live settings and the file change only through a
// successful Save (or "Yes" to "Save changed settings?").
class frmApplicationSettings final : public SettingsWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmApplicationSettings)

public:
    // The program's services the tools use; an empty one makes its tool say it is not
    // available.
    struct Tools {
        // Sends the menu keys to one clock.
        settings_tools::ClockCommandRunner runClockCommand;
        // The cloud credentials test with the address to ask.
        std::function<void(QString& address)> testCloudApi;
        // The back office's asset registry: its ping and its model list (none when null).
        cloud::BackofficeAssetApi* backoffice;
    };

    // Loads the window and fills it from the settings file.
    explicit frmApplicationSettings(state::AppContext& app, Tools tools = {},
                                    QWidget* parent = nullptr);

    // The help topic F1 opens: that of the tab validation last brought to the front.
    // The page of the tab shown, however it came to be shown.
    int helpTopic() const override;

private:
    void connectReactions();
    void connectSlotReactions(int slot);
    void connectNumericFilters();
    void connectToolPlaceholders();
    void connectTools();
    void cmdConfigKey_Click();
    void cmdRestoreDefaultKeys_Click();
    void subUploadMenuKeysToClocks();
    void closingSaved() override;
    void cmdCheckTimezones_Click();
    void cmdTestConnection_Click();
    void cmdTestAPI_Click();
    void cmdTestBackofficeAPI_Click();
    void cmdGetModels_Click();
    bool runBackofficeRequest(qint16 request, QString& text);
    void toolNotAvailable(const QString& procedure, const QString& text, const QString& title);
    void cmdBrowseDirectory_Click(int slot);
    void cmdBrowse_Click();
    void applyPreset(const QString& baseAddress);
    void Form_Load();
    void subLoadSettings();
    void fillCommandBoxes();
    void fillExportSlot(int slot);
    void subShowExportProfile(int slot);
    void subShowAdpFileExample(int slot);
    void selectTab(settings::SettingsTab tab);

    void cboConnectionType_Click();
    void chbExtenalDBEnabled_Click();
    void cboAPI_Mode_Click();
    void chbCommands_Click(int code);
    void chbBiometrics_Click();
    void chbAutoDHCP_Click();
    void chbCommsIntegrityCheck_Click();
    void chbLegacySiteUnitEnabled_Click();
    void chbLockToTempovant_Click();
    void cmbTimeZoneUpdate_Click(bool method);
    void txtTimezoneUpdateURL_LostFocus();
    QString uploadEstimateLine() const;
    bool confirm(const QString& text, int icon, const QString& title);

    void cmdSave_Click();
    bool saveSettings() override;
    settings::AppSettingsForm readForm() const;
    QString customOdbcStringOfForm() const;
    void writeBack(const settings::AppSettingsForm& form);
    void showFailure(const settings::ValidationFailure& failure);
    bool storeLive(settings::AppSettingsForm form);
    settings::ValidationServices validationServices();

    bool eventFilter(QObject* watched, QEvent* event) override;

    AppSettingsControls c;
    // The copy the window edits; the live settings change only on a successful save.
    model::SettingsRecord m_settings;
    model::ExtDbSettingsRecord m_extDb;
    // The plain command profile the command boxes were filled from.
    QString m_storedProfile;
    Tools m_tools;
    // New menu keys were made or restored since the window loaded.
    bool m_menuKeysChanged = false;
};

} // namespace kl::windows::app_settings
