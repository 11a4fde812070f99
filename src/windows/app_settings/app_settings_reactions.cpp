// The reactions of the application settings window's controls: what each change shows,
// hides, asks and writes into the window's copy of the settings.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include "base/value_helpers.h"
#include "model/build_switches.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "settings/ini_access.h"
#include "settings/settings_key_table.h"
#include "state/app_context.h"
#include "windows/app_settings/frmApplicationSettings.h"
#include "windows/caption_fit.h"

namespace kl::windows::app_settings {

using namespace Qt::StringLiterals;
namespace Style = platform::MsgBoxStyle;

namespace {

// These texts must equal the ConnectionTypes entries; they are compared without regard to case.
const QString ApiV1 = u"Tempovant Cloud APIv1(Pull)"_s;
const QString ApiV2 = u"Tempovant Cloud APIv2"_s;
// One of these two texts is put into lblAPIModeDescription, depending on whether the API mode
// combo shows Cloud Mode.
const QString DesktopModeText =
    u"'Desktop mode' downloads employee clockings from Tempovant Live (Cloud) and exports to a "
    u"local file."_s;
const QString CloudModeText =
    u"'Cloud mode' uploads employee clockings to Tempovant Live (Cloud)."_s;

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// True for a character the numeric boxes take: a digit, ".", or a control key (Backspace,
// Enter) that edits rather than types.
bool numericKey(const QString& typed) {
    if (typed.isEmpty())
        return true;
    const QChar ch = typed.front();
    // Keys that produce no text, such as arrows, pass through the empty-string check above; DEL
    // (0x7f) also counts as an editing key.
    return ch.isDigit() || ch == u'.' || ch.unicode() < 0x20 || ch.unicode() == 0x7f;
}

} // namespace

// Every c pointer is dereferenced or connected here, so buildSettingsTabs must already have filled
// c. Each handler that tests formLoading() does nothing while the form loads.
void frmApplicationSettings::connectReactions() {
    connect(m_cmdSave, &QPushButton::clicked, this, &frmApplicationSettings::cmdSave_Click);
    connect(m_cmdCloseSettings, &QPushButton::clicked, this,
            &frmApplicationSettings::cmdCloseSettings_Click);
    connect(c.cboConnectionType, &QComboBox::currentIndexChanged, this,
            &frmApplicationSettings::cboConnectionType_Click);
    connect(c.chbExtenalDBEnabled, &QCheckBox::toggled, this,
            &frmApplicationSettings::chbExtenalDBEnabled_Click);
    connect(c.cboAPI_Mode, &QComboBox::currentIndexChanged, this,
            &frmApplicationSettings::cboAPI_Mode_Click);
    // This handler and the backoffice handler below do not test formLoading(), so their visibility
    // changes also happen while values are being loaded.
    connect(c.chbDBDebugMode, &QCheckBox::toggled, this, [this](bool debug) {
        markChanged();
        c.frameProductionODBC->setVisible(!debug);
    });
    connect(c.chkCloudBackofficeEnabled, &QCheckBox::toggled, this, [this](bool on) {
        markChanged();
        c.cmdTestBackofficeAPI->setVisible(on);
        c.cmdGetModels->setVisible(on);
    });
    // The code is captured by value, so each box reports its own index. stateChanged also fires
    // for the partially checked state of tristate boxes.
    for (int code = 0; code < settings::CommandProfile::BoxCount; ++code)
        connect(c.chbCommands[size_t(code)], &QCheckBox::stateChanged, this,
                [this, code] { chbCommands_Click(code); });
    connect(c.chbBiometrics, &QCheckBox::toggled, this,
            &frmApplicationSettings::chbBiometrics_Click);
    connect(c.chbGetImagesOnPoll, &QCheckBox::toggled, this, [this](bool on) {
        markChanged();
        c.lblNewBioImageAction->setVisible(on);
        c.cmdNewBioImageAction->setVisible(on);
    });
    // Ticking this also ticks command 7, and unticking command 7 unticks this box, so the two stay
    // consistent in either direction without looping.
    connect(c.chbGetClockingsOnPoll, &QCheckBox::toggled, this, [this](bool on) {
        if (formLoading())
            return;
        markChanged();
        if (on)
            c.chbCommands[7]->setCheckState(Qt::Checked);
    });
    connect(c.chbAutoDHCP, &QCheckBox::toggled, this, &frmApplicationSettings::chbAutoDHCP_Click);
    connect(c.chbCommsIntegrityCheck, &QCheckBox::toggled, this,
            &frmApplicationSettings::chbCommsIntegrityCheck_Click);
    connect(c.chbLegacySiteUnitEnabled, &QCheckBox::toggled, this,
            &frmApplicationSettings::chbLegacySiteUnitEnabled_Click);
    connect(c.chbLockToTempovant, &QCheckBox::toggled, this,
            &frmApplicationSettings::chbLockToTempovant_Click);
    connect(c.cmbActivateRelayChannel, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (formLoading())
            return;
        markChanged();
        // RelayChannels item data equals the row, so this string is what refillByData selects on
        // the next load; BioImageActions below works the same way.
        m_settings.RemoteRelayChannel = QString::number(row);
    });
    connect(c.cmdNewBioImageAction, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (formLoading())
            return;
        markChanged();
        m_settings.NewBioImageAction = QString::number(row);
    });
    connect(c.cmbTimeZoneUpdateMethod, &QComboBox::currentIndexChanged, this,
            [this] { cmbTimeZoneUpdate_Click(true); });
    connect(c.cmbTimeZoneUpdatePeriod, &QComboBox::currentIndexChanged, this,
            [this] { cmbTimeZoneUpdate_Click(false); });
    // The filter catches this box's FocusOut so that an empty URL is refilled with the default.
    c.txtTimezoneUpdateURL->installEventFilter(this);

    const auto marks = [this] {
        markChanged();
    };
    for (QCheckBox* box :
         {c.chbCreateZeoLengthExports, c.chbR7LegacyJobCostingEnabled, c.chbTranFileLockout})
        connect(box, &QCheckBox::toggled, this, marks);
    for (QCheckBox* box : c.chbGetClockersAt)
        connect(box, &QCheckBox::toggled, this, marks);
    for (QCheckBox* box : c.chkFunction)
        connect(box, &QCheckBox::toggled, this, marks);
    for (QTimeEdit* time : c.dteGetClockersTime)
        connect(time, &QTimeEdit::timeChanged, this, marks);
    // These fields only mark a change; their text is not copied into the settings here.
    for (QLineEdit* box :
         {c.txtAPIEndpointURL, c.txtClockingsTick, c.txtConsumerSecret, c.txtCustomODBCString,
          c.txtLocalIpPort, c.txtODBC_DNS, c.txtODBC_PASSWORD, c.txtODBC_TSN, c.txtODBC_USER_ID,
          c.txtPaginationSize, c.txtTimezoneUpdateURL})
        connect(box, &QLineEdit::textChanged, this, marks);
    // These boxes keep no blanks at either end.
    for (QLineEdit* box : {c.txtConsumerKey, c.txtCloudBackofficeAPIEndpointURL,
                           c.txtCloudBackofficeUsername, c.txtCloudBackofficePassword})
        connect(box, &QLineEdit::textChanged, this, [this, box] {
            if (formLoading())
                return;
            markChanged();
            // Setting the trimmed text raises textChanged once more; that second call finds
            // nothing to trim and stops. For example, " key " becomes "key".
            if (box->text() != box->text().trimmed())
                box->setText(box->text().trimmed());
        });
    for (int slot = 0; slot < model::ExportSlotCount; ++slot)
        connectSlotReactions(slot);
    connectNumericFilters();
    connectToolPlaceholders();
    connectTools();
}

