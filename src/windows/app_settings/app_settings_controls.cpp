/*
 * Builds the settings window's tabs in code and hands each control to the caller through
 * AppSettingsControls. buildSettingsTabs creates the tab widget under the window. For each of its
 * five pages it calls a tab builder, which creates the page's controls, stores them in `c`, and
 * returns a layout. tabPage then sets that layout on a flat frame inside a scroll area. Stored
 * controls take their field name as their object name, with a slot or index number appended for
 * repeated ones. Widgets and layouts are created without parents and take one when the layout that
 * holds them is set on a widget.
 */
#include "windows/app_settings/app_settings_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "settings/command_names.h"

namespace kl::windows::app_settings {

using namespace Qt::StringLiterals;

namespace {

// Forwards the remaining arguments to the widget's constructor, so named<QCheckBox>(name, text)
// gives a captioned box and named<QTabWidget>(name, window) gives a parented one.
template <class Widget, class... Args> Widget* named(const QString& name, Args&&... args) {
    auto* widget = new Widget(std::forward<Args>(args)...);
    widget->setObjectName(name);
    return widget;
}

// indexed("chbCommands", 7) gives "chbCommands7"; the number is not padded.
QString indexed(const char* name, int index) {
    return QLatin1String(name) + QString::number(index);
}

// A maxLength of 0 keeps Qt's own limit. Masked fields hide the typed text, and are used here for
// the consumer key, the secret and the passwords.
QLineEdit* box(const QString& name, int maxLength = 0, bool masked = false) {
    auto* edit = named<QLineEdit>(name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The group box takes ownership of `layout` and of the widgets in it.
QGroupBox* group(const QString& name, const QString& caption, QLayout* layout) {
    auto* frame = named<QGroupBox>(name, caption);
    frame->setLayout(layout);
    return frame;
}

// A tab's borderless frame, scrolled when the window is smaller than its content.
QWidget* tabPage(QTabWidget* tabs, const QString& frameName, const QString& tabCaption,
                 const QString& frameCaption, QWidget*& frame, QLayout* content) {
    // setWidgetResizable lets the frame grow to fill the scroll area. Scroll bars appear only when
    // the area is smaller than the frame's layout needs.
    auto* inner = named<QGroupBox>(frameName, frameCaption);
    inner->setFlat(true);
    inner->setLayout(content);
    auto* scroll = new QScrollArea;
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    tabs->addTab(scroll, tabCaption);
    // The frame is returned both through `frame` and as the result, but the callers use only
    // `frame`.
    frame = inner;
    return inner;
}

void buildExportSlot(ExportSlotControls& s, int slot, QTabWidget* pages) {
    // Captions is indexed by `slot`, so slot must be 0 to 4; slot 0 is the Primary tab.
    static const char* const Captions[] = {"Primary", "Alternate 1", "Alternate 2", "Alternate 3",
                                           "Alternate 4"};
    // Each slot's controls carry the slot number in their names: cmbFileType0 for the primary
    // slot, cmbFileType1 for the first alternate, and so on.
    s.cmbFileType = named<QComboBox>(indexed("cmbFileType", slot));
    s.lblDirectory = named<QLabel>(indexed("lblDirectory", slot), u"Directory:"_s);
    s.txtBrowse = box(indexed("txtBrowse", slot));
    s.cmdBrowseDirectory = named<QPushButton>(indexed("cmdBrowseDirectory", slot), u"Browse"_s);
    s.chkNotesEnabled =
        named<QCheckBox>(indexed("chkNotesEnabled", slot), u"Export clocking notes"_s);
    s.txtServerID = box(indexed("txtServerID", slot));
    s.txtClientName = box(indexed("txtClientName", slot));
    s.txtClientID = box(indexed("txtClientID", slot));
    s.txtContactName = box(indexed("txtContactName", slot));
    s.txtContactPhone = box(indexed("txtContactPhone", slot));
    s.txtContactEmail = box(indexed("txtContactEmail", slot));
    s.chkADPTestMode = named<QCheckBox>(indexed("chkADPTestMode", slot), u"Enable test mode"_s);
    s.lblFileExample = named<QLabel>(indexed("lblFileExample", slot));

    auto* client = new QFormLayout;
    client->addRow(u"Server ID:"_s, s.txtServerID);
    client->addRow(u"Name:"_s, s.txtClientName);
    client->addRow(u"Client ID:"_s, s.txtClientID);
    auto* contact = new QFormLayout;
    contact->addRow(u"Name:"_s, s.txtContactName);
    contact->addRow(u"Phone:"_s, s.txtContactPhone);
    contact->addRow(u"Email:"_s, s.txtContactEmail);
    auto* adp = new QGridLayout;
    // The two detail group boxes are unnamed and not kept. itemAtPosition fetches each one just
    // after it is placed, so the client and contact forms can be set on it.
    adp->addWidget(new QGroupBox(u"Client details"_s), 0, 0);
    adp->itemAtPosition(0, 0)->widget()->setLayout(client);
    adp->addWidget(new QGroupBox(u"Contact details"_s), 0, 1);
    adp->itemAtPosition(0, 1)->widget()->setLayout(contact);
    // Row 1 puts the test-mode box under the client details and the file example label under the
    // contact details.
    adp->addWidget(s.chkADPTestMode, 1, 0);
    adp->addWidget(s.lblFileExample, 1, 1);
    s.frameADPDetails = group(indexed("frameADPDetails", slot), u"ADP Profile"_s, adp);

    auto* folder = new QHBoxLayout;
    folder->addWidget(s.txtBrowse, 1);
    folder->addWidget(s.cmdBrowseDirectory);
    auto* page = new QGridLayout;
    // The Format label is created inline and is not kept among the slot's controls.
    page->addWidget(named<QLabel>(indexed("lblFormat", slot), u"Format:"_s), 0, 0);
    page->addWidget(s.cmbFileType, 0, 1);
    page->addWidget(s.lblDirectory, 1, 0);
    page->addLayout(folder, 1, 1);
    page->addWidget(s.chkNotesEnabled, 2, 1);
    // The ADP frame spans both columns of row 3. Stretch on the empty row 4 keeps the rows above
    // it at the top of the page.
    page->addWidget(s.frameADPDetails, 3, 0, 1, 2);
    page->setRowStretch(4, 1);
    // The page is a plain widget, not a group box. It becomes a page of the export-profile tabs
    // under the slot's caption.
    s.frameExportProfile = named<QWidget>(indexed("frameExportProfile", slot));
    s.frameExportProfile->setLayout(page);
    pages->addTab(s.frameExportProfile, QLatin1String(Captions[slot]));
}

QLayout* filesTab(AppSettingsControls& c) {
    c.chbTranFileLockout = named<QCheckBox>(u"chbTranFileLockout"_s, u"Lockout"_s);
    c.chbCreateZeoLengthExports =
        named<QCheckBox>(u"chbCreateZeoLengthExports"_s, u"Create zero length export files"_s);
    c.chbR7LegacyJobCostingEnabled = named<QCheckBox>(u"chbR7LegacyJobCostingEnabled"_s,
                                                      u"R7-Series legacy jobcosting mapping "_s);
    c.chbLockToTempovant =
        named<QCheckBox>(u"chbLockToTempovant"_s, u"Lock primary directory to Tempovant"_s);
    auto* general = new QGridLayout;
    general->addWidget(c.chbTranFileLockout, 0, 0);
    general->addWidget(c.chbCreateZeoLengthExports, 0, 1);
    general->addWidget(c.chbR7LegacyJobCostingEnabled, 1, 0);
    general->addWidget(c.chbLockToTempovant, 1, 1);
    c.frameProfile = group(u"frameProfile"_s, u"General Settings"_s, general);
    c.TabsExportProfiles = named<QTabWidget>(u"TabsExportProfiles"_s);
    // One page is built per export slot, in slot order, so each tab's index matches its slot
    // number.
    for (int slot = 0; slot < model::ExportSlotCount; ++slot)
        buildExportSlot(c.exportSlots[size_t(slot)], slot, c.TabsExportProfiles);
    auto* layout = new QVBoxLayout;
    layout->addWidget(c.frameProfile);
    // The profile tabs take the spare height; the general frame takes only its own.
    layout->addWidget(c.TabsExportProfiles, 1);
    return layout;
}

QLayout* networkTab(AppSettingsControls& c) {
    c.chbCommsIntegrityCheck =
        named<QCheckBox>(u"chbCommsIntegrityCheck"_s, u"Integrity Checking"_s);
    c.chbLegacySiteUnitEnabled = named<QCheckBox>(
        u"chbLegacySiteUnitEnabled"_s, u"Show Advanced Settings (Experienced User Only)"_s);
    c.txtPaginationSize = box(u"txtPaginationSize"_s, 2);
    auto* advanced = new QFormLayout;
    advanced->addRow(u"Pagination Size:"_s, c.txtPaginationSize);
    // The advanced frame and the DHCP frame have empty captions and sit directly below the
    // checkboxes placed before them in the column.
    c.frameAdvancedSettings = group(u"frameAdvancedSettings"_s, QString(), advanced);
    c.chbAutoDHCP = named<QCheckBox>(u"chbAutoDHCP"_s, u"Obtain Local IP Address Automatically"_s);
    c.txtLocalIP = box(u"txtLocalIP"_s);
    // The port fields take at most five characters, enough for 65535; the pagination size takes at
    // most two.
    c.txtLocalIpPort = box(u"txtLocalIpPort"_s, 5);
    c.txtRemoteIpPort = box(u"txtRemoteIpPort"_s, 5);
    auto* dhcp = new QFormLayout;
    dhcp->addRow(u"Local IP Address:"_s, c.txtLocalIP);
    dhcp->addRow(u"Local Port#:"_s, c.txtLocalIpPort);
    dhcp->addRow(u"Remote Port#:"_s, c.txtRemoteIpPort);
    c.frameDHCP = group(u"frameDHCP"_s, QString(), dhcp);
    auto* layout = new QVBoxLayout;
    // The order of this list is the top-to-bottom order on the tab, and the stretch after it keeps
    // everything at the top.
    for (QWidget* w : {static_cast<QWidget*>(c.chbCommsIntegrityCheck),
                       static_cast<QWidget*>(c.chbLegacySiteUnitEnabled),
                       static_cast<QWidget*>(c.frameAdvancedSettings),
                       static_cast<QWidget*>(c.chbAutoDHCP), static_cast<QWidget*>(c.frameDHCP)})
        layout->addWidget(w);
    layout->addStretch(1);
    return layout;
}

// Takes existing command boxes by code, so commandsTab must create chbCommands first. A box placed
// here is not placed again in the plain column.
QGroupBox* commandGroup(AppSettingsControls& c, const QString& name, const QString& caption,
                        std::initializer_list<int> codes) {
    auto* layout = new QVBoxLayout;
    for (int code : codes)
        layout->addWidget(c.chbCommands[size_t(code)]);
    return group(name, caption, layout);
}

QLayout* commandsTab(AppSettingsControls& c) {
    // All command boxes are created before any frame uses them, with captions from
    // strGetCommmandName. The frames below index codes up to 25, so BoxCount must be greater than
    // 25.
    for (int code = 0; code < settings::CommandProfile::BoxCount; ++code)
        c.chbCommands[size_t(code)] = named<QCheckBox>(indexed("chbCommands", code),
                                                       settings::strGetCommmandName(qint16(code)));
    c.chbBiometrics = named<QCheckBox>(u"chbBiometrics"_s, u"Enable Biometrics"_s);
    c.chbGetClockingsOnPoll =
        named<QCheckBox>(u"chbGetClockingsOnPoll"_s, u"Get Clockings (and clear)"_s);
    c.chbGetImagesOnPoll =
        named<QCheckBox>(u"chbGetImagesOnPoll"_s, u"Download and Upload Bio Images"_s);
    c.lblNewBioImageAction =
        named<QLabel>(u"lblNewBioImageAction"_s, u"After Bio Image Download"_s);
    // No combo box in this file gets items here; they all start empty.
    c.cmdNewBioImageAction = named<QComboBox>(u"cmdNewBioImageAction"_s);
    auto* poll = new QVBoxLayout;
    poll->addWidget(new QLabel(u"When available"_s));
    poll->addWidget(c.chbGetClockingsOnPoll);
    poll->addWidget(c.chbGetImagesOnPoll);
    poll->addWidget(c.lblNewBioImageAction);
    poll->addWidget(c.cmdNewBioImageAction);
    c.framePollProfile = group(u"framePollProfile"_s, u"Poll Profile"_s, poll);

    c.cmbActivateRelayChannel = named<QComboBox>(u"cmbActivateRelayChannel"_s);
    c.txtRelayDuration = box(u"txtRelayDuration"_s, 2);
    auto* relay = new QFormLayout;
    relay->addRow(u"Ch#:"_s, c.cmbActivateRelayChannel);
    relay->addRow(u"Duration:"_s, c.txtRelayDuration);
    // A row with an empty label puts the "(seconds)" note under the duration field.
    relay->addRow(QString(), new QLabel(u"(seconds)"_s));
    c.frameRemoteRelay = group(u"frameRemoteRelay"_s, u"Relay Profile"_s, relay);
    // Codes 4 and 14 go to the relay frame, 17 and 25 to biometrics, 22 to 24 to the desktop-mode
    // cloud frame, and 18 to 21 to the cloud-mode frame.
    c.frameRelayCommands = commandGroup(c, u"frameRelayCommands"_s, u"Relay Commands"_s, {4, 14});
    // The relay profile frame is nested at the bottom of the relay commands frame, after its two
    // boxes.
    c.frameRelayCommands->layout()->addWidget(c.frameRemoteRelay);
    c.FrameBioCommands = commandGroup(c, u"FrameBioCommands"_s, u"Biometric Commands"_s, {17, 25});
    c.frameAPIMaster =
        commandGroup(c, u"frameAPIMaster"_s, u"Tempovant Cloud API (Desktop mode)"_s, {22, 23, 24});
    c.frameAPISlave = commandGroup(c, u"frameAPISlave"_s, u"Tempovant Cloud API (Cloud Mode)"_s,
                                   {18, 19, 20, 21});
    // Keys is indexed by key, so FunctionKeyCount must not exceed five.
    static const char* const Keys[] = {"CLOCK IN", "CLOCK OUT", "PAID BREAK", "UNPAID BREAK",
                                       "TRANSFER"};
    auto* keys = new QVBoxLayout;
    for (int key = 0; key < model::FunctionKeyCount; ++key) {
        c.chkFunction[size_t(key)] =
            named<QCheckBox>(indexed("chkFunction", key), QLatin1String(Keys[key]));
        keys->addWidget(c.chkFunction[size_t(key)]);
    }
    c.frameUfaceFunctionKeysProfile =
        group(u"frameUfaceFunctionKeysProfile"_s, u"Uface function keys"_s, keys);

    auto* plain = new QVBoxLayout;
    // These codes share none with the four frames' lists, so each code from 0 to 25 lands in
    // exactly one layout.
    for (int code : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16})
        plain->addWidget(c.chbCommands[size_t(code)]);
    plain->addWidget(c.chbBiometrics);
    plain->addStretch(1);
    auto* right = new QVBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(c.framePollProfile), static_cast<QWidget*>(c.frameRelayCommands),
          static_cast<QWidget*>(c.FrameBioCommands)})
        right->addWidget(w);
    right->addStretch(1);
    auto* cloud = new QVBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(c.frameAPIMaster), static_cast<QWidget*>(c.frameAPISlave),
          static_cast<QWidget*>(c.frameUfaceFunctionKeysProfile)})
        cloud->addWidget(w);
    cloud->addStretch(1);
    // The tab has three columns: the plain commands; the poll and device-command frames; and the
    // cloud frames with the function keys.
    auto* layout = new QHBoxLayout;
    layout->addLayout(plain);
    layout->addLayout(right);
    layout->addLayout(cloud);
    return layout;
}

