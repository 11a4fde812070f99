/*
 * Loads the application settings into the window's controls and saves them back. The constructor
 * builds the tabs and calls Form_Load, which has subLoadSettings copy the live records into the
 * window's own copies, m_settings and m_extDb, and fill every control from them. Save goes through
 * readForm, which gathers the controls into a form, then validation on scratch copies, then
 * writeBack. If that passes, storeLive copies chosen fields into the live records, validates there
 * again, writes KVDClock.ini, and rolls the live records back if either step fails.
 * m_storedProfile carries the decrypted command profile from load to save.
 */
#include "windows/app_settings/frmApplicationSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "base/time_of_day.h"
#include "base/value_helpers.h"
#include "model/build_switches.h"
#include "platform/net/local_address.h"
#include "platform/secret_mask.h"
#include "settings/employee_file.h"
#include "settings/ini_access.h"
#include "settings/reference_lists.h"
#include "settings/scrambler.h"
#include "settings/settings_cycle.h"
#include "settings_tools/cloud_presets.h"
#include "state/app_context.h"
#include "windows/app_settings/app_settings_lists.h"
#include "windows/colours.h"
#include "windows/frmInvisible.h"

namespace kl::windows::app_settings {

using namespace Qt::StringLiterals;
using settings::AppSettingsForm;
using settings::SettingsTab;

namespace {

const QString WindowName = u"frmApplicationSettings"_s;

// Only ever sets a two-state tick; grey boxes are set directly in fillCommandBoxes.
void tick(QCheckBox* box, bool on) {
    box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Gives 24-hour hours and minutes with seconds dropped; for example, 7:05:30 pm reads as "19:05".
QString timeText(const QTimeEdit* edit) {
    return edit->time().toString(u"HH:mm"_s);
}

} // namespace

frmApplicationSettings::frmApplicationSettings(state::AppContext& app, Tools tools, QWidget* parent)
    : SettingsWindow(app, WindowName, u"Application Settings"_s, parent),
      m_tools(std::move(tools)) {
    // Held across both the build and the load; Form_Load opens its own scope inside this one.
    LoadingScope loading(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildHeaderBand(u"Cancel"_s, true));
    layout->addWidget(buildSettingsTabs(this, c), 1);
    // The boxes as designed: what a profile without an entry for them leaves.
    for (int code : {0, 1, 13})
        tick(c.chbCommands[size_t(code)], true);
    connectReactions();
    Form_Load();
}

void frmApplicationSettings::Form_Load() {
    LoadingScope loading(*this);
    c.txtConfigKey->clear();
    c.txtBioKey->clear();
    subLoadSettings();
    settings::blnGetEmployeeDetails(m_app);
    c.frameUfaceFunctionKeysProfile->setVisible(model::BuildSwitches::FaceTerminalFunctionKeys);
    // Box 14 was filled by subLoadSettings just above, so this line must follow that call.
    c.frameRemoteRelay->setVisible(c.chbCommands[14]->isChecked());
    c.frameQAReports->setVisible(model::BuildSwitches::FactoryTester);
    c.frameFactoryAPI->setVisible(model::BuildSwitches::FactoryTester);
    // Never offered: the settings that command writes are made in the clock window.
    c.chbCommands[8]->setVisible(false);
    c.frameDBSettings->setVisible(false);
    c.txtConsumerSecret->setVisible(false);
    c.cmdTest->setVisible(false);
    // Follows the stored AutoDHCP, not the box; subLoadSettings already did the same.
    c.frameDHCP->setVisible(!m_settings.AutoDHCP);
    c.frameAdvancedSettings->setVisible(m_settings.LegacySiteUnitEnabled);
    applyWindowColours();
    // Set after applyWindowColours, so these two frames end with the sub-frame colour whatever
    // that call gave them.
    const frmInvisible& style = frmInvisible::get();
    setBackColour(c.frameDHCP, style.frameSub.back);
    setBackColour(c.frameAdvancedSettings, style.frameSub.back);
}

// Fills every control from the settings file, in an order where each control's reaction
// finds the controls it looks at already filled.
void frmApplicationSettings::subLoadSettings() {
    // The file is read again on every load, so the window starts from what is on disk, not from
    // the last load.
    settings::blnReadIniFiles(m_app);
    settings::blnLoadRegions(m_app);
    // Edits stay in these copies; the live records change only in storeLive.
    m_settings = m_app.settings;
    m_extDb = m_app.ExtDbSettings;
    const model::SettingsRecord& s = m_settings;
    const model::ExtDbSettingsRecord& e = m_extDb;

    // DatabaseFound also decides in subShowExportProfile whether slot 0's folder follows the
    // database.
    c.chbLockToTempovant->setVisible(s.DatabaseFound);
    c.txtQADirectory->setText(s.QAPath);
    c.txtCloudBackofficeUsername->setText(e.CloudBackofficeUsername);
    c.txtCloudBackofficePassword->setText(e.CloudBackofficePassword);
    c.txtCloudBackofficeAPIEndpointURL->setText(e.CloudBackofficeAPIEndpointURL);
    tick(c.chkCloudBackofficeEnabled, e.CloudBackofficeEnabled);
    c.txtODBC_DNS->setText(e.ODBC_DSN);
    c.txtODBC_TSN->setText(e.ODBC_TNS);
    c.txtODBC_USER_ID->setText(e.ODBC_USER_ID);
    c.txtODBC_PASSWORD->setText(e.ODBC_USER_PASSWORD);
    // The real text stays in m_extDb; customOdbcStringOfForm compares the box against this masked
    // form.
    c.txtCustomODBCString->setText(platform::withSecretsMasked(e.ODBC_DEVELOPER_CONNECTION_STRING));
    c.txtWriteBulkSetting->setText(QString::number(e.MaxBulkWriteSize));
    c.txtClockingsTick->setText(QString::number(e.GetClockingsTickSize));
    c.txtClockersTick->setText(QString::number(e.GetClockersTickSize));
    c.txtConsumerKey->setText(e.ConsumerKey);
    c.txtConsumerSecret->setText(e.ConsumerSecrete);
    c.txtAPIEndpointURL->setText(e.APIEndPointURL);
    for (int i = 0; i < model::ReadProfileSlotCount; ++i) {
        tick(c.chbGetClockersAt[size_t(i)], e.ReadProfileEnabled[size_t(i)]);
        // A stored time that cannot be read shows as 00:00 and is saved that way unless the user
        // changes it.
        c.dteGetClockersTime[size_t(i)]->setTime(
            base::timeOfDayFromText(e.ReadProfileTime[size_t(i)]).value_or(QTime(0, 0)));
    }
    tick(c.chbDBDebugMode, e.DevMode);
    tick(c.chbExtenalDBEnabled, e.Enabled);
    c.frameODBC->setVisible(c.chbExtenalDBEnabled->isChecked());
    c.frameReadProceedure->setVisible(c.chbExtenalDBEnabled->isChecked());
    // Must run before the next line, which reads box 0 to show or hide the poll profile.
    fillCommandBoxes();
    c.framePollProfile->setVisible(c.chbCommands[0]->isChecked());
    tick(c.chbBiometrics, s.BiometricsEnabled);
    tick(c.chbGetImagesOnPoll, s.PollGetImagesEnabled);
    tick(c.chbGetClockingsOnPoll, s.PollGetClockingsEnabled);
    for (int key = 0; key < model::FunctionKeyCount; ++key)
        tick(c.chkFunction[size_t(key)], s.FunctionKeyEnabled[size_t(key)]);
    c.txtRemoteIpPort->setText(s.RemoteIPPort);
    c.txtLocalIpPort->setText(s.LocalIPPort);
    c.txtLocalIP->setText(s.LocalIP);
    c.txtPaginationSize->setText(s.PaginationSize);
    c.txtConfigKey->setText(s.SettingConfigKey);
    c.txtBioKey->setText(s.SettingBioKey);
    tick(c.chbTranFileLockout, s.LockoutEnabled);
    tick(c.chbCreateZeoLengthExports, s.CreateZeoLengthExportsEnabled);
    tick(c.chbLockToTempovant, s.LockPrimaryExportToTempovant);
    tick(c.chbAutoDHCP, s.AutoDHCP);
    tick(c.chbCommsIntegrityCheck, s.CommsIntegrityCheckEbabled);
    tick(c.chbLegacySiteUnitEnabled, s.LegacySiteUnitEnabled);
    tick(c.chbR7LegacyJobCostingEnabled, s.R7LegacyJobCostingEnabled);
    c.frameUpdateServer->setVisible(s.LegacySiteUnitEnabled);
    c.frameEndpoint->setVisible(s.LegacySiteUnitEnabled);
    c.frameDHCP->setVisible(!s.AutoDHCP);

    // Each refill is followed by its reaction, so the controls it governs match the selection just
    // made.
    refillByData(c.cboAPI_Mode, ApiModes, e.APIMode);
    cboAPI_Mode_Click();
    refillByText(c.cboConnectionType, ConnectionTypes, e.ConnectionType);
    cboConnectionType_Click();
    // Comes after the lock box is ticked, because subShowExportProfile reads that box for slot 0.
    for (int slot = 0; slot < model::ExportSlotCount; ++slot)
        fillExportSlot(slot);
    c.txtTimezoneUpdateURL->setText(s.AppUpdateURL);
    refillByData(c.cmdNewBioImageAction, BioImageActions, s.NewBioImageAction);
    refillByData(c.cmbActivateRelayChannel, RelayChannels, s.RemoteRelayChannel);
    c.txtRelayDuration->setText(s.RemoteRelayPeriodInMin);
    refillByData(c.cmbTimeZoneUpdateMethod, TimeZoneUpdateMethods, s.TimeZoneUpdateMethod);
    refillByData(c.cmbTimeZoneUpdatePeriod, TimeZoneUpdatePeriods, s.TimeZoneUpdatePeriod);
    // Each load opens on the first settings tab and the first export page.
    c.TabsSettings->setCurrentIndex(0);
    c.TabsExportProfiles->setCurrentIndex(0);
}

// Each box shows its entry of the profile. An entry the window cannot read (no ",") shows
// as a grey box and is saved as stored unless the user ticks or clears it; entries past the
// last box are kept as they stand.
void frmApplicationSettings::fillCommandBoxes() {
    // Kept whole so that readForm can hand save the entries no box stands for.
    m_storedProfile =
        settings::strDecryptXOR(m_app.reporter, m_app.keys.ScramblerKey, m_settings.Commands);
    const QList<settings::CommandProfile::Entry> entries =
        settings::CommandProfile::parse(m_storedProfile);
    // Stops at the shorter of the list and the boxes. With five entries, boxes 5 and up keep their
    // state, such as box 13 ticked by the constructor.
    for (qsizetype code = 0; code < entries.size() && code < settings::CommandProfile::BoxCount;
         ++code) {
        QCheckBox* box = c.chbCommands[size_t(code)];
        // Only an unreadable entry gets a third state, so clicking a readable box never turns it
        // grey.
        box->setTristate(!entries[code].wellFormed);
        if (entries[code].wellFormed)
            tick(box, entries[code].offered);
        else
            box->setCheckState(Qt::PartiallyChecked);
    }
}

void frmApplicationSettings::fillExportSlot(int slot) {
    const auto n = size_t(slot);
    const model::SettingsRecord& s = m_settings;
    ExportSlotControls& ctl = c.exportSlots[n];
    subDrawButton(ctl.cmdBrowseDirectory, u"StdButton"_s);
    // Selects the stored format among those offered.
    refillByText(ctl.cmbFileType, offeredExportFormats(), s.TransFileFormat[n]);
    ctl.txtBrowse->setText(s.ClockImportExportDir[n]);
    ctl.txtClientID->setText(s.ClientID[n]);
    ctl.txtClientName->setText(s.ClientName[n]);
    ctl.txtServerID->setText(s.ServerID[n]);
    ctl.txtContactName->setText(s.ContactName[n]);
    ctl.txtContactEmail->setText(s.ContactEmail[n]);
    ctl.txtContactPhone->setText(s.ContactPhone[n]);
    tick(ctl.chkADPTestMode, s.ADPTestMode[n]);
    tick(ctl.chkNotesEnabled, s.NotesEnabled[n]);
    // Run last, because it reads the format and folder just filled.
    subShowExportProfile(slot);
}

void frmApplicationSettings::subShowExportProfile(int slot) {
    ExportSlotControls& ctl = c.exportSlots[size_t(slot)];
    const QString format = ctl.cmbFileType->currentText();
    // Both start hidden, and only a used slot whose format needs them shows them again.
    ctl.frameADPDetails->setVisible(false);
    ctl.chkNotesEnabled->setVisible(false);
    // "-" in any case means the slot is unused, and its folder row is hidden.
    const bool notUsed = format.compare(u"-"_s, Qt::CaseInsensitive) == 0;
    for (QWidget* w :
         {static_cast<QWidget*>(ctl.lblDirectory), static_cast<QWidget*>(ctl.txtBrowse),
          static_cast<QWidget*>(ctl.cmdBrowseDirectory)})
        w->setVisible(!notUsed);
    const QString tip = u"Directory where Export/Import files are saved (Currently %1)"_s;
    if (notUsed) {
        ctl.txtBrowse->setToolTip(tip.arg(u"NOT USED"_s));
        // With slot 0 unused there is no primary export to tie to the database.
        if (slot == 0)
            c.chbLockToTempovant->setEnabled(false);
        return;
    }
    const QString folder = ctl.txtBrowse->text();
    // An empty box counts as invalid even though QDir of an empty path names the current folder,
    // which exists.
    const bool exists = !folder.isEmpty() && QDir(folder).exists();
    const frmInvisible& style = frmInvisible::get();
    setBackColour(ctl.txtBrowse, exists ? style.lblDirectoryGood.back : style.lblDirectoryBad.back);
    ctl.txtBrowse->setToolTip(tip.arg(exists ? u"VALID"_s : u"NOT VALID"_s));
    if (slot == 0) {
        c.chbLockToTempovant->setEnabled(true);
        // With a database found and the lock ticked, slot 0's folder cannot be typed or browsed.
        const bool followsDatabase = m_settings.DatabaseFound && c.chbLockToTempovant->isChecked();
        ctl.txtBrowse->setEnabled(!followsDatabase);
        ctl.cmdBrowseDirectory->setEnabled(!followsDatabase);
    }
    // These compares are case-sensitive, unlike the "-" check above.
    const bool notes = format == u"SHIFTHARBOR"_s || format == u"TXT"_s || format == u"CSV"_s;
    ctl.chkNotesEnabled->setVisible(notes);
    ctl.frameADPDetails->setVisible(format == u"ADP"_s);
}

void frmApplicationSettings::subShowAdpFileExample(int slot) {
    const ExportSlotControls& ctl = c.exportSlots[size_t(slot)];
    // For server ID "S1" and client ID "C9" the label reads "File example:
    // S1_YYYYMMDDHHMMSS_C9.SAP".
    ctl.lblFileExample->setText(u"File example: "_s + ctl.txtServerID->text().trimmed() +
                                u"_YYYYMMDDHHMMSS_"_s + ctl.txtClientID->text().trimmed() +
                                u".SAP"_s);
}

void frmApplicationSettings::selectTab(settings::SettingsTab tab) {
    // The tab's enum value is used as the page index.
    c.TabsSettings->setCurrentIndex(int(tab));
}

int frmApplicationSettings::helpTopic() const {
    return settings::helpTopicOf(settings::SettingsTab(c.TabsSettings->currentIndex()));
}

void frmApplicationSettings::cmdSave_Click() {
    // A failed save keeps the window open with Save still shown.
    if (!saveSettings())
        return;
    m_cmdSave->setVisible(false);
    // Written to the clock's ini under DATA from the box text, and only after the main save
    // succeeded.
    settings::subWriteIniFileItem(m_app, u"DATA"_s, u"QAPath"_s, c.txtQADirectory->text(),
                                  settings::kvdClockIniPath());
    Form_Unload();
}

bool frmApplicationSettings::saveSettings() {
    // Validation may change the form and the scratch copies s and e, but never m_settings or
    // m_extDb.
    settings::AppSettingsForm form = readForm();
    model::SettingsRecord s = m_settings;
    model::ExtDbSettingsRecord e = m_extDb;
    const std::optional<settings::ValidationFailure> failure =
        settings::subValidateData(form, s, e, validationServices());
    // Runs on failure too, so the boxes show what validation made of them before the message
    // appears.
    writeBack(form);
    if (failure) {
        showFailure(*failure);
        return false;
    }
    // The form goes on by value, and storeLive validates it again on the live records.
    return storeLive(form);
}

// Validation passed on the window's copy; it runs once more on the live records so that
// exactly the fields it owns change there (the dashboard's run state beside them is left
// alone), together with the choices the reactions made. Then the file is written and read
// back; a file that cannot be written leaves the live settings as they were.
bool frmApplicationSettings::storeLive(settings::AppSettingsForm form) {
    // Snapshots for rolling back if validation or the write fails.
    const model::SettingsRecord previous = m_app.settings;
    const model::ExtDbSettingsRecord previousExtDb = m_app.ExtDbSettings;
    model::SettingsRecord& live = m_app.settings;
    // These fields are changed by reactions and tools, not read from the form, so they come from
    // the window's copy.
    live.DatabaseFolder = m_settings.DatabaseFolder;
    live.NewBioImageAction = m_settings.NewBioImageAction;
    live.QAPath = m_settings.QAPath;
    settings_tools::copyFaceTerminalAddresses(m_settings, live);
    live.TimeZoneUpdateMethod = m_settings.TimeZoneUpdateMethod;
    live.TimeZoneUpdatePeriod = m_settings.TimeZoneUpdatePeriod;
    live.TimeZoneUpdateDone = m_settings.TimeZoneUpdateDone;
    m_app.ExtDbSettings.APIMode = m_extDb.APIMode;
    m_app.ExtDbSettings.APIEndPointURL = m_extDb.APIEndPointURL;
    m_app.ExtDbSettings.CloudBackofficeAPIEndpointURL = m_extDb.CloudBackofficeAPIEndpointURL;
    std::optional<settings::ValidationFailure> failure =
        settings::subValidateData(form, live, m_app.ExtDbSettings, validationServices());
    // The return does not depend on reading back; a failed read after a good write still counts as
    // saved.
    if (!failure && settings::blnWriteOutIniFile(m_app)) {
        clearChanged();
        if (settings::blnReadIniFiles(m_app))
            settings::blnLoadIniFiles(m_app);
        return true;
    }
    // Both failure paths restore the live records before anything is reported.
    m_app.settings = previous;
    m_app.ExtDbSettings = previousExtDb;
    if (failure) {
        showFailure(*failure);
        return false;
    }
    m_app.reporter.subMsgCritical(u"The settings were not saved: KVDClock.ini could not be "
                                  u"written. The audit log tells why."_s,
                                  u"Save"_s);
    return false;
}

settings::ValidationServices frmApplicationSettings::validationServices() {
    // Gives validation the factory-tester switch, encryption with the app's scrambler key, and the
    // local address check.
    return {model::BuildSwitches::FactoryTester,
            [this](const QString& plain) {
                return settings::strEncryptXOR(m_app.reporter, m_app.keys.ScramblerKey, plain);
            },
            platform::net::localAddressUsable};
}

// The box shows the stored connection text with its password masked; left as shown, the
// stored text stands, and an edited text replaces it whole.
QString frmApplicationSettings::customOdbcStringOfForm() const {
    const QString stored = m_extDb.ODBC_DEVELOPER_CONNECTION_STRING;
    const QString shown = c.txtCustomODBCString->text();
    // An untouched box returns the stored text, so the mask never replaces the real password.
    return shown == platform::withSecretsMasked(stored) ? stored : shown;
}

settings::AppSettingsForm frmApplicationSettings::readForm() const {
    // Collects raw control text; any trimming or defaulting is left to validation.
    settings::AppSettingsForm f;
    f.configKey = c.txtConfigKey->text();
    f.bioKey = c.txtBioKey->text();
    for (int slot = 0; slot < model::ExportSlotCount; ++slot) {
        const ExportSlotControls& ctl = c.exportSlots[size_t(slot)];
        f.exportSlots[size_t(slot)] = {
            ctl.txtBrowse->text(),           ctl.cmbFileType->currentText(),
            ctl.txtClientID->text(),         ctl.txtClientName->text(),
            ctl.txtServerID->text(),         ctl.txtContactName->text(),
            ctl.txtContactPhone->text(),     ctl.txtContactEmail->text(),
            ctl.chkADPTestMode->isChecked(), ctl.chkNotesEnabled->isChecked()};
    }
    f.tranFileLockout = c.chbTranFileLockout->isChecked();
    f.createZeroLengthExports = c.chbCreateZeoLengthExports->isChecked();
    f.lockToTempovant = c.chbLockToTempovant->isChecked();
    f.r7LegacyJobCosting = c.chbR7LegacyJobCostingEnabled->isChecked();
    f.connectionType = c.cboConnectionType->currentText();
    f.extDbEnabled = c.chbExtenalDBEnabled->isChecked();
    f.dbDebugMode = c.chbDBDebugMode->isChecked();
    f.odbcDsn = c.txtODBC_DNS->text();
    f.odbcTsn = c.txtODBC_TSN->text();
    f.odbcUserId = c.txtODBC_USER_ID->text();
    f.odbcPassword = c.txtODBC_PASSWORD->text();
    f.customOdbcString = customOdbcStringOfForm();
    f.writeBulk = c.txtWriteBulkSetting->text();
    f.clockersTick = c.txtClockersTick->text();
    f.clockingsTick = c.txtClockingsTick->text();
    f.consumerKey = c.txtConsumerKey->text();
    f.apiEndpointUrl = c.txtAPIEndpointURL->text();
    for (int i = 0; i < model::ReadProfileSlotCount; ++i) {
        f.getClockersAt[size_t(i)] = c.chbGetClockersAt[size_t(i)]->isChecked();
        f.getClockersTime[size_t(i)] = timeText(c.dteGetClockersTime[size_t(i)]);
    }
    f.backofficeEnabled = c.chkCloudBackofficeEnabled->isChecked();
    f.backofficeUrl = c.txtCloudBackofficeAPIEndpointURL->text();
    f.backofficeUser = c.txtCloudBackofficeUsername->text();
    f.backofficePassword = c.txtCloudBackofficePassword->text();
    f.biometrics = c.chbBiometrics->isChecked();
    f.getImagesOnPoll = c.chbGetImagesOnPoll->isChecked();
    f.getClockingsOnPoll = c.chbGetClockingsOnPoll->isChecked();
    for (int key = 0; key < model::FunctionKeyCount; ++key)
        f.functionKeys[size_t(key)] = c.chkFunction[size_t(key)]->isChecked();
    for (int code = 0; code < settings::CommandProfile::BoxCount; ++code) {
        const Qt::CheckState state = c.chbCommands[size_t(code)]->checkState();
        // A grey box leaves its slot in f.commands at the form's default, and storedProfile
        // supplies the entry as stored.
        if (state != Qt::PartiallyChecked)
            f.commands[size_t(code)] = state == Qt::Checked;
    }
    f.storedProfile = m_storedProfile;
    // The relay channel goes by list position, not by item data.
    f.relayChannelIndex = c.cmbActivateRelayChannel->currentIndex();
    f.relayDuration = c.txtRelayDuration->text();
    f.autoDhcp = c.chbAutoDHCP->isChecked();
    f.integrityCheck = c.chbCommsIntegrityCheck->isChecked();
    f.legacySiteUnit = c.chbLegacySiteUnitEnabled->isChecked();
    f.localIp = c.txtLocalIP->text();
    f.remotePort = c.txtRemoteIpPort->text();
    f.localPort = c.txtLocalIpPort->text();
    f.paginationSize = c.txtPaginationSize->text();
    f.updateUrl = c.txtTimezoneUpdateURL->text();
    return f;
}

// Puts back into the boxes what validation changed in them; a box whose text is unchanged
// raises nothing.
void frmApplicationSettings::writeBack(const settings::AppSettingsForm& f) {
    const auto put = [](QLineEdit* box, const QString& text) {
        if (box->text() != text)
            box->setText(text);
    };
    for (int slot = 0; slot < model::ExportSlotCount; ++slot) {
        const ExportSlotControls& ctl = c.exportSlots[size_t(slot)];
        const settings::ExportSlotForm& s = f.exportSlots[size_t(slot)];
        put(ctl.txtClientID, s.clientId);
        put(ctl.txtClientName, s.clientName);
        put(ctl.txtServerID, s.serverId);
        put(ctl.txtContactName, s.contactName);
        put(ctl.txtContactEmail, s.contactEmail);
        put(ctl.txtContactPhone, s.contactPhone);
        // Re-run after the slot's boxes may have changed.
        subShowExportProfile(slot);
    }
    // Outside the export slots, only these four boxes are written back.
    put(c.txtWriteBulkSetting, f.writeBulk);
    put(c.txtClockersTick, f.clockersTick);
    put(c.txtClockingsTick, f.clockingsTick);
    put(c.txtPaginationSize, f.paginationSize);
}

void frmApplicationSettings::showFailure(const settings::ValidationFailure& failure) {
    if (failure.tab) {
        // Both branches set the tab; tabBySelector picks the path through selectTab.
        if (failure.tabBySelector)
            selectTab(*failure.tab);
        else
            c.TabsSettings->setCurrentIndex(int(*failure.tab));
    }
    if (failure.exportPage >= 0)
        c.TabsExportProfiles->setCurrentIndex(failure.exportPage);
    if (!failure.focusControl.isEmpty()) {
        // For focus control "txtClientID" and slot 2, the name sought is "txtClientID2".
        const QString name =
            failure.focusControl +
            (failure.focusSlot >= 0 ? QString::number(failure.focusSlot) : QString());
        // A name with no matching child leaves focus where it is.
        if (auto* control = findChild<QWidget*>(name))
            control->setFocus();
    }
    // The message is shown whether or not a tab or control was found.
    m_app.reporter.subMsgCritical(failure.message, u"Save"_s);
}

} // namespace kl::windows::app_settings