void frmApplicationSettings::connectSlotReactions(int slot) {
    ExportSlotControls& ctl = c.exportSlots[size_t(slot)];
    const auto redraw = [this, slot] {
        if (formLoading())
            return;
        markChanged();
        subShowExportProfile(slot);
    };
    connect(ctl.cmbFileType, &QComboBox::currentIndexChanged, this, redraw);
    connect(ctl.chkADPTestMode, &QCheckBox::toggled, this, redraw);
    connect(ctl.chkNotesEnabled, &QCheckBox::toggled, this, redraw);
    const auto example = [this, slot] {
        markChanged();
        subShowAdpFileExample(slot);
    };
    connect(ctl.txtServerID, &QLineEdit::textChanged, this, example);
    connect(ctl.txtClientName, &QLineEdit::textChanged, this, example);
    QLineEdit* clientId = ctl.txtClientID;
    // Unlike the other ADP fields, the example label is refreshed even while the form loads, and
    // only the marking and trimming are skipped.
    connect(clientId, &QLineEdit::textChanged, this, [this, slot, clientId] {
        if (!formLoading()) {
            markChanged();
            if (clientId->text() != clientId->text().trimmed())
                clientId->setText(clientId->text().trimmed());
        }
        subShowAdpFileExample(slot);
    });
    for (QLineEdit* box :
         {ctl.txtBrowse, ctl.txtContactEmail, ctl.txtContactName, ctl.txtContactPhone})
        connect(box, &QLineEdit::textChanged, this, [this] { markChanged(); });
    // The FocusOut of this box redraws the slot's page through eventFilter.
    ctl.txtBrowse->installEventFilter(this);
}

