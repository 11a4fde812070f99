#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QInputDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QTimer>

#include "cloud/cloud_sim.h"
#include "comms/comms_wiring.h"
#include "devices/face_terminal/face_terminal_sim.h"
#include "platform/clock.h"
#include "support/legacy_clock_sim.h"
#include "support/modal_gate_probe.h"
#include "windows/clocks/clock_window_fixture.h"

namespace kl::test {
namespace {

using platform::MsgBoxAnswer;

// A legacy clock whose version reply names its client and whose settings name its serial
// number, firmware version and MAC address.
const QByteArray LegacyScenario = R"({
    "replies": {"VER": [{"payload": "FWV:001.001.070~VDT:20240115~CLIENT=ACME"}]},
    "settings": "SerialNumber=SN42\r\nFWV=1.2\r\nMAC=00-11-22-33-44-55\r\n"})";

// One clock "Till" whose window runs commands through the comms engine, with the QA folder
// "QA" and the asset models of models.txt. The factory panel is hidden in the standard build,
// so its buttons are pressed without the mouse.
class ClockWindowToolsTest : public ClockWindowFixture {
protected:
    ClockWindowToolsTest() {
        QDir().mkpath(folder.filePath("QA"));
        // A legacy clock's time is set for the site's time zone.
        site.moreData << "LocalTimeZone=0";
        folder.writeFile("Data/models.txt", "R7-PROX,Proximity\r\nVF7,Face\r\n");
    }
    ~ClockWindowToolsTest() override { platform::Clock::unpin(); }

    // Opens the window on `till`, with the asset model `model` chosen unless it is empty.
    void openTill(TestClock till, const QString& model = "R7-PROX") {
        till.name = "Till";
        site.clocks << till;
        runCommand = [this](qint16 clockIndex, model::CommandCode command) {
            return comms->engine().subNewStartCommsToClkOnList(clockIndex, command, 0);
        };
        open();
        // The QA folder is what the application settings window chose in this run.
        app.settings.QAPath = folder.filePath("QA");
        comms = std::make_unique<comms::CommsWiring>(app, legacy::link::TransportOptions{});
        choose("Till");
        if (!model.isEmpty())
            pick("cboModel", model);
    }

    void pressTest() { control<QPushButton>("cmdTestTimeClock")->click(); }

    QString qaFile(const QString& name) const {
        return QString::fromLatin1(folder.readFile("QA/" + name));
    }

    // The report as the progress window last showed it is in the saved file; the boxes
    // asked, by title.
    QString titles() const {
        QStringList asked;
        for (const auto& a : dialogs.asked())
            asked << a.title;
        return asked.join(" | ");
    }

    std::unique_ptr<comms::CommsWiring> comms;
};

TEST_F(ClockWindowToolsTest, ADisabledClockFailsWithoutACommandAndIsSavedAsTestResults) {
    platform::Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(8, 5, 9)));
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(openTill(tcpClock("1", "", sim.port(), false)));
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    pressTest();

    const model::TimeZoneRecord& zone = app.TimeZoneTable.at(0);
    const QString expected = " ------------------ Test Details ------------------\r\n"
                             "Test Date:Mon  Mar 2 2026 08:05:09\r\n"
                             "\r\n"
                             " ------------------ time clock Details ------------------\r\n"
                             "Site.Clock#: 1.1\r\n"
                             "Name: Till\r\n"
                             "TimeZone: (" +
                             zone.OffsetText + ") " + zone.ZoneName +
                             "\r\n"
                             "Connection Type: TCPIP Network\r\n"
                             "IP Address: 127.0.0.1\r\n"
                             "TimeOut: 3\r\n"
                             "\r\n"
                             " ------------------ Testing ------------------\r\n"
                             "Check if Enabled:....***FAILED***! Enable time clock and test "
                             "again.\r\n"
                             "Check if 127.0.0.1 is PINGable:....Passed\r\n"
                             "\r\n"
                             " ------------------ Test Result ------------------\r\n"
                             "....***FAILED***!\r\n"
                             "\r\n";
    EXPECT_EQ(qaFile("TestResults.txt"), expected);
    EXPECT_EQ(titles().toStdString(), "time clock FAILED!");
    EXPECT_TRUE(sim.frames().isEmpty());
}

