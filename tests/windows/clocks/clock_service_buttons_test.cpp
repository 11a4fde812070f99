#include <QFile>

#include "comms/comms_wiring.h"
#include "devices/r7/r7_clock_sim.h"
#include "support/ftp_server.h"
#include "windows/clocks/clock_window_fixture.h"

namespace kl::test {
namespace {

using platform::MsgBoxAnswer;

// An R7-series clock "Till" whose FTP server (login "admin"/"1234") runs on an address of
// the test's own, and whose clock window runs commands through the comms engine. The login
// is typed in and saved, and the window opened again on the saved clock.
class ClockServiceButtonsTest : public ClockWindowFixture {
protected:
    void openTill(const QString& ftpAddress) {
        ASSERT_TRUE(ftp.start(ftpAddress, "admin", "1234")) << ftp.failure().toStdString();
        TestClock till = tcpClock("1", "Till", 80);
        till.ipAddress = ftpAddress;
        till.family = model::DeviceFamily::R7;
        site.clocks << till;
        runCommand = [this](qint16 clockIndex, model::CommandCode command) {
            return comms->engine().subNewStartCommsToClkOnList(clockIndex, command, 0);
        };
        open();
        comms = std::make_unique<comms::CommsWiring>(app, legacy::link::TransportOptions{});
        choose("Till");
        type("txtUsername", "admin");
        type("txtPassword", "1234");
        click("cmdSave");
        ASSERT_TRUE(closed()) << boxes().join("\n").toStdString();
        reopen();
        choose("Till");
    }

    FtpServer ftp;
    std::unique_ptr<comms::CommsWiring> comms;
};

// The commands go to the clock table, pointed here at the simulator's HTTP API; the image
// goes over FTP to the address the window's copy of the clock holds.
TEST_F(ClockServiceButtonsTest, UpdateFirmwareUploadsTheChosenImageAndResetsTheClock) {
    ASSERT_NO_FATAL_FAILURE(openTill("127.0.38.21"));
    R7ClockSim sim;
    ASSERT_TRUE(sim.start(
        {{"user", "admin"}, {"password", "1234"}, {"version", QJsonObject{{"Firmware", "2.1"}}}}))
        << sim.failure().toStdString();
    app.ClockTable[0].IPAddress = "127.0.0.1";
    app.ClockTable[0].RemotePort = QString::number(sim.port());
    const QByteArray image = QByteArray("firmware").repeated(4000);
    folder.writeFile("chosen/fw.bin", image);
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    dialogs.queueChoice(folder.filePath("chosen/fw.bin"));
    dialogs.queueAnswer(MsgBoxAnswer::Yes);

    auto* button = control<QPushButton>("cmdFirmwareUpload");
    ASSERT_TRUE(button->isVisible());
    ASSERT_TRUE(button->isEnabled());
    click("cmdFirmwareUpload");

    QStringList requests;
    for (const R7Request& request : sim.journal())
        requests << request.method + ' ' + request.path;
    EXPECT_EQ(requests, QStringList({"GET /API/Version", "PUT /application.bin",
                                     "POST /API/Firmware", "POST /API/Reset"}));
    QFile stored(ftp.root() + "/application.bin");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), image);
    EXPECT_EQ(boxes().last(), "Tempovant TimeClock Firmware Upload: Success!\r\nNew firmware has "
                              "been uploaded.\r\nAllow 60sec for time clock to update.");
}

TEST_F(ClockServiceButtonsTest, TestFtpReportsTheModesTheClockAccepts) {
    ASSERT_NO_FATAL_FAILURE(openTill("127.0.38.22"));
    dialogs.queueAnswer(MsgBoxAnswer::No);
    click("cmdTestFTP");
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    dialogs.queueAnswer(MsgBoxAnswer::Ok);
    click("cmdTestFTP");

    const QStringList asked = boxes();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], "Time Clock Configuration: Test FTP modes\r\n\r\nAre you sure you want "
                        "to continue?");
    EXPECT_TRUE(asked[2].startsWith("FTP | Test: ")) << asked[2].toStdString();
    EXPECT_TRUE(asked[2].contains("Passive mode: OK")) << asked[2].toStdString();
    EXPECT_TRUE(asked[2].contains("Active mode: OK"));
    EXPECT_FALSE(asked[2].contains("1234"));
}

} // namespace
} // namespace kl::test