void frmApplicationSettings::connectNumericFilters() {
    for (QLineEdit* box :
         {c.txtWriteBulkSetting, c.txtClockersTick, c.txtClockingsTick, c.txtLocalIP,
          c.txtLocalIpPort, c.txtPaginationSize, c.txtRelayDuration, c.txtRemoteIpPort}) {
        // This dynamic property is the marker eventFilter checks; boxes without it get no key
        // filtering.
        box->setProperty("numericKeys", true);
        box->installEventFilter(this);
    }
}

// The hidden "Test API" button has no work in this version; it says so instead of doing
// nothing.
void frmApplicationSettings::connectToolPlaceholders() {
    // The message uses the button's caption at the moment it is clicked.
    QPushButton* tool = c.cmdTest;
    connect(tool, &QPushButton::clicked, this, [tool] {
        platform::dialogs().messageBox(
            u"\"%1\" is not available in this version."_s.arg(tool->text()),
            Style::OkOnly | Style::Information, u"Application Settings"_s);
    });
}

bool frmApplicationSettings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->property("numericKeys").toBool()) {
        markChanged();
        // Returning true swallows the key press, so a letter never reaches the box. Any key press
        // on these boxes marks a change, even one that is refused.
        return !numericKey(static_cast<QKeyEvent*>(event)->text());
    }
    // Focus-out handling falls through to the base filter, so the event is still delivered.
    if (event->type() == QEvent::FocusOut) {
        if (watched == c.txtTimezoneUpdateURL)
            txtTimezoneUpdateURL_LostFocus();
        for (int slot = 0; slot < model::ExportSlotCount; ++slot)
            if (watched == c.exportSlots[size_t(slot)].txtBrowse && !formLoading())
                subShowExportProfile(slot);
    }
    return SettingsWindow::eventFilter(watched, event);
}