QGroupBox* databaseFrame(AppSettingsControls& c) {
    c.cboConnectionType = named<QComboBox>(u"cboConnectionType"_s);
    c.cboAPI_Mode = named<QComboBox>(u"cboAPI_Mode"_s);
    c.lblAPIModeDescription = named<QLabel>(u"lblAPIModeDescription"_s);
    // Word wrap lets the mode description grow in height instead of widening the form.
    c.lblAPIModeDescription->setWordWrap(true);
    c.chbExtenalDBEnabled = named<QCheckBox>(u"chbExtenalDBEnabled"_s, u"Enabled"_s);
    c.chbDBDebugMode = named<QCheckBox>(u"chbDBDebugMode"_s, u"Debug Mode (DEV ONLY)"_s);
    auto* hidden = new QHBoxLayout;
    hidden->addWidget(c.chbExtenalDBEnabled);
    hidden->addWidget(c.chbDBDebugMode);
    // The Enabled and Debug boxes share one container widget without a caption. It is kept as
    // frameDBSettings and spans the full width of the form.
    c.frameDBSettings = named<QWidget>(u"frameDBSettings"_s);
    c.frameDBSettings->setLayout(hidden);
    auto* layout = new QFormLayout;
    layout->addRow(u"Interface Type:"_s, c.cboConnectionType);
    layout->addRow(QString(), c.cboAPI_Mode);
    layout->addRow(QString(), c.lblAPIModeDescription);
    layout->addRow(c.frameDBSettings);
    return group(u"frmDBSettings"_s, u"DataBase Settings"_s, layout);
}

