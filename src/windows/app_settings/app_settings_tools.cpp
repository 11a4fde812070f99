// The buttons of the application settings window that act at once: the menu keys and their
// upload, the time-zone definitions check, the ODBC, cloud and back-office tests, the back
// office's model list, the folder choosers and the cloud environment presets.

#include <array>
#include <utility>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "cloud/backoffice_asset_api.h"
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
    connect(c.cmdTestBackofficeAPI, &QPushButton::clicked, this,
            &frmApplicationSettings::cmdTestBackofficeAPI_Click);
    connect(c.cmdGetModels, &QPushButton::clicked, this,
            &frmApplicationSettings::cmdGetModels_Click);
    connect(c.cmdBrowse, &QPushButton::clicked, this, &frmApplicationSettings::cmdBrowse_Click);
    const std::array<std::pair<QString, const QString*>, 3> presets = {{
        {u"cmdDEV"_s, &m_settings.CloudPresetHostDEV},
        {u"cmdQA"_s, &m_settings.CloudPresetHostQA},
        {u"cmdMY"_s, &m_settings.CloudPresetHostMY},
    }};
    for (const auto& [name, host] : presets)
        connect(findChild<QPushButton*>(name), &QPushButton::clicked, this,
                [this, host] { applyPreset(u"https://"_s + *host); });
    for (int slot = 0; slot < model::ExportSlotCount; ++slot)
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
    // The test swaps the live link settings for the screen's while it waits: never inside
    // another run or worker step, which would go on with them.
    if (m_app.runGate.refusesStart())
        return;
    const state::RunGate::Hold hold(m_app.runGate);
    QString address = settings_tools::cloudTestAddress(
        c.cboConnectionType->currentText(), c.txtAPIEndpointURL->text(), c.txtConsumerKey->text());
    model::ExtDbSettingsRecord& live = m_app.ExtDbSettings;
    const model::ExtDbSettingsRecord previous = live;
    live.ConsumerKey = m_extDb.ConsumerKey;
    live.ConnectionType = c.cboConnectionType->currentText();
    live.APIEndPointURL = c.txtAPIEndpointURL->text();
    live.APIMode = m_extDb.APIMode;
    m_tools.testCloudApi(address);
    const bool connected = live.Connected;
    live = previous;
    live.Connected = connected;
}

void frmApplicationSettings::cmdTestBackofficeAPI_Click() {
    m_extDb.CloudBackofficeAPIEndpointURL = c.txtCloudBackofficeAPIEndpointURL->text().trimmed();
    m_extDb.CloudBackofficePassword = c.txtCloudBackofficePassword->text().trimmed();
    m_extDb.CloudBackofficeUsername = c.txtCloudBackofficeUsername->text().trimmed();
    if (!m_tools.backoffice) {
        toolNotAvailable(u"cmdTestBackofficeAPI_Click"_s,
                         u"The back-office credentials test is not available."_s,
                         u"Test Cloud backoffice API credentials failed!"_s);
        return;
    }
    QString status;
    if (runBackofficeRequest(cloud::BackofficeRequest::Ping, status))
        platform::dialogs().messageBox(u"Success!"_s, Style::OkOnly | Style::Information,
                                       u"Test Cloud backoffice API credentials connected!"_s);
    else
        platform::dialogs().messageBox(u"Failed!\r\n"_s + status, Style::OkOnly | Style::Critical,
                                       u"Test Cloud backoffice API credentials failed!"_s);
}

// A refresh that fails leaves the model list as it was and shows no box; the log says why.
void frmApplicationSettings::cmdGetModels_Click() {
    if (!m_tools.backoffice) {
        toolNotAvailable(u"cmdGetModels_Click"_s, u"The back-office model list is not available."_s,
                         u"Backoffice models"_s);
        return;
    }
    QString status;
    if (runBackofficeRequest(cloud::BackofficeRequest::GetModels, status))
        platform::dialogs().messageBox(u"Success\r\n\r\n"_s, Style::OkOnly | Style::Information,
                                       u"Backoffice models updated!"_s);
    else
        m_app.reporter.subReportError(false, u"frmApplicationSettings"_s, u"cmdGetModels_Click"_s,
                                      QString(), 0,
                                      u"The back-office models were not updated: "_s + status);
}

// The registry is asked with the window's address and credentials (those the last Test took
// from the boxes); the live settings hold them only while the request runs, so an unsaved
// edit never reaches the file through another window's save.
bool frmApplicationSettings::runBackofficeRequest(qint16 request, QString& text) {
    model::ExtDbSettingsRecord& live = m_app.ExtDbSettings;
    const QString address =
        std::exchange(live.CloudBackofficeAPIEndpointURL, m_extDb.CloudBackofficeAPIEndpointURL);
    const QString user =
        std::exchange(live.CloudBackofficeUsername, m_extDb.CloudBackofficeUsername);
    const QString password =
        std::exchange(live.CloudBackofficePassword, m_extDb.CloudBackofficePassword);
    const bool succeeded = m_tools.backoffice->blnTempovantCloudBackofficeAPI(request, text);
    live.CloudBackofficeAPIEndpointURL = address;
    live.CloudBackofficeUsername = user;
    live.CloudBackofficePassword = password;
    return succeeded;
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