void frmApplicationSettings::cboConnectionType_Click() {
    markChanged();
    // Every frame that depends on the type is hidden first; then the branch for the chosen type
    // shows only its own frames.
    for (QWidget* w : std::initializer_list<QWidget*>{
             c.frameAPI, c.frameReadProceedure, c.frameODBC, c.cboAPI_Mode, c.frameRemoteRelay,
             c.frameAPIMaster, c.frameAPISlave, c.lblAPIModeDescription})
        w->setVisible(false);
    const QString type = c.cboConnectionType->currentText();
    // The combo text is stored as it stands, including a text added by refillByText.
    m_extDb.ConnectionType = type;
    const bool cloudMode = same(c.cboAPI_Mode->currentText(), u"Cloud Mode"_s);
    if (same(type, ApiV1)) {
        // setChecked emits toggled only when the state changes, which then runs
        // chbExtenalDBEnabled_Click for the type already chosen.
        c.chbExtenalDBEnabled->setChecked(true);
        c.frameAPI->setVisible(true);
        c.lblAPIModeDescription->setText(DesktopModeText);
    } else if (same(type, ApiV2)) {
        c.chbExtenalDBEnabled->setChecked(true);
        c.frameAPI->setVisible(true);
        c.cboAPI_Mode->setVisible(true);
        c.lblAPIModeDescription->setVisible(true);
        c.frameAPISlave->setVisible(cloudMode);
        c.frameAPIMaster->setVisible(!cloudMode);
        c.lblAPIModeDescription->setText(cloudMode ? CloudModeText : DesktopModeText);
    } else if (same(type, u"PeopleSoft"_s)) {
        c.frameReadProceedure->setVisible(true);
        c.chbExtenalDBEnabled->setChecked(true);
        c.frameODBC->setVisible(true);
        // The frame width comes from widthShowingCaptions, with a different base for PeopleSoft
        // than for TempovantV2/V3.
        c.frameProductionODBC->setFixedWidth(widthShowingCaptions(c.frameProductionODBC, 358));
    } else if (same(type, u"TempovantV2"_s) || same(type, u"TempovantV3"_s)) {
        c.chbExtenalDBEnabled->setChecked(true);
        c.frameODBC->setVisible(true);
        c.frameProductionODBC->setFixedWidth(widthShowingCaptions(c.frameProductionODBC, 542));
    } else if (same(type, u"-NOT USED-"_s)) {
        c.chbExtenalDBEnabled->setChecked(false);
    }
    // A stored type this edition does not offer keeps its Enabled flag as stored.
}

void frmApplicationSettings::chbExtenalDBEnabled_Click() {
    markChanged();
    const QString type = c.cboConnectionType->currentText();
    // The ODBC and read frames are shown only while the box is ticked and the type is neither
    // cloud API.
    const bool shown =
        c.chbExtenalDBEnabled->isChecked() && !same(type, ApiV1) && !same(type, ApiV2);
    c.frameODBC->setVisible(shown);
    c.frameReadProceedure->setVisible(shown);
}

void frmApplicationSettings::cboAPI_Mode_Click() {
    const bool cloudMode = same(c.cboAPI_Mode->currentText(), u"Cloud Mode"_s);
    // While the form loads, only the description label follows the mode. Otherwise the frames
    // switch, and the index is stored; because ApiModes data equals the row, refillByData selects
    // it again on load.
    if (!formLoading()) {
        markChanged();
        c.frameAPISlave->setVisible(cloudMode);
        c.frameAPIMaster->setVisible(!cloudMode);
        m_extDb.APIMode = QString::number(c.cboAPI_Mode->currentIndex());
    }
    c.lblAPIModeDescription->setText(cloudMode ? CloudModeText : DesktopModeText);
}