QGroupBox* apiFrame(AppSettingsControls& c) {
    c.txtConsumerKey = box(u"txtConsumerKey"_s, 0, true);
    c.cmdTestAPI = named<QPushButton>(u"cmdTestAPI"_s, u"Test"_s);
    c.txtConsumerSecret = box(u"txtConsumerSecret"_s, 0, true);
    c.txtAPIEndpointURL = box(u"txtAPIEndpointURL"_s);
    c.cmdTest = named<QPushButton>(u"cmdTest"_s, u"Test API"_s);
    auto* key = new QHBoxLayout;
    key->addWidget(c.txtConsumerKey, 1);
    key->addWidget(c.cmdTestAPI);
    auto* endpoint = new QFormLayout;
    // Zero margins on the nested endpoint form keep its field aligned with the fields of the outer
    // form.
    endpoint->setContentsMargins(0, 0, 0, 0);
    endpoint->addRow(u"API Endpoint URL:"_s, c.txtAPIEndpointURL);
    c.frameEndpoint = named<QWidget>(u"frameEndpoint"_s);
    c.frameEndpoint->setLayout(endpoint);
    auto* layout = new QFormLayout;
    // The consumer key row holds the stretched field and its Test button side by side.
    layout->addRow(u"Consumer Key:"_s, key);
    // The secret field has no label and spans the whole row.
    layout->addRow(c.txtConsumerSecret);
    layout->addRow(c.frameEndpoint);
    layout->addRow(c.cmdTest);
    return group(u"frameAPI"_s, u"API Credentials"_s, layout);
}

