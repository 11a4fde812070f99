/*
 * Tests frmApplicationSettings on its own, with no callbacks: how it fills from the stored file,
 * the edition switch, Save and the save question, refused saves, external database rules, and
 * other behaviour down to keeping values it cannot show. Each test describes the site, runs start,
 * and then open builds and shows the window. closed flushes deferred deletes, so a window that has
 * closed itself is seen as gone. The command profile is read back decrypted with the app's
 * scrambler key.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>

#include "app/help_topics.h"
#include "settings/scrambler.h"
#include "support/pinned_clock.h"
#include "support/scoped_environment.h"
#include "windows/app_settings/app_settings_fixture.h"
#include "windows/app_settings/frmApplicationSettings.h"
#include "windows/frmInvisible.h"

namespace {

using kl::platform::MsgBoxAnswer;
using kl::windows::app_settings::frmApplicationSettings;

class FrmApplicationSettingsTest : public kl::test::AppSettingsFixture {
protected:
    ~FrmApplicationSettingsTest() override { delete window.data(); }

    void open() {
        window = new frmApplicationSettings(app);
        window->psubFormInit(nullptr);
        window->resize(900, 640);
        window->show();
    }
    QWidget* root() const override { return window; }
    bool closed() const {
        // deleteLater deletions wait for the event loop. Sending them now lets the QPointer become
        // null at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }
    QString storedProfile() {
        // The Commands value is stored encrypted, and a missing key decrypts from an empty string.
        return kl::settings::strDecryptXOR(app.reporter, app.keys.ScramblerKey,
                                           stored("Commands").value_or(""));
    }

    QPointer<frmApplicationSettings> window;
};

TEST_F(FrmApplicationSettingsTest, OpensFilledFromTheFile) {
    // Slot 1 points at a folder that does not exist. Slot 3's format "-" hides its folder box.
    // Slot 3's client ID carries spaces, and slot 4 uses a format the window does not list.
    site.moreData << "TransFileFormat1=TXT"
                  << "ClockImportExportDir1=" + folder.filePath("Gone") << "TransFileFormat3=-"
                  << "ServerID3=S1"
                  << "ClientID3= C9 "
                  << "TransFileFormat4=CSV"
                  << "ClockImportExportDir4=" + folder.filePath("Data");
    start();
    open();

    const kl::windows::frmInvisible& style = kl::windows::frmInvisible::get();
    auto* primary = control<QLineEdit>("txtBrowse0");
    EXPECT_EQ(primary->text(), site.dataFolder);
    EXPECT_EQ(primary->palette().color(QPalette::Base), style.lblDirectoryGood.back);
    EXPECT_EQ(primary->toolTip(),
              "Directory where Export/Import files are saved (Currently VALID)");
    auto* gone = control<QLineEdit>("txtBrowse1");
    EXPECT_EQ(gone->palette().color(QPalette::Base), style.lblDirectoryBad.back);
    EXPECT_EQ(gone->toolTip(),
              "Directory where Export/Import files are saved (Currently NOT VALID)");
    EXPECT_TRUE(control<QLineEdit>("txtBrowse3")->isHidden());
    // The client ID appears trimmed in the example name.
    EXPECT_EQ(control<QLabel>("lblFileExample3")->text(), "File example: S1_YYYYMMDDHHMMSS_C9.SAP");
    // A format this edition does not offer is shown, and kept, as stored.
    EXPECT_EQ(control<QComboBox>("cmbFileType4")->currentText(), "CSV");

    QList<int> ticked;
    // The command checkboxes are numbered 0 to 25.
    for (int code = 0; code < 26; ++code)
        if (control<QCheckBox>(QString("chbCommands%1").arg(code))->isChecked())
            ticked << code;
    EXPECT_EQ(ticked, (QList<int>{0, 1, 2, 3, 4, 7, 10, 13}));
    EXPECT_EQ(control<QCheckBox>("chbCommands19")->text(), "Download Departments from Cloud");
    // Command 8's box is hidden, not just unticked.
    EXPECT_TRUE(control<QCheckBox>("chbCommands8")->isHidden());
    EXPECT_EQ(control<QComboBox>("cboAPI_Mode")->currentText(), "Desktop Mode");
    EXPECT_EQ(control<QLineEdit>("txtConsumerKey")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(control<QLineEdit>("txtODBC_PASSWORD")->echoMode(), QLineEdit::Password);
    // Save stays disabled until something is edited.
    EXPECT_FALSE(control<QPushButton>("cmdSave")->isEnabled());
    // The window has registered itself as the last open form.
    EXPECT_EQ(app.openForms.OpenFormRegisterTable()[app.openForms.OpenFormCount() - 1],
              "frmApplicationSettings");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(FrmApplicationSettingsTest, TheFunctionKeysFrameShowsOnlyInItsEdition) {
    start();
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        // The variable is restored when the loop turns, so each pass opens a fresh window under
        // one edition value.
        const kl::test::ScopedEnvironmentVariable edition("KESTRELINK_FACE_FUNCTION_KEYS",
                                                          on ? "1" : "0");
        open();
        // The frame is visible only when the variable is "1".
        EXPECT_EQ(!control("frameUfaceFunctionKeysProfile")->isHidden(), on);
        // The file-format list has two entries in both editions.
        EXPECT_EQ(control<QComboBox>("cmbFileType0")->count(), 2) << "formats: another edition";
        // Closing without edits closes at once, which lets the next pass open a new window.
        click("cmdCloseSettings");
        ASSERT_TRUE(closed());
    }
}

TEST_F(FrmApplicationSettingsTest, SaveStoresTheEditsAndClosesTheWindow) {
    site.moreData << "QAPath=/qa";
    start();
    // QAPath is set in the file and in memory, and the save must keep it.
    app.settings.QAPath = "/qa";
    open();
    QDir().mkpath(folder.filePath("Exports"));
    type("txtBrowse0", folder.filePath("Exports"));
    pick("cmbFileType1", "TXT");
    type("txtBrowse1", folder.filePath("Data"));
    control<QCheckBox>("chbCommands5")->setChecked(true);
    type("txtRelayDuration", "5");
    click("cmdSave");

    EXPECT_TRUE(closed());
    EXPECT_EQ(stored("ClockImportExportDir0"), folder.filePath("Exports"));
    EXPECT_EQ(stored("TransFileFormat1"), "TXT");
    // The relay duration typed as "5" is stored zero-padded as "05".
    EXPECT_EQ(stored("RemoteRelayPeriodInMin"), "05");
    EXPECT_EQ(stored("QAPath"), "/qa");
    // The profile lists codes 0 to 25 as "code,T" or "code,F" joined by "~". Code 5 is now T.
    EXPECT_EQ(storedProfile(), "0,T~1,T~2,T~3,T~4,T~5,T~6,F~7,T~8,F~9,F~10,T~11,F~12,F~13,T~14,"
                               "F~15,F~16,F~17,F~18,F~19,F~20,F~21,F~22,F~23,F~24,F~25,F");
    EXPECT_EQ(app.settings.ClockImportExportDir[0], folder.filePath("Exports"));
}

TEST_F(FrmApplicationSettingsTest, CancelWithoutEditsAsksNothingAndNoDropsTheEdits) {
    start();
    const QByteArray before = settingsFile();
    open();
    // With no edits nothing is asked.
    click("cmdCloseSettings");
    EXPECT_TRUE(closed());
    EXPECT_TRUE(boxes().isEmpty());

    open();
    type("txtBrowse0", folder.filePath("Elsewhere"));
    pick("cmbActivateRelayChannel", "CH2");
    // Cancel keeps the window open with its edits, and No then closes it without saving.
    dialogs.queueAnswer(MsgBoxAnswer::Cancel);
    click("cmdCloseSettings");
    EXPECT_FALSE(closed());
    dialogs.queueAnswer(MsgBoxAnswer::No);
    click("cmdCloseSettings");
    EXPECT_TRUE(closed());
    EXPECT_EQ(boxes(), QStringList(2, "Application Settings: Save changed settings?"));
    // The file bytes and the live values are both untouched.
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(app.settings.ClockImportExportDir[0], site.dataFolder);
    EXPECT_EQ(app.settings.RemoteRelayChannel, "0");
}

TEST_F(FrmApplicationSettingsTest, ARefusedSaveShowsTheRuleAndChangesNothing) {
    start();
    const QByteArray before = settingsFile();
    open();
    // Slot 2 gets the data folder in upper case. The save still counts it as the same path as
    // another slot with the same format.
    pick("cmbFileType2", "TXT");
    type("txtBrowse2", site.dataFolder.toUpper());
    click("cmdSave");
    EXPECT_FALSE(closed());
    EXPECT_EQ(boxes(), QStringList{"Save: Two Import/Export directory paths and file formats "
                                   "can not be the same"});
    // The refusal brings up the Files tab and saves nothing, so slot 2 keeps "-" in memory.
    EXPECT_EQ(control<QTabWidget>("TabsSettings")->currentIndex(), 0);
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(app.settings.TransFileFormat[2], "-");
}

TEST_F(FrmApplicationSettingsTest, AnExternalDatabaseRuleBringsItsTabAndHelpTopic) {
    start();
    open();
    // 1185 is the topic at open.
    EXPECT_EQ(window->helpTopic(), 1185);
    // Choosing PeopleSoft shows the ODBC and read-procedure frames.
    pick("cboConnectionType", "PeopleSoft");
    EXPECT_FALSE(control<QWidget>("frameODBC")->isHidden());
    EXPECT_FALSE(control<QWidget>("frameReadProceedure")->isHidden());
    // The value 50 fails a database rule. The save then brings up tab 3, switches the help topic
    // to 592 and leaves the live connection type unchanged.
    type("txtClockersTick", "50");
    click("cmdSave");
    ASSERT_FALSE(closed());
    EXPECT_EQ(control<QTabWidget>("TabsSettings")->currentIndex(), 3);
    EXPECT_EQ(window->helpTopic(), 592);
    EXPECT_EQ(app.ExtDbSettings.ConnectionType, "-NOT USED-");
}

// Trigger times stored with seconds, on the 12-hour clock or not at all (the first run's
// default) show as their time of day, and a Save made for something else keeps them.
TEST_F(FrmApplicationSettingsTest, TriggerTimesOutliveAnUnrelatedSave) {
    // The four trigger slots are stored as a 12-hour time with seconds, a second 12-hour time, an
    // empty value and a bare 24-hour time. The ODBC password is encrypted with the default key
    // material's scrambler key.
    site.moreSections << "[EXTERNAL_DATABASE_DETAILS]"
                      << "ConnectionType=PeopleSoft"
                      << "Enabled=True"
                      << "ODBC_DSN=HR"
                      << "ODBC_USER_PASSWORD=" +
                             kl::settings::strEncryptXOR(
                                 app.reporter, kl::model::KeyMaterial{}.ScramblerKey, "secret1")
                      << "ReadProfileEnabled0=True"
                      << "ReadProfileTime0=09:00:00 AM"
                      << "ReadProfileEnabled1=True"
                      << "ReadProfileTime1=02:30:00 PM"
                      << "ReadProfileTime2="
                      << "ReadProfileTime3=17:45";
    start();
    open();
    QStringList shown;
    for (int slot = 0; slot < 4; ++slot)
        shown << control<QTimeEdit>(QString("dteGetClockersTime%1").arg(slot))->text();
    // The empty slot shows 09:00 AM, and "17:45" shows as 05:45 PM.
    EXPECT_EQ(shown, QStringList({"09:00 AM", "02:30 PM", "09:00 AM", "05:45 PM"}));

    // Ticking lockout is the unrelated edit that enables Save.
    control<QCheckBox>("chbTranFileLockout")->click();
    click("cmdSave");
    ASSERT_TRUE(closed()) << auditLog().toStdString();
    EXPECT_EQ(stored("Enabled"), "True");
    EXPECT_EQ(stored("LockoutEnabled"), "True");
    // After the save every slot is stored as 24-hour "HH:mm", including the 09:00 given to the
    // empty slot.
    const QStringList kept = {"09:00", "14:30", "09:00", "17:45"};
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(stored(QString("ReadProfileTime%1").arg(slot)), kept[slot]) << slot;
    EXPECT_EQ(app.ExtDbSettings.ReadProfileTime[1], "14:30");
}

// A disabled Save does not look like one that can be clicked.
TEST_F(FrmApplicationSettingsTest, SaveLooksDisabledUntilThereIsSomethingToSave) {
    start();
    open();
    auto* save = control<QPushButton>("cmdSave");
    ASSERT_FALSE(save->isEnabled());
    // grab renders the button's pixels, so the check compares what the user sees, not just the
    // enabled flag.
    const QImage disabled = save->grab().toImage();
    control<QCheckBox>("chbTranFileLockout")->click();
    ASSERT_TRUE(save->isEnabled());
    EXPECT_NE(save->grab().toImage(), disabled);
}

// F1 and "?" open the page of the tab shown, whichever way the user went to it.
TEST_F(FrmApplicationSettingsTest, HelpOpensThePageOfTheTabShown) {
    start();
    open();
    // Each tab index maps to the page helpPageOf gives for the window's current topic and object
    // name.
    const QList<QPair<int, QString>> tabs = {{0, "application-settings-files.html"},
                                             {1, "application-settings-network.html"},
                                             {2, "application-settings-commands.html"},
                                             {3, "application-settings-database.html"},
                                             {4, "application-settings-others.html"}};
    for (const auto& [tab, page] : tabs) {
        control<QTabWidget>("TabsSettings")->setCurrentIndex(tab);
        EXPECT_EQ(kl::app::helpPageOf(window->helpTopic(), window->objectName()), page) << tab;
    }
}

TEST_F(FrmApplicationSettingsTest, UploadingImagesWarnsWithTheEstimate) {
    // Three clocks, the last one disabled.
    site.clocks << kl::test::tcpClock("1", "A", 3001) << kl::test::tcpClock("2", "B", 3001)
                << kl::test::tcpClock("3", "Off", 3001, false);
    start();
    open();
    // Employees hold 30 images in all, and with this set-up the box estimates about 600 seconds.
    app.EmployeeTable.resize(2);
    app.EmployeeTable[0].ImageCount = 10;
    app.EmployeeTable[1].ImageCount = 20;
    // Answering No to the warning leaves command 25 unticked.
    dialogs.queueAnswer(MsgBoxAnswer::No);
    control<QCheckBox>("chbCommands25")->click();
    EXPECT_EQ(boxes(), QStringList{"Upload Biometric Images: Warning! Use of Upload Biometric "
                                   "Images may take a period of time (~600 secs) to progress!\r\n"
                                   "Are you sure you want to enable this command?"});
    EXPECT_FALSE(control<QCheckBox>("chbCommands25")->isChecked());
}

// What the window cannot show or does not offer is saved exactly as it was stored.
TEST_F(FrmApplicationSettingsTest, SavingKeepsWhatTheWindowCouldNotShow) {
    // Entry "1T" has no comma, and the list runs to code 26, one code past the last checkbox.
    QStringList profile = {"0,T", "1T"};
    for (int code = 2; code < 27; ++code)
        profile << QString("%1,F").arg(code);
    site.commandProfile = profile.join('~');
    site.moreSections << "[EXTERNAL_DATABASE_DETAILS]"
                      << "ConnectionType=Tempovant Cloud (Push)"
                      << "Enabled=True";
    start();
    open();
    // The malformed entry shows as partially checked rather than ticked or clear.
    EXPECT_EQ(control<QCheckBox>("chbCommands1")->checkState(), Qt::PartiallyChecked);
    // A connection type the window does not list is still shown.
    EXPECT_EQ(control<QComboBox>("cboConnectionType")->currentText(), "Tempovant Cloud (Push)");
    type("txtRelayDuration", "7");
    click("cmdSave");
    ASSERT_TRUE(closed()) << boxes().join('\n').toStdString();
    // After an unrelated edit the profile is saved byte for byte as it was stored, and the
    // connection type and Enabled flag stay in memory.
    EXPECT_EQ(storedProfile(), profile.join('~'));
    EXPECT_EQ(app.ExtDbSettings.ConnectionType, "Tempovant Cloud (Push)");
    EXPECT_TRUE(app.ExtDbSettings.Enabled);
}

TEST_F(FrmApplicationSettingsTest, TheDeveloperConnectionTextShowsItsPasswordMasked) {
    // The braced password uses "}}" for a literal "}" and holds a ";". The whole braced value, up
    // to its closing "}", is masked.
    const QString connection = "Driver={X};PWD={a}}b;c};UID=u";
    site.moreSections << "[EXTERNAL_DATABASE_DETAILS]"
                      << "ODBC_DEVELOPER_CONNECTION_STRING=" + connection;
    start();
    open();
    auto* box = control<QLineEdit>("txtCustomODBCString");
    EXPECT_EQ(box->text(), "Driver={X};PWD=****;UID=u");
    // Left as shown, the stored text stands.
    type("txtRelayDuration", "7");
    click("cmdSave");
    ASSERT_TRUE(closed()) << boxes().join('\n').toStdString();
    // The box was left as shown, so the save keeps the stored text with its real password.
    EXPECT_TRUE(settingsFile().contains(("=" + connection + "\r\n").toLatin1()));
    EXPECT_EQ(app.ExtDbSettings.ODBC_DEVELOPER_CONNECTION_STRING, connection);

    open();
    // Typed text replaces the stored string as typed.
    type("txtCustomODBCString", "DSN=Other;PWD=new");
    click("cmdSave");
    ASSERT_TRUE(closed()) << boxes().join('\n').toStdString();
    EXPECT_EQ(app.ExtDbSettings.ODBC_DEVELOPER_CONNECTION_STRING, "DSN=Other;PWD=new");
}

} // namespace