void frmApplicationSettings::chbCommands_Click(int code) {
    if (formLoading())
        return;
    markChanged();
    QCheckBox* box = c.chbCommands[size_t(code)];
    // A partially checked box counts as not ticked; for code 14 that hides the relay frame.
    const bool ticked = box->checkState() == Qt::Checked;
    // Once the user has decided, a box that showed an unreadable entry is an ordinary box.
    if (box->checkState() != Qt::PartiallyChecked)
        box->setTristate(false);
    // Answering No unchecks the box, which raises stateChanged and re-enters this method with
    // ticked false. For code 14 that re-entry hides the relay frame, and this call then returns
    // false, so the frame is not shown.
    const auto confirmed = [&](const QString& text, int icon, const QString& title) {
        if (!confirm(text, icon, title))
            box->setCheckState(Qt::Unchecked);
        return box->isChecked();
    };
    switch (code) {
    // Command 0 shows or hides the poll profile frame.
    case 0:
        c.framePollProfile->setVisible(ticked);
        break;
    case 6:
        if (ticked)
            confirmed(u"Warning! Use of Download (No Clear) is not recommend unless commissioning "
                      u"is in progress!\r\nAre you sure you want to enable this command?"_s,
                      Style::Critical, u"Download (No Clear)"_s);
        break;
    // Unticking command 7 also unticks Get Clockings On Poll.
    case 7:
        if (!ticked)
            c.chbGetClockingsOnPoll->setChecked(false);
        break;
    case 14:
        if (!ticked)
            c.frameRemoteRelay->setVisible(false);
        else if (confirmed(u"Warning! Activating Remote Relay feature poses a security risks if "
                           u"the time clock is used for access control.\r\nAre you sure you want "
                           u"to enable this command?"_s,
                           Style::Information, u"Activate Remote Relay"_s))
            c.frameRemoteRelay->setVisible(true);
        break;
    case 25:
        if (ticked)
            confirmed(uploadEstimateLine() + u"\r\nAre you sure you want to enable this command?"_s,
                      Style::Critical, u"Upload Biometric Images"_s);
        break;
    default:
        break;
    }
}

// Each enabled legacy clock takes about ten seconds per stored image.
QString frmApplicationSettings::uploadEstimateLine() const {
    // Only enabled clocks of the Legacy family are counted.
    qint64 clocks = 0;
    for (const model::ClockRecord& clock : m_app.ClockTable)
        clocks += clock.Enabled && clock.DeviceFamily == model::DeviceFamily::Legacy ? 1 : 0;
    qint64 images = 0;
    for (const model::EmployeeRecord& employee : m_app.EmployeeTable)
        images += employee.ImageCount;
    // For example, 3 such clocks and 200 stored images give 10 × 3 × 200 = 6000 seconds. If either
    // count is zero, the warning is given without an estimate.
    const qint64 seconds = 10 * clocks * images;
    if (seconds == 0)
        return u"Warning! Use of Upload Biometric Images may take a period of time to progress!"_s;
    return u"Warning! Use of Upload Biometric Images may take a period of time (~%1 secs) to "
           u"progress!"_s.arg(seconds);
}

bool frmApplicationSettings::confirm(const QString& text, int icon, const QString& title) {
    // Only a Yes answer returns true; any other answer counts as a refusal.
    return platform::dialogs().messageBox(text, Style::YesNo | icon, title) ==
           platform::MsgBoxAnswer::Yes;
}

void frmApplicationSettings::chbBiometrics_Click() {
    markChanged();
    const bool bio = c.chbBiometrics->isChecked();
    c.FrameBioCommands->setVisible(bio);
    c.chbGetImagesOnPoll->setVisible(bio);
    // The image action row needs both boxes ticked. The chbGetImagesOnPoll handler tests only its
    // own box, but that box is itself hidden while biometrics is off.
    const bool action = bio && c.chbGetImagesOnPoll->isChecked();
    c.lblNewBioImageAction->setVisible(action);
    c.cmdNewBioImageAction->setVisible(action);
}

void frmApplicationSettings::chbAutoDHCP_Click() {
    if (formLoading())
        return;
    markChanged();
    // Ticking needs no confirmation; only giving up automatic addressing asks first.
    if (c.chbAutoDHCP->isChecked()) {
        c.frameDHCP->setVisible(false);
        return;
    }
    if (confirm(u"Warning! Only disable this feature if your PC is using a static IP Address!\r\n"
                u"Incorrect setting may cause Time Clock communications failure!\r\n\r\n"
                u"Are you sure you want to assign your own local IP Adress?"_s,
                Style::Exclamation, u"Automatic Local IP Address"_s))
        c.frameDHCP->setVisible(true);
    else
        c.chbAutoDHCP->setChecked(true);
}