QGroupBox* odbcFrame(AppSettingsControls& c) {
    c.txtODBC_DNS = box(u"txtODBC_DNS"_s);
    c.txtODBC_TSN = box(u"txtODBC_TSN"_s);
    c.txtODBC_USER_ID = box(u"txtODBC_USER_ID"_s);
    c.txtODBC_PASSWORD = box(u"txtODBC_PASSWORD"_s, 0, true);
    c.cmdTestConnection = named<QPushButton>(u"cmdTestConnection"_s, u"Test Connection"_s);
    auto* production = new QFormLayout;
    production->setContentsMargins(0, 0, 0, 0);
    production->addRow(u"Data Sourse Name (DSN):"_s, c.txtODBC_DNS);
    production->addRow(u"Service Name (TSN):"_s, c.txtODBC_TSN);
    production->addRow(u"User ID:"_s, c.txtODBC_USER_ID);
    production->addRow(u"Password:"_s, c.txtODBC_PASSWORD);
    production->addRow(QString(), c.cmdTestConnection);
    c.frameProductionODBC = named<QWidget>(u"frameProductionODBC"_s);
    c.frameProductionODBC->setLayout(production);
    c.txtCustomODBCString = box(u"txtCustomODBCString"_s);
    // Each of the two tick fields takes at most four characters.
    c.txtClockingsTick = box(u"txtClockingsTick"_s, 4);
    c.txtClockersTick = box(u"txtClockersTick"_s, 4);
    c.txtWriteBulkSetting = box(u"txtWriteBulkSetting"_s);
    auto* layout = new QFormLayout;
    layout->addRow(c.frameProductionODBC);
    layout->addRow(u"Custom ODBC Connection String:"_s, c.txtCustomODBCString);
    layout->addRow(u"Set Clockings Tick:"_s, c.txtClockingsTick);
    layout->addRow(u"Get Clockers Tick:"_s, c.txtClockersTick);
    layout->addRow(u"Max Bulk Size:"_s, c.txtWriteBulkSetting);
    return group(u"frameODBC"_s, u"ODBC Settings"_s, layout);
}

