/*
 * Drives the tool buttons of frmApplicationSettings: key generation and upload, the time zone
 * update check, the cloud and back-office tests, the ODBC test, the folder choosers and the cloud
 * preset. The window is given callbacks in place of clock commands, the cloud test and a
 * back-office client. That lets tests record what was sent and check what the window stores and
 * shows. Several tests set live settings before opening and check that the window puts them back
 * after a test that used the on-screen values.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include "cloud/backoffice_asset_api.h"
#include "cloud/cloud_sim.h"
#include "support/http_test_server.h"
#include "support/odbc_sources.h"
#include "support/test_family_services.h"
#include "windows/app_settings/app_settings_fixture.h"
#include "windows/app_settings/frmApplicationSettings.h"

namespace {

using kl::platform::MsgBoxAnswer;
using kl::windows::app_settings::frmApplicationSettings;

class AppSettingsToolsTest : public kl::test::AppSettingsFixture {
protected:
    // QPointer gives null once the window has deleted itself, and deleting null does nothing.
    ~AppSettingsToolsTest() override { delete window.data(); }
    void open() {
        start();
        // Clock 2 is disabled; clock 3 takes the keys.
        const auto runClockCommand = [this](qint16 clockIndex, qint16 command) {
            // Records "index:command:key", reading the key from the live settings at call time.
            // The entries therefore show which key was stored when the upload ran.
            commands << QString("%1:%2:%3")
                            .arg(clockIndex)
                            .arg(command)
                            .arg(app.settings.SettingConfigKey);
            kl::model::CommandOutcome outcome;
            outcome.carriedOut = true;
            // Only the clock at index 2 accepts. With the disabled clock skipped, calls go to
            // indices 0 and 2 and one of the two succeeds.
            outcome.accepted = clockIndex == 2;
            return outcome;
        };
        // Options: the command runner, no cloud test and no back-office client.
        window = new frmApplicationSettings(app, {runClockCommand, {}, nullptr});
        window->psubFormInit(nullptr);
        window->resize(900, 640);
        window->show();
    }
    QWidget* root() const override { return window; }
    QString text(const char* box) const { return control<QLineEdit>(box)->text(); }

    QStringList commands;
    QPointer<frmApplicationSettings> window;
};

// "Check Updates" against a local update server, as the Others tab shows it.
class TimeZoneCheckTest : public AppSettingsToolsTest {
protected:
    void checkUpdates() {
        // Index 4 is the Others tab, which holds the update address and the check button.
        control<QTabWidget>("TabsSettings")->setCurrentIndex(4);
        type("txtTimezoneUpdateURL", server.hostAndPath());
        click("cmdCheckTimezones");
    }
    QStringList zoneNames() const {
        QStringList names;
        for (const auto& zone : app.TimeZoneTable)
            names << zone.ZoneName;
        return names;
    }

    kl::test::HttpTestServer server;
};

TEST_F(TimeZoneCheckTest, AFileThatIsNotThereIsNamedWithTheAddressAsked) {
    // Nothing is put in the served folder, so the request for TimeZoneDetails.txt is not found.
    ASSERT_TRUE(server.serveFiles()) << server.failure().toStdString();
    open();
    checkUpdates();
    EXPECT_EQ(boxes(), QStringList{"Time Zones Profile Information: TimeZoneDetails.txt was not "
                                   "found at http://" +
                                   server.hostAndPath() + "\r\n\r\nCheck the Server URL."});
}

TEST_F(TimeZoneCheckTest, AFileWhoseZonesAreRefusedSaysWhy) {
    // The second zone line starts with 9, where stored zones start with 0 or 1, and the whole file
    // is turned down.
    server.putFile("TimeZoneDetails.txt", "[DETAILS]\r\nVersion=2.0\r\nCreated=01-Dec-2026\r\n\r\n"
                                          "[TIMEZONE_DETAILS]\r\n0=0,GMT+01:00,Accra,,\r\n"
                                          "1=9,GMT+02:00,Cairo,,\r\n");
    ASSERT_TRUE(server.serveFiles()) << server.failure().toStdString();
    open();
    const QStringList zonesBefore = zoneNames();
    // The Yes goes to the first box shown, so the check carries on to the second box.
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    checkUpdates();
    ASSERT_EQ(boxes().size(), 2) << boxes().join('|').toStdString();
    EXPECT_TRUE(boxes()[1].startsWith(
        "Time Zone Profile Information: The Time Zone profiles were not updated.\r\n\r\n"
        "TimeZoneDetails.txt was not applied: line 2 of [TIMEZONE_DETAILS], "
        "\"1=9,GMT+02:00,Cairo,,\""))
        << boxes()[1].toStdString();
    // The refusal leaves the zones, the stored version and the download folder as they were.
    EXPECT_EQ(zoneNames(), zonesBefore);
    EXPECT_NE(app.settings.VersionLastTimeZoneDetails, "2.0");
    EXPECT_FALSE(QFile::exists(folder.filePath("TimeZoneDetails.txt")));
}

TEST_F(AppSettingsToolsTest, ChangeKeysMakesANewPairEachTime) {
    open();
    click("cmdConfigKey");
    // Each pair is the config key followed by the bio key.
    const QString first = text("txtConfigKey") + text("txtBioKey");
    click("cmdConfigKey");
    const QString second = text("txtConfigKey") + text("txtBioKey");
    EXPECT_NE(first, second);
    // Seven digits then "01", then seven digits then "02": the config key ends in 01 and the bio
    // key in 02.
    const QRegularExpression pair("^\\d{7}01\\d{7}02$");
    EXPECT_TRUE(pair.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(pair.match(second).hasMatch()) << second.toStdString();
    EXPECT_TRUE(control<QPushButton>("cmdSave")->isEnabled());
}

TEST_F(AppSettingsToolsTest, SavedKeysGoToTheEnabledClocksAfterCancelAndYes) {
    // Three clocks, the second disabled.
    site.clocks = {kl::test::tcpClock("1", "A", 4001), kl::test::tcpClock("2", "B", 4002, false),
                   kl::test::tcpClock("3", "C", 4003)};
    open();
    click("cmdConfigKey");
    const QString configKey = text("txtConfigKey");
    const QString bioKey = text("txtBioKey");
    // The first Yes saves the changed settings, and the second accepts the upload question.
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    click("cmdCloseSettings");
    EXPECT_EQ(stored("SettingConfigKey"), configKey);
    // Command 37 reaches indices 0 and 2, each carrying the new key. This shows the save happened
    // before the upload.
    EXPECT_EQ(commands, QStringList({"0:37:" + configKey, "2:37:" + configKey}));
    // mid(1) skips the save question. The result box counts one of two changes, because only index
    // 2 accepted.
    EXPECT_EQ(boxes().mid(1),
              QStringList({"Time Clock Menu Keys: Do you want to upload the Time Clock Menu "
                           "Keys now?",
                           "Time Clock Configuration: 1 of 2 Time Clock Menu Keys have "
                           "successfully changed!\r\nConfiguration Menu Key: " +
                               configKey + "\r\nRegistration Menu Key: " + bioKey}));
}

TEST_F(AppSettingsToolsTest, NoToTheSaveQuestionSendsNothing) {
    open();
    click("cmdRestoreDefaultKeys");
    // Restore Defaults puts "0" in the config key box.
    EXPECT_EQ(text("txtConfigKey"), "0");
    dialogs.queueAnswer(MsgBoxAnswer::No);
    click("cmdCloseSettings");
    // A No to the save question closes the window without sending any command or asking anything
    // more.
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_EQ(boxes(), QStringList{"Application Settings: Save changed settings?"});
}

TEST_F(AppSettingsToolsTest, TheCloudTestAsksWithTheValuesOnScreenAndPutsTheLiveOnesBack) {
    start();
    QStringList asked;
    // Options: no command runner, a cloud-test callback that records what it sees, and no
    // back-office client.
    window = new frmApplicationSettings(app, {{},
                                              [&](QString& address) {
                                                  // The address is passed by reference. The callback
                                                  // also records the ConsumerKey live at call time,
                                                  // which shows the on-screen key was in the settings
                                                  // during the test.
                                                  asked << address << app.ExtDbSettings.ConsumerKey;
                                                  app.ExtDbSettings.Connected = true;
                                              },
                                              nullptr});
    window->psubFormInit(nullptr);
    window->show();
    const QString storedKey = app.ExtDbSettings.ConsumerKey;
    pick("cboConnectionType", "Tempovant Cloud APIv1(Pull)");
    control<QLineEdit>("txtAPIEndpointURL")->setText("https://cloud.test");
    control<QLineEdit>("txtConsumerKey")->setText("k&y");
    click("cmdTestAPI");
    // The "&" in the key is percent-encoded as %26 in the query, while the live key held it raw.
    EXPECT_EQ(asked, QStringList({"https://cloud.test/APIv1/rest/Account/GetSubscription?API_key="
                                  "k%26y",
                                  "k&y"}));
    // After the test the stored key is back, but Connected, which the callback set, stays true.
    EXPECT_EQ(app.ExtDbSettings.ConsumerKey, storedKey);
    EXPECT_TRUE(app.ExtDbSettings.Connected);
}

// The back-office buttons against the cloud simulator, whose registry takes the user "U" with
// the password "P"; the live settings hold other credentials the window must put back.
class BackofficeToolsTest : public AppSettingsToolsTest {
protected:
    // The JSON scenario configures the simulator before the settings are read. The live
    // back-office values are then overwritten so the test can tell whether the window restores
    // them.
    void openWithRegistry(const QByteArray& scenario = "{}") {
        ASSERT_TRUE(sim.start(scenario)) << sim.failure().toStdString();
        start();
        app.ExtDbSettings.CloudBackofficeAPIEndpointURL = "https://old.invalid";
        app.ExtDbSettings.CloudBackofficeUsername = "old user";
        app.ExtDbSettings.CloudBackofficePassword = "old password";
        window = new frmApplicationSettings(app, {{}, {}, &backoffice});
        window->psubFormInit(nullptr);
        window->show();
    }
    // Types the three boxes and presses the frame's hidden "Test".
    void test(const QString& address, const QString& user, const QString& password) {
        control<QLineEdit>("txtCloudBackofficeAPIEndpointURL")->setText(address);
        control<QLineEdit>("txtCloudBackofficeUsername")->setText(user);
        control<QLineEdit>("txtCloudBackofficePassword")->setText(password);
        control<QPushButton>("cmdTestBackofficeAPI")->click();
    }
    void expectLiveCredentialsBack() const {
        EXPECT_EQ(app.ExtDbSettings.CloudBackofficeAPIEndpointURL, "https://old.invalid");
        EXPECT_EQ(app.ExtDbSettings.CloudBackofficeUsername, "old user");
        EXPECT_EQ(app.ExtDbSettings.CloudBackofficePassword, "old password");
    }

    kl::test::CloudSim sim;
    kl::test::TestFamilyServices family{app};
    kl::cloud::BackofficeAssetApi backoffice{
        family.services(), app.ExtDbSettings, {std::chrono::seconds(2), std::chrono::seconds(2)}};
};

TEST_F(BackofficeToolsTest, TheTestPingsWithTheTrimmedBoxes) {
    openWithRegistry();
    // Outer spaces are trimmed from all three boxes, so the first ping succeeds. The wrong
    // password is then answered 401, and that code is shown in the box.
    test(" " + sim.baseUrl() + " ", " U ", "P ");
    test(sim.baseUrl(), "U", "wrong");
    EXPECT_EQ(boxes(), QStringList({"Test Cloud backoffice API credentials connected!: Success!",
                                    "Test Cloud backoffice API credentials failed!: Failed!\r\n"
                                    "401"}));
    ASSERT_EQ(sim.requests().size(), 2);
    // The first request goes to the registry's Ping path.
    EXPECT_EQ(sim.requests()[0].path, "/AssetRegistry_REST_API/rest/APIv1/Ping");
    expectLiveCredentialsBack();
}

TEST_F(BackofficeToolsTest, ThePasswordNeverTravelsOverPlainHttp) {
    openWithRegistry();
    // A plain http address is refused before any request is made, so the simulator sees nothing.
    test("http://127.0.0.1:" + QString::number(sim.port()), "U", "P");
    EXPECT_EQ(boxes(), QStringList{"Test Cloud backoffice API credentials failed!: Failed!\r\nThe "
                                   "back-office address is not an https address with a host"});
    EXPECT_TRUE(sim.requests().isEmpty());
    expectLiveCredentialsBack();
}

TEST_F(BackofficeToolsTest, GetModelsRefreshesTheModelsWithTheTestedCredentials) {
    openWithRegistry(R"({"models": [{"Name": "VF7", "Description": "Face"},
                                    {"Name": "R7", "Description": "Card"}]})");
    // One old entry, so it is clear whether a refused refresh keeps the list.
    app.ModelTable = {{"Old", "Kept"}};
    test(sim.baseUrl(), "U", "wrong");
    control<QPushButton>("cmdGetModels")->click();
    // A refused refresh keeps the list and shows no box.
    EXPECT_EQ(app.ModelTable.size(), 1u);
    // The only box is the one from the failed test.
    EXPECT_EQ(boxes().size(), 1);
    test(sim.baseUrl(), "U", "P");
    control<QPushButton>("cmdGetModels")->click();
    EXPECT_EQ(boxes().constLast(), "Backoffice models updated!: Success\r\n\r\n");
    ASSERT_EQ(app.ModelTable.size(), 2u);
    EXPECT_EQ(app.ModelTable[1].Name, "R7");
    // Each model is written as "Name,Description" ending in "\r\r\n", in the order the simulator
    // listed them.
    EXPECT_EQ(folder.readFile("Data/models.txt"), "VF7,Face\r\r\nR7,Card\r\r\n");
    expectLiveCredentialsBack();
}

TEST_F(AppSettingsToolsTest, TheOdbcTestAsksForASourceFirst) {
    open();
    // With an empty DSN the test stops at a box and never connects.
    click("cmdTestConnection");
    EXPECT_EQ(boxes(), QStringList{"Kestrelink: Enter Valid DSN Details"});
    // Registers an SQLite source under the name typed next.
    kl::test::OdbcSources::shared().addSqlite("KL Window Test", folder.filePath("w.db"));
    control<QLineEdit>("txtODBC_DNS")->setText("KL Window Test");
    click("cmdTestConnection");
    EXPECT_EQ(boxes().constLast(), "Kestrelink: Connection is Successful");
    // The button is enabled again once the test has finished.
    EXPECT_TRUE(control<QPushButton>("cmdTestConnection")->isEnabled());
}

TEST_F(AppSettingsToolsTest, AnExportFolderChooserStartsInTheProgramFolder) {
    open();
    const QString before = text("txtBrowse1");
    // A cancelled chooser leaves the box unchanged and Save disabled.
    dialogs.queueChoice(std::nullopt);
    click("cmdBrowseDirectory1");
    EXPECT_EQ(text("txtBrowse1"), before);
    EXPECT_FALSE(control<QPushButton>("cmdSave")->isEnabled());
    dialogs.queueChoice(folder.filePath("Data"));
    click("cmdBrowseDirectory1");
    EXPECT_EQ(text("txtBrowse1"), folder.filePath("Data"));
    EXPECT_EQ(dialogs.asked()[0].title, "Select target folder");
    // The chooser opens at the program folder.
    EXPECT_EQ(dialogs.asked()[0].folder, folder.path());
    EXPECT_TRUE(control<QPushButton>("cmdSave")->isEnabled());
}

TEST_F(AppSettingsToolsTest, APresetPointsEveryCloudAddressAtItsHost) {
    // Adds a host for the QA preset to the settings file.
    site.moreData << "CloudPresetHostQA=127.0.0.1:8443";
    open();
    control<QPushButton>("cmdQA")->click();
    EXPECT_EQ(text("txtAPIEndpointURL"), "https://127.0.0.1:8443");
    EXPECT_EQ(text("txtCloudBackofficeAPIEndpointURL"), "https://127.0.0.1:8443");
    // The callback addresses change only with the save.
    EXPECT_NE(app.settings.UniUbi_TaskInterfaceURL,
              "https://127.0.0.1:8443/UniUbi_API/rest/Uface/TaskInterface");
    click("cmdSave");
    // The save derives the callback address from the preset host plus its fixed path.
    EXPECT_EQ(stored("UniUbi_TaskInterfaceURL"),
              "https://127.0.0.1:8443/UniUbi_API/rest/Uface/TaskInterface");
    EXPECT_EQ(stored("APIEndPointURL"), "https://127.0.0.1:8443");
    EXPECT_EQ(app.settings.UniUbi_RecParaSuccessVoice, "Welcome {name}");
}

TEST_F(AppSettingsToolsTest, TheReportFolderChooserStartsAtTheReportFolder) {
    start();
    // The report folder lives in memory from the last save; the file does not give it back.
    app.settings.QAPath = folder.filePath("QA");
    // Built with the constructor's default options.
    window = new frmApplicationSettings(app);
    window->psubFormInit(nullptr);
    window->show();
    dialogs.queueChoice(folder.filePath("Data"));
    control<QPushButton>("cmdBrowse")->click();
    // The chooser opens at the live QAPath, and the folder picked there reaches the box.
    EXPECT_EQ(dialogs.asked()[0].folder, folder.filePath("QA"));
    EXPECT_EQ(text("txtQADirectory"), folder.filePath("Data"));
    click("cmdSave");
    // The save writes the picked folder to both the file and the live settings.
    EXPECT_EQ(stored("QAPath"), folder.filePath("Data"));
    EXPECT_EQ(app.settings.QAPath, folder.filePath("Data"));
}

} // namespace