void frmApplicationSettings::chbCommsIntegrityCheck_Click() {
    markChanged();
    // Unlike the other handlers, this one marks a change before the loading test. Ticking the box,
    // and the re-tick after a No answer, return here without asking.
    if (formLoading() || c.chbCommsIntegrityCheck->isChecked())
        return;
    if (!confirm(u"Warning! Disabling this feature prevents checking for corrupted data!\r\n"
                 u"Are you sure you want to disable this feature?"_s,
                 Style::Critical, u"Comms Intergrity Checking"_s))
        c.chbCommsIntegrityCheck->setChecked(true);
}

void frmApplicationSettings::chbLegacySiteUnitEnabled_Click() {
    if (formLoading())
        return;
    markChanged();
    const bool on = c.chbLegacySiteUnitEnabled->isChecked();
    // These two frames follow the box at once, before the question. On a No answer, the unticking
    // below re-enters this handler and hides them together with the advanced frame.
    c.frameUpdateServer->setVisible(on);
    c.frameEndpoint->setVisible(on);
    if (!on) {
        c.frameAdvancedSettings->setVisible(false);
        return;
    }
    if (confirm(u"Warning! Only enable this feature if your an experienced Kestrelink User!\r\n"
                u"Incorrect setting may cause Time Clock communications failure!\r\n\r\n"
                u"Are you sure you want to enable?"_s,
                Style::Exclamation, u"Advanced Settings"_s))
        c.frameAdvancedSettings->setVisible(true);
    else
        c.chbLegacySiteUnitEnabled->setChecked(false);
}

// The primary slot can follow the desktop product's database folder.
void frmApplicationSettings::chbLockToTempovant_Click() {
    if (formLoading())
        return;
    markChanged();
    const bool locked = c.chbLockToTempovant->isChecked();
    m_settings.LockPrimaryExportToTempovant = locked;
    if (locked) {
        const QString file =
            settings::strGetTempovantIniFileDetail(m_app, u"Database"_s, u"DBFileName"_s);
        // The folder ends at whichever separator comes last. For example, C:\Data\db.mdb gives
        // C:\Data\; with no separator, both indexes are -1 and the folder is empty.
        const qsizetype last = std::max(file.lastIndexOf(u'\\'), file.lastIndexOf(u'/'));
        m_settings.DatabaseFolder = last >= 0 ? file.left(last + 1) : QString();
        c.exportSlots[0].txtBrowse->setText(m_settings.DatabaseFolder);
    }
    // The primary slot's page is redrawn on both ticking and unticking.
    subShowExportProfile(0);
}

// Choosing a method or a period starts the automatic update's waiting time afresh.
void frmApplicationSettings::cmbTimeZoneUpdate_Click(bool method) {
    if (formLoading())
        return;
    markChanged();
    // Either combo resets the completion time to now, so the chosen period is counted from this
    // change.
    m_settings.TimeZoneUpdateDone = base::strGeneralDateTime(platform::Clock::now());
    if (!method) {
        // The item data is stored, not the text; for example, "Every week" is stored as "1".
        m_settings.TimeZoneUpdatePeriod = c.cmbTimeZoneUpdatePeriod->currentData().toString();
        return;
    }
    m_settings.TimeZoneUpdateMethod = c.cmbTimeZoneUpdateMethod->currentData().toString();
    // The period combo is visible only for method data 1 (Automatic); Disabled (data 0) hides it.
    c.cmbTimeZoneUpdatePeriod->setVisible(c.cmbTimeZoneUpdateMethod->currentData().toInt() == 1);
}

void frmApplicationSettings::txtTimezoneUpdateURL_LostFocus() {
    if (c.txtTimezoneUpdateURL->text().isEmpty())
        c.txtTimezoneUpdateURL->setText(settings::DefaultAppUpdateURL);
}

} // namespace kl::windows::app_settings