QGroupBox* triggersFrame(AppSettingsControls& c) {
    auto* layout = new QGridLayout;
    for (int i = 0; i < model::ReadProfileSlotCount; ++i) {
        auto* time = named<QTimeEdit>(indexed("dteGetClockersTime", i));
        // Times show on a twelve-hour clock with AM or PM, e.g. 07:30 PM.
        time->setDisplayFormat(u"hh:mm AP"_s);
        c.dteGetClockersTime[size_t(i)] = time;
        c.chbGetClockersAt[size_t(i)] =
            named<QCheckBox>(indexed("chbGetClockersAt", i), u"Enabled"_s);
        // There is one row per read-profile slot: the time in column 0 and its Enabled box in
        // column 1, both kept under the same index.
        layout->addWidget(time, i, 0);
        layout->addWidget(c.chbGetClockersAt[size_t(i)], i, 1);
    }
    return group(u"frameReadProceedure"_s, u"Get User Profiles Trigger Events"_s, layout);
}

QGroupBox* backofficeFrame(AppSettingsControls& c) {
    c.chkCloudBackofficeEnabled = named<QCheckBox>(u"chkCloudBackofficeEnabled"_s, u"Enabled"_s);
    c.txtCloudBackofficeAPIEndpointURL = box(u"txtCloudBackofficeAPIEndpointURL"_s);
    c.txtCloudBackofficeUsername = box(u"txtCloudBackofficeUsername"_s);
    c.txtCloudBackofficePassword = box(u"txtCloudBackofficePassword"_s, 0, true);
    c.cmdTestBackofficeAPI = named<QPushButton>(u"cmdTestBackofficeAPI"_s, u"Test"_s);
    c.cmdGetModels = named<QPushButton>(u"cmdGetModels"_s, u"Get backoffice models"_s);
    auto* environments = new QHBoxLayout;
    environments->addWidget(c.cmdTestBackofficeAPI);
    environments->addWidget(c.cmdGetModels);
    // The DEV, QA and MY buttons are named cmdDEV, cmdQA and cmdMY and are not kept in the
    // controls, so their object names are the only handle to them.
    for (const QString& name : {u"DEV"_s, u"QA"_s, u"MY"_s})
        environments->addWidget(named<QPushButton>(u"cmd"_s + name, name));
    auto* layout = new QFormLayout;
    layout->addRow(c.chkCloudBackofficeEnabled);
    layout->addRow(u"API endpoint URL:"_s, c.txtCloudBackofficeAPIEndpointURL);
    layout->addRow(u"Username:"_s, c.txtCloudBackofficeUsername);
    layout->addRow(u"Password:"_s, c.txtCloudBackofficePassword);
    layout->addRow(environments);
    return group(u"frameFactoryAPI"_s, u"Cloud Backoffice API (Asset registry)"_s, layout);
}