// The version reply names the client, the settings reply the serial, firmware and MAC; the
// report is saved under the serial, and a second test (without the relays) replaces it.
TEST_F(ClockWindowToolsTest, ALegacyClockPassesAndItsReportIsNamedAfterItsSerial) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(LegacyScenario)) << sim.errorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(openTill(tcpClock("1", "", sim.port())));
    app.settings.RemoteRelayChannel = "0";
    for (const MsgBoxAnswer relays : {MsgBoxAnswer::Yes, MsgBoxAnswer::No}) {
        dialogs.queueAnswer(MsgBoxAnswer::Ok); // clock in with the test card
        dialogs.queueAnswer(relays);
        dialogs.queueAnswer(MsgBoxAnswer::Yes); // save the report
        dialogs.queueAnswer(MsgBoxAnswer::No);  // no labels
        pressTest();
        if (relays == MsgBoxAnswer::Yes) {
            EXPECT_TRUE(qaFile("SN42.txt")
                            .contains("Test Relay 1:  ....Passed\r\n"
                                      "Test Relay 2:  ....Passed\r\n"));
        }
    }

    EXPECT_EQ(app.run.TestSerialNumber, "SN42");
    EXPECT_EQ(app.run.TestFirmwareVersion, "ACME 1.2");
    EXPECT_EQ(app.run.TestMacAddress, "00-11-22-33-44-55");
    EXPECT_EQ(app.settings.RemoteRelayChannel, "0");
    const QString report = qaFile("SN42.txt");
    EXPECT_EQ(report.count("Test Details"), 1);
    EXPECT_TRUE(report.contains("Set Time and Date:  ....Passed\r\n"
                                "Check Time and Date:  ....Passed\r\n"
                                "Clocking Testing: Read Extended Settings: \r\n"))
        << report.toStdString();
    EXPECT_FALSE(report.contains("Test Relay"));
    EXPECT_TRUE(report.endsWith("....Passed.... \r\n\r\n"));
    EXPECT_FALSE(QFile::exists(folder.filePath("QA/TestResults.txt")));
    EXPECT_EQ(titles().toStdString(),
              "Clocking Test | Relay Test | time clock PASSED! | Packing Lable(s) | "
              "Clocking Test | Relay Test | time clock PASSED! | Packing Lable(s)");
}

// The test holds the run gate while it asks for a custom card number: a start from the
// prompt's own loop is refused.
TEST_F(ClockWindowToolsTest, ThePromptForACustomCardRefusesAStart) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(LegacyScenario)) << sim.errorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(openTill(tcpClock("1", "", sim.port())));
    dialogs.queueAnswer(MsgBoxAnswer::Cancel); // a custom card
    dialogs.queueAnswer(MsgBoxAnswer::No);     // no relay test
    dialogs.queueAnswer(MsgBoxAnswer::Yes);    // save the report
    dialogs.queueAnswer(MsgBoxAnswer::No);     // no labels
    EXPECT_EQ(refusesStartInModalLoop<QInputDialog>(app.runGate, [&] { pressTest(); }),
              std::optional(true));
}

// Unsaved edits are asked about first: No tests nothing, Yes saves them and the report shows
// the saved clock.
TEST_F(ClockWindowToolsTest, UnsavedEditsAreSavedBeforeTheTest) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(LegacyScenario)) << sim.errorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(openTill(tcpClock("1", "", sim.port())));
    type("txtName", "Gate");
    dialogs.queueAnswer(MsgBoxAnswer::No);
    pressTest();
    EXPECT_EQ(titles().toStdString(), "Time Clock Settings");
    EXPECT_TRUE(sim.frames().isEmpty());

    dialogs.queueAnswer(MsgBoxAnswer::Yes); // save the edits
    dialogs.queueAnswer(MsgBoxAnswer::Ok);
    dialogs.queueAnswer(MsgBoxAnswer::No); // no relay test
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    dialogs.queueAnswer(MsgBoxAnswer::No);
    pressTest();
    EXPECT_EQ(storedClocks().value(0).value(Field::Name), "Gate");
    EXPECT_TRUE(qaFile("SN42.txt").contains("Name: Gate\r\n"));
    EXPECT_FALSE(control<QPushButton>("cmdSave")->isEnabled());
}

