// The buttons of the application settings window that act at once: the menu keys and their
// upload, the time-zone definitions check, the ODBC and cloud tests, the folder choosers and
// the cloud environment presets.

#include <array>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "settings_tools/cloud_presets.h"
#include "settings_tools/cloud_test_address.h"
#include "settings_tools/menu_keys.h"
#include "settings_tools/odbc_test.h"
#include "settings_tools/time_zone_check.h"
#include "state/app_context.h"
#include "windows/app_settings/frmApplicationSettings.h"

namespace kl::windows::app_settings {

using namespace Qt::StringLiterals;
namespace Style = platform::MsgBoxStyle;

void frmApplicationSettings::connectTools() {
    connect(c.cmdConfigKey, &QPushButton::clicked, this,
            &frmApplicationSettings::cmdConfigKey_Click);
    connect(c.cmdRestoreDefaultKeys, &QPushButton::clicked, this,
            &frmApplicationSettings::cmdRestoreDefaultKeys_Click);
    connect(c.cmdCheckTimezones, &QPushButton::clicked, this,
            &frmApplicationSettings::cmdCheckTimezones_Click);
    connect(c.cmdTestConnection, &QPushButton::clicked, this,
            &frmApplicationSettings::cmdTestConnection_Click);
    connect(c.cmdTestAPI, &QPushButton::clicked, this, &frmApplicationSettings::cmdTestAPI_Click);
    connect(c.cmdBrowse, &QPushButton::clicked, this, &frmApplicationSettings::cmdBrowse_Click);
    const std::array<std::pair<QString, const QString*>, 3> presets = {{
        {u"cmdDEV"_s, &m_settings.CloudPresetHostDEV},
        {u"cmdQA"_s, &m_settings.CloudPresetHostQA},
        {u"cmdMY"_s, &m_settings.CloudPresetHostMY},
    }};
    for (const auto& [name, host] : presets)
        connect(findChild<QPushButton*>(name), &QPushButton::clicked, this,
                [this, host] { applyPreset(u"https://"_s + *host); });
    for (int slot = 0; slot < settings::ExportSlotCount; ++slot)
        connect(c.exportSlots[size_t(slot)].cmdBrowseDirectory, &QPushButton::clicked, this,
                [this, slot] { cmdBrowseDirectory_Click(slot); });
}

void frmApplicationSettings::cmdConfigKey_Click() {
    c.txtConfigKey->setText(settings_tools::newMenuKey(settings_tools::ConfigKeySuffix));
    c.txtBioKey->setText(settings_tools::newMenuKey(settings_tools::BioKeySuffix));
    if (formLoading())
        return;
    markChanged();
    m_menuKeysChanged = true;
}

void frmApplicationSettings::cmdRestoreDefaultKeys_Click() {
    c.txtConfigKey->setText(settings_tools::DefaultMenuKey);
    c.txtBioKey->setText(settings_tools::DefaultMenuKey);
    if (formLoading())
        return;
    markChanged();
    m_menuKeysChanged = true;
}

// Cancel closes with the keys saved: they may go to the clocks now.
void frmApplicationSettings::closingSaved() {
    if (!m_menuKeysChanged)
        return;
    const platform::MsgBoxAnswer answer = platform::dialogs().messageBox(
        u"Do you want to upload the Time Clock Menu Keys now?"_s,
        Style::YesNoCancel | Style::Question | Style::DefaultButton2, u"Time Clock Menu Keys"_s);
    if (answer == platform::MsgBoxAnswer::Yes)
        subUploadMenuKeysToClocks();
}

void frmApplicationSettings::subUploadMenuKeysToClocks() {
    if (!m_tools.runClockCommand) {
        toolNotAvailable(u"subUploadMenuKeysToClocks"_s,
                         u"The Time Clock Menu Keys were not sent: the clock commands are not "
                         u"available."_s,
                         u"Time Clock Configuration"_s);
        return;
    }
    const settings_tools::MenuKeyUploadResult result =
        settings_tools::subUploadMenuKeysToClocks(m_app, m_tools.runClockCommand);
    platform::dialogs().messageBox(
        settings_tools::menuKeyUploadReport(result, c.txtConfigKey->text(), c.txtBioKey->text()),
        Style::OkOnly | Style::Information, u"Time Clock Configuration"_s);
}

// The check runs against the address in the box, which is what the user sees; the time it
// fetched is kept for the window's own save.
void frmApplicationSettings::cmdCheckTimezones_Click() {
    settings_tools::checkTimeZoneDefinitions(m_app, c.txtTimezoneUpdateURL->text());
    m_settings.TimeZoneUpdateDone = m_app.settings.TimeZoneUpdateDone;
    m_settings.VersionLastTimeZoneDetails = m_app.settings.VersionLastTimeZoneDetails;
}

void frmApplicationSettings::cmdTestConnection_Click() {
    c.cmdTestConnection->setEnabled(false);
    setCursor(Qt::WaitCursor);
    settings_tools::testOdbcConnection(m_app, c.txtODBC_DNS->text(), c.txtODBC_USER_ID->text(),
                                       c.txtODBC_PASSWORD->text());
    unsetCursor();
    c.cmdTestConnection->setEnabled(true);
}

// The test asks with the mode, endpoint and key on screen; the live settings hold them only
// while it runs, so an unsaved edit never reaches the file through another window's save.
void frmApplicationSettings::cmdTestAPI_Click() {
    m_extDb.ConsumerKey = c.txtConsumerKey->text().trimmed();
    if (!m_tools.testCloudApi) {
        toolNotAvailable(u"cmdTestAPI_Click"_s, u"The cloud credentials test is not available."_s,
                         u"Test API Credentials"_s);
        return;
    }
    QString address = settings_tools::cloudTestAddress(
        c.cboConnectionType->currentText(), c.txtAPIEndpointURL->text(), c.txtConsumerKey->text());
    settings::ExtDbSettingsRecord& live = m_app.ExtDbSettings;
    const settings::ExtDbSettingsRecord previous = live;
    live.ConsumerKey = m_extDb.ConsumerKey;
    live.ConnectionType = c.cboConnectionType->currentText();
    live.APIEndPointURL = c.txtAPIEndpointURL->text();
    live.APIMode = m_extDb.APIMode;
    m_tools.testCloudApi(address);
    const bool connected = live.Connected;
    live = previous;
    live.Connected = connected;
}

void frmApplicationSettings::toolNotAvailable(const QString& procedure, const QString& text,
                                              const QString& title) {
    m_app.reporter.subReportError(false, u"frmApplicationSettings"_s, procedure, QString(), 0,
                                  u"This tool is not available here"_s);
    platform::dialogs().messageBox(text, Style::OkOnly | Style::Critical, title);
}

void frmApplicationSettings::cmdBrowseDirectory_Click(int slot) {
    const std::optional<QString> folder =
        platform::dialogs().chooseFolder(u"Select target folder"_s, platform::programFolder());
    if (!folder)
        return;
    c.exportSlots[size_t(slot)].txtBrowse->setText(*folder);
    markChanged();
    subShowExportProfile(slot);
}

// The two address boxes show the environment at once; the face terminals' callback addresses
// change in the window's copy and reach the live settings with the save.
void frmApplicationSettings::applyPreset(const QString& baseAddress) {
    if (formLoading())
        return;
    markChanged();
    settings_tools::applyCloudPreset(baseAddress, m_settings, m_extDb);
    c.txtCloudBackofficeAPIEndpointURL->setText(baseAddress);
    c.txtAPIEndpointURL->setText(baseAddress);
}

// The clock test's report folder; the window's Save stores it.
void frmApplicationSettings::cmdBrowse_Click() {
    const std::optional<QString> folder =
        platform::dialogs().chooseFolder(u"Select target folder"_s, m_settings.QAPath);
    if (!folder)
        return;
    markChanged();
    c.txtQADirectory->setText(*folder);
    m_settings.QAPath = *folder;
}

} // namespace kl::windows::app_settings