QLayout* extDbTab(AppSettingsControls& c) {
    auto* left = new QVBoxLayout;
    // The left column holds the database, API and backoffice frames, and the right column holds
    // the ODBC and trigger frames. Each frame is kept in `c` as it is built.
    c.frmDBSettings = databaseFrame(c);
    left->addWidget(c.frmDBSettings);
    c.frameAPI = apiFrame(c);
    left->addWidget(c.frameAPI);
    c.frameFactoryAPI = backofficeFrame(c);
    left->addWidget(c.frameFactoryAPI);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    c.frameODBC = odbcFrame(c);
    right->addWidget(c.frameODBC);
    c.frameReadProceedure = triggersFrame(c);
    right->addWidget(c.frameReadProceedure);
    right->addStretch(1);
    auto* layout = new QHBoxLayout;
    layout->addLayout(left);
    layout->addLayout(right);
    return layout;
}

QLayout* othersTab(AppSettingsControls& c) {
    c.cmbTimeZoneUpdateMethod = named<QComboBox>(u"cmbTimeZoneUpdateMethod"_s);
    c.cmbTimeZoneUpdatePeriod = named<QComboBox>(u"cmbTimeZoneUpdatePeriod"_s);
    // The update method, the update period and the Check Updates button share one row.
    c.cmdCheckTimezones = named<QPushButton>(u"cmdCheckTimezones"_s, u"Check Updates"_s);
    auto* zones = new QHBoxLayout;
    zones->addWidget(c.cmbTimeZoneUpdateMethod);
    zones->addWidget(c.cmbTimeZoneUpdatePeriod);
    zones->addWidget(c.cmdCheckTimezones);

    // Both key fields are read-only and show their text in 15.75-point Arial.
    QFont keyFont(u"Arial"_s);
    keyFont.setPointSizeF(15.75);
    c.txtConfigKey = box(u"txtConfigKey"_s);
    c.txtBioKey = box(u"txtBioKey"_s);
    for (QLineEdit* key : {c.txtConfigKey, c.txtBioKey}) {
        key->setReadOnly(true);
        key->setFont(keyFont);
    }
    c.cmdConfigKey = named<QPushButton>(u"cmdConfigKey"_s, u"Change Keys"_s);
    c.cmdRestoreDefaultKeys = named<QPushButton>(u"cmdRestoreDefaultKeys"_s, u"Restore Default"_s);
    auto* keys = new QFormLayout;
    keys->addRow(u"Configuration Menu Key:"_s, c.txtConfigKey);
    keys->addRow(u"Registration Menu Key:"_s, c.txtBioKey);
    auto* keyButtons = new QHBoxLayout;
    keyButtons->addWidget(c.cmdConfigKey);
    keyButtons->addWidget(c.cmdRestoreDefaultKeys);
    keys->addRow(keyButtons);

    c.txtTimezoneUpdateURL = box(u"txtTimezoneUpdateURL"_s);
    auto* server = new QFormLayout;
    server->addRow(u"Server URL:"_s, c.txtTimezoneUpdateURL);
    c.frameUpdateServer = group(u"frameUpdateServer"_s, u"Update Server Settings"_s, server);

    // The QA report path field stretches, with its Browse button after it.
    c.txtQADirectory = box(u"txtQADirectory"_s);
    c.cmdBrowse = named<QPushButton>(u"cmdBrowse"_s, u"Browse"_s);
    auto* qa = new QHBoxLayout;
    qa->addWidget(new QLabel(u"Report path:"_s));
    qa->addWidget(c.txtQADirectory, 1);
    qa->addWidget(c.cmdBrowse);
    c.frameQAReports = group(u"frameQAReports"_s, u"Tester QA Reports Import/Export"_s, qa);

    auto* layout = new QVBoxLayout;
    // The time-zone and menu-key groups are built inline and are not kept, but their controls are.
    layout->addWidget(group(u"frameTimeZoneUpdates"_s, u"Timezone Updates"_s, zones));
    layout->addWidget(group(u"frameTCDKeys"_s, u"Time Clock Menu Keys (R5-Series Only)"_s, keys));
    layout->addWidget(c.frameUpdateServer);
    layout->addWidget(c.frameQAReports);
    layout->addStretch(1);
    return layout;
}

} // namespace