// With the back office on, a test needs an asset model, and a passed clock is registered
// under its tested serial, which the Serial# field then shows.
TEST_F(ClockWindowToolsTest, APassedClockIsRegisteredInTheAssetRegistry) {
    CloudSim cloud;
    ASSERT_TRUE(cloud.start()) << cloud.failure().toStdString();
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(LegacyScenario)) << sim.errorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(openTill(tcpClock("1", "", sim.port())));
    app.ExtDbSettings.CloudBackofficeEnabled = true;
    app.ExtDbSettings.CloudBackofficeAPIEndpointURL = cloud.baseUrl();
    app.ExtDbSettings.CloudBackofficeUsername = "U";
    app.ExtDbSettings.CloudBackofficePassword = "P";
    pick("cboModel", "-Not set-");
    EXPECT_FALSE(control<QPushButton>("cmdTestTimeClock")->isEnabled());
    control<QComboBox>("cboModel")->setEditText("Custom-9");
    ASSERT_TRUE(control<QPushButton>("cmdTestTimeClock")->isEnabled());
    dialogs.queueAnswer(MsgBoxAnswer::Ok);
    dialogs.queueAnswer(MsgBoxAnswer::No);  // no relay test
    dialogs.queueAnswer(MsgBoxAnswer::Yes); // save the report
    dialogs.queueAnswer(MsgBoxAnswer::Ok);  // registered
    dialogs.queueAnswer(MsgBoxAnswer::No);  // no labels
    pressTest();

    const QJsonArray posted = cloud.state()["postedAssets"].toArray();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].toObject()["SerialNumber"].toString(), "SN42");
    EXPECT_EQ(posted[0].toObject()["Model"].toString(), "Custom-9");
    EXPECT_EQ(posted[0].toObject()["FirmwareVersion"].toString(), "ACME 1.2");
    EXPECT_TRUE(boxes().contains("Backoffice | Asset Registry: Asset registery updated with "
                                 "Serial#: SN42"));
    EXPECT_EQ(control<QLineEdit>("txtSerialNumber")->text(), "SN42");
    EXPECT_TRUE(control<QPushButton>("cmdSave")->isEnabled());
}

// A face terminal gets its defaults first, no relay question, and a MAC address made from
// its 14-character device serial.
TEST_F(ClockWindowToolsTest, AFaceTerminalGetsItsDefaultsAndNoRelayQuestion) {
    FaceTerminalSim face;
    ASSERT_TRUE(face.start(
        {{"password", "secret"},
         {"information",
          QJsonObject{{"deviceKey", "A1B2C3D4E5F6G7"}, {"version", "1.5"}, {"personCount", "0"}}}}))
        << face.failure().toStdString();
    TestClock till = tcpClock("1", "", 8090);
    till.ipAddress = face.address();
    till.family = model::DeviceFamily::FaceTerminal;
    ASSERT_NO_FATAL_FAILURE(openTill(till));
    app.ClockTable[0].Password = "secret";
    dialogs.queueAnswer(MsgBoxAnswer::Ok);
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    dialogs.queueAnswer(MsgBoxAnswer::No);
    pressTest();

    EXPECT_EQ(app.run.TestSerialNumber, "A1B2C3D4E5F6G7");
    EXPECT_EQ(app.run.TestFirmwareVersion, "1.5");
    EXPECT_EQ(app.run.TestMacAddress, "A1-B2-C3-D4-E5-F6");
    EXPECT_EQ(titles().toStdString(), "Clocking Test | time clock PASSED! | Packing Lable(s)");
    const QString report = qaFile("A1B2C3D4E5F6G7.txt");
    EXPECT_TRUE(report.contains("Set Uface defaults:  ....Passed\r\nSet Time and Date: "))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith("....Passed.... \r\n\r\n"));
}

// The asset models come from models.txt; a typed one counts too, and with none there is
// nothing to test as.
TEST_F(ClockWindowToolsTest, TheTestNeedsAnAssetModel) {
    folder.writeFile("Data/models.txt", "");
    ASSERT_NO_FATAL_FAILURE(openTill(tcpClock("1", "", 3001), {}));
    auto* models = control<QComboBox>("cboModel");
    EXPECT_EQ(models->count(), 1);
    EXPECT_EQ(models->currentText(), "-Not set-");
    EXPECT_FALSE(control<QPushButton>("cmdTestTimeClock")->isEnabled());
    models->setEditText("R9");
    EXPECT_TRUE(control<QPushButton>("cmdTestTimeClock")->isEnabled());
    EXPECT_EQ(app.R7Model.Model, "R9");
    models->setEditText("-NOT SET-");
    EXPECT_FALSE(control<QPushButton>("cmdTestTimeClock")->isEnabled());
}

