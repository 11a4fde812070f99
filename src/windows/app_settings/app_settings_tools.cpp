// The buttons of the application settings window that act at once: the menu keys and their
// upload, the time-zone definitions check, the ODBC test and the export folder choosers.

#include <QLineEdit>
#include <QPushButton>

#include "platform/dialogs.h"
#include "platform/program_folder.h"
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
    if (!m_runClockCommand) {
        m_app.reporter.subReportError(false, u"frmApplicationSettings"_s,
                                      u"subUploadMenuKeysToClocks"_s, QString(), 0,
                                      u"The clock commands are not available here"_s);
        platform::dialogs().messageBox(u"The Time Clock Menu Keys were not sent: the clock "
                                       u"commands are not available."_s,
                                       Style::OkOnly | Style::Critical,
                                       u"Time Clock Configuration"_s);
        return;
    }
    const settings_tools::MenuKeyUploadResult result =
        settings_tools::subUploadMenuKeysToClocks(m_app, m_runClockCommand);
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

void frmApplicationSettings::cmdBrowseDirectory_Click(int slot) {
    const std::optional<QString> folder =
        platform::dialogs().chooseFolder(u"Select target folder"_s, platform::programFolder());
    if (!folder)
        return;
    c.exportSlots[size_t(slot)].txtBrowse->setText(*folder);
    markChanged();
    subShowExportProfile(slot);
}

} // namespace kl::windows::app_settings