QTabWidget* buildSettingsTabs(QWidget* window, AppSettingsControls& c) {
    // Only the tab widget gets the window as parent; everything else is parented through the
    // layouts and scroll areas below.
    c.TabsSettings = named<QTabWidget>(u"TabsSettings"_s, window);
    // The Import/Export frame is not kept in the controls, so this local only receives it.
    QWidget* frame = nullptr;
    // Tabs are added in this order, which is also their index order: Import/Export, Network,
    // Timeclock Commands, External Database, Others.
    tabPage(c.TabsSettings, u"frameFilesAndDirectories"_s, u"Import/Export"_s,
            u"Files and Directories"_s, frame, filesTab(c));
    tabPage(c.TabsSettings, u"frameNetwork"_s, u"Network"_s, u"Network and Modem Settings"_s,
            c.frameNetwork, networkTab(c));
    tabPage(c.TabsSettings, u"frameAvailableCommands"_s, u"Timeclock Commands"_s,
            u"Time Clock Commands"_s, c.frameAvailableCommands, commandsTab(c));
    tabPage(c.TabsSettings, u"frameExtDB"_s, u"External Database"_s, u"External DB Settings"_s,
            c.frameExtDB, extDbTab(c));
    tabPage(c.TabsSettings, u"frameMiscSettings"_s, u"Others"_s, u"Tools and Miscellaneous"_s,
            c.frameMiscSettings, othersTab(c));
    return c.TabsSettings;
}

} // namespace kl::windows::app_settings