// Get Asset reads the Serial# field as it stands, typed and not saved.
TEST_F(ClockWindowToolsTest, GetAssetAsksTheRegistryForTheTypedSerial) {
    CloudSim cloud;
    ASSERT_TRUE(cloud.start(R"({"assets": {"SN7": {"TradingName": "Acme", "Model": "VF7"}}})"))
        << cloud.failure().toStdString();
    ASSERT_NO_FATAL_FAILURE(openTill(tcpClock("1", "", 3001)));
    app.ExtDbSettings.CloudBackofficeAPIEndpointURL = cloud.baseUrl();
    app.ExtDbSettings.CloudBackofficeUsername = "U";
    app.ExtDbSettings.CloudBackofficePassword = "P";
    control<QPushButton>("cmdGetAssetInfo")->click();
    type("txtSerialNumber", "SN7");
    control<QPushButton>("cmdGetAssetInfo")->click();

    const QStringList asked = boxes();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], "Steady on fella!: Serial# is required!");
    EXPECT_EQ(asked[1], "Backoffice Asset profile!: Success\r\n\r\nTrading name: Acme\r\n"
                        "Model: VF7\r\nFirmware version: \r\nMAC: \r\nWarrantyExpires: \r\n"
                        "Notes: \r\n");
}

// In version 1 the account check goes to the version-1 interface.
TEST_F(ClockWindowToolsTest, TheCloudTestAsksTheVersionOneInterfaceInVersionOneMode) {
    CloudSim cloud;
    ASSERT_TRUE(cloud.start()) << cloud.failure().toStdString();
    TestClock till = tcpClock("1", "", 0);
    till.family = model::DeviceFamily::Cloud;
    ASSERT_NO_FATAL_FAILURE(openTill(till));
    app.ExtDbSettings.ConnectionType = "Tempovant Cloud APIv1(Pull)";
    app.ExtDbSettings.APIEndPointURL = cloud.baseUrl();
    app.ExtDbSettings.ConsumerKey = "K";
    auto* button = control<QPushButton>("cmdTestAPI");
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);

    const QList<CloudSimRequest> requests = cloud.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, "/APIv1/rest/Account/GetSubscription");
    EXPECT_EQ(requests[0].query, "API_key=K");
    EXPECT_TRUE(boxes().last().startsWith("Test API Credentials: "))
        << boxes().last().toStdString();
    EXPECT_FALSE(boxes().last().contains("Failed"));
}

// "Print" opens the label window, modal, with what the last clock test read.
TEST_F(ClockWindowToolsTest, PrintOpensTheLabelsOfTheLastTestedClock) {
    ASSERT_NO_FATAL_FAILURE(openTill(tcpClock("1", "", 4001)));
    app.run.TestSerialNumber = "SN42";
    app.run.TestFirmwareVersion = "ACME 1.2";
    app.run.TestMacAddress = "00-11-22-33-44-55";
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto* labels = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(labels, nullptr);
        for (const char* field : {"txtSerialNumber", "txtFirmware", "txtMAC"})
            shown << labels->findChild<QLineEdit*>(field)->text();
        labels->reject();
    });
    control<QPushButton>("cmdPrint")->click();
    EXPECT_EQ(shown, QStringList({"SN42", "ACME 1.2", "00-11-22-33-44-55"}));
}

// The serial number a settings read learned of the clock reaches the window: through the
// per-clock dispatch into the program's state, from which the window's labels take it.
TEST_F(ClockWindowToolsTest, TheLabelsShowTheSerialNumberTheLastSettingsReadLearned) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(LegacyScenario)) << sim.errorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(openTill(tcpClock("1", "", sim.port())));
    ASSERT_TRUE(runCommand(0, model::Command::ReadSettings).carriedOut);
    QString shown;
    onNextDialog([&shown](QWidget* labels) {
        shown = labels->findChild<QLineEdit*>("txtSerialNumber")->text();
        qobject_cast<QDialog*>(labels)->reject();
    });
    control<QPushButton>("cmdPrint")->click();
    EXPECT_EQ(shown, "SN42");
}

} // namespace
} // namespace kl::test
