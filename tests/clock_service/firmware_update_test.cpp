/*
 * Runs the firmware upload command against a simulated R7 clock and, in some tests, a local FTP
 * server. It then checks the clock's request journal, the stored image, the message boxes and the
 * audit log. Each test starts the clock with its own settings and can point the window's copy of
 * the clock at an FTP address. It runs the upload with scripted answers queued in the order the
 * command asks for them. The runner lambda sends clock commands through the R7 branch and keeps
 * their outcome in the run state, which the tests read afterwards. The timing struct is zeroed so
 * pauses and fallback waits add no delay.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>

#include "clock_service/clock_ftp.h"
#include "clock_service/firmware_update.h"
#include "comms/clock_dispatch.h"
#include "comms/program_clocking_store.h"
#include "devices/r7/r7_family_branch.h"
#include "support/ftp_server.h"
#include "support/r7_program_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/test_run_session.h"

namespace kl::test {
namespace {

using platform::MsgBoxAnswer;

// Clock 1.2 of the R7 fixture: its HTTP API on the simulator, its FTP server (login
// "admin"/"1234") on an address of the test's own, which the window's copy of the clock
// carries. The image "fw.bin" waits in a folder beside the program folder.
class FirmwareUpdateTest : public R7ProgramTest {
protected:
    void SetUp() override {
        // Repeating the nine-byte pattern 5000 times gives a 45000-byte image, whose size and
        // SHA-256 the tests compare with what the server or clock received.
        image = QByteArray("123456789").repeated(5000);
        folder.writeFile("chosen/fw.bin", image);
        // A copy of the first table clock, so changing its address redirects the command without
        // altering the table.
        windowClock = app.ClockTable[0];
        // Both waits are zeroed so that the pauses between steps and the wait before the HTTP
        // fallback cost no test time.
        timing.pause = std::chrono::milliseconds(0);
        timing.httpFallbackWait = std::chrono::seconds(0);
    }

    // The address is set on the window clock before the server starts. An older application.bin is
    // then seeded in the server root so the upload replaces an existing file. Callers wrap this in
    // ASSERT_NO_FATAL_FAILURE so that a failed assertion here also stops the test.
    void startFtp(const QString& address) {
        windowClock.IPAddress = address;
        ASSERT_TRUE(ftp.start(address, "admin", "1234")) << ftp.failure().toStdString();
        QFile old(ftp.root() + "/application.bin");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous image");
    }

    // Both confirmations answered Yes and `chosen` picked.
    void runUpdate(const QString& chosen) {
        // The queue follows the command's prompts in order: the first confirmation, the file
        // choice, then the second confirmation.
        dialogs.queueAnswer(MsgBoxAnswer::Yes);
        dialogs.queueChoice(chosen);
        dialogs.queueAnswer(MsgBoxAnswer::Yes);
        // Clock index 0 and the window copy name the same clock. The lambda routes each clock
        // command through the branch and keeps the outcome in app.run.
        clock_service::cmdFirmwareUpload(
            app,
            [this](qint16 index, model::CommandCode command) {
                return comms::keptOutcome(app.run,
                                          kl::test::sendToBranch(app, branch, index, command));
            },
            0, windowClock, timing);
    }

    // Calls back(), so at least one box must have been asked before this is used.
    QString lastBox() const { return dialogs.asked().back().text; }

    // Only method and path are kept, so order checks ignore request bodies.
    QStringList clockRequests() const {
        QStringList requests;
        for (const R7Request& request : sim->journal())
            requests << request.method + ' ' + request.path;
        return requests;
    }

    // Returns the first /API/Firmware body parsed as JSON, or an empty object when none was sent,
    // so that field lookups then yield empty values.
    QJsonObject metadata() const {
        for (const R7Request& request : sim->journal())
            if (request.path == "/API/Firmware")
                return QJsonDocument::fromJson(request.body).object();
        return {};
    }

    QByteArray image;
    model::ClockRecord windowClock;
    clock_service::FirmwareUpdateTiming timing;
    ScriptedDialogs dialogs;
    // Members initialize in declaration order, and branch is built from clockings, which is built
    // from app, so these three must stay in this order.
    comms::ProgramClockingStore clockings{app};
    devices::r7::R7FamilyBranch branch{familyServices.services(), facts(), clockings};
    FtpServer ftp;
};

TEST_F(FirmwareUpdateTest, FtpUploadThenFactsAndResetInOrder) {
    startClock({{"version", QJsonObject{{"Firmware", "0.0.4.2"}}}});
    ASSERT_NO_FATAL_FAILURE(startFtp("127.0.38.1"));
    runUpdate(folder.filePath("chosen/fw.bin"));

    // The one PUT is the removal of the previous image, since a fault on it gives the removal box
    // in the failure test. The image itself travels over FTP and so is absent from the HTTP
    // journal.
    EXPECT_EQ(clockRequests(), QStringList({"GET /API/Version", "PUT /application.bin",
                                            "POST /API/Firmware", "POST /API/Reset"}));
    QFile stored(ftp.root() + "/application.bin");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), image);
    // The command also leaves a copy of the chosen image in the program folder under the name
    // application.bin.
    EXPECT_EQ(folder.readFile("application.bin"), image);
    // The older firmware takes the checksum in its decimal form.
    EXPECT_EQ(metadata()["FileCRC"].toString(), app.FirmwareCrc.FileCrcAlt);
    // 45000, the byte count of the image.
    EXPECT_EQ(metadata()["FileSize"].toInt(), image.size());
    EXPECT_EQ(lastBox(), "Success!\r\nNew firmware has been uploaded.\r\nAllow 60sec for time "
                         "clock to update.");
    // The upload-in-progress flag is cleared once the command ends.
    EXPECT_FALSE(app.run.FirmwareUploadStart);
    const QByteArray audit = auditLog();
    EXPECT_TRUE(audit.contains("FTP session log")) << audit.toStdString();
    EXPECT_TRUE(audit.contains("FTP callback: Percent Done: 100"));
    // The password is masked in the logged FTP exchange.
    EXPECT_TRUE(audit.contains("PASS ****"));
    EXPECT_TRUE(audit.contains("FTP login sent unencrypted: the server refused TLS"));
}

// No FTP listener answers at this address, so the image goes over HTTP. It arrives as a second PUT
// whose length and hash must match the local bytes. With firmware 2.1 the metadata carries FileCrc
// rather than FileCrcAlt.
TEST_F(FirmwareUpdateTest, FtpDownTheClockFetchesTheImageItself) {
    startClock({{"version", QJsonObject{{"Firmware", "2.1"}}}});
    windowClock.IPAddress = "127.0.38.2"; // nobody serves FTP there
    runUpdate(folder.filePath("chosen/fw.bin"));

    EXPECT_EQ(clockRequests(),
              QStringList({"GET /API/Version", "PUT /application.bin", "PUT /application.bin",
                           "POST /API/Firmware", "POST /API/Reset"}));
    // Journal index 2 is the second PUT, after the version GET at 0 and the removal PUT at 1.
    EXPECT_EQ(sim->journal()[2].bodyLength, image.size());
    EXPECT_EQ(sim->journal()[2].bodySha256,
              QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(metadata()["FileCRC"].toString(), app.FirmwareCrc.FileCrc);
    EXPECT_TRUE(lastBox().startsWith("Success!"));
}

// An empty file fails validation before the version request, so the simulator sees nothing at all.
TEST_F(FirmwareUpdateTest, AnEmptyImageIsRefusedBeforeAnyClockRequest) {
    startClock();
    folder.writeFile("chosen/empty.bin", {});
    runUpdate(folder.filePath("chosen/empty.bin"));

    EXPECT_TRUE(sim->journal().isEmpty());
    EXPECT_EQ(lastBox(), "New firmware file failed to validate.\r\nPlease try again, TimeClock my "
                         "have been inuse.");
}

// Each case makes one request answer 403. The journal length counts the failing request itself.
// For example, a metadata fault gives GET, PUT, PUT, POST = 4 requests, and a reset fault adds the
// reset for 5.
TEST_F(FirmwareUpdateTest, FailingStepsEndWithTheirBox) {
    struct Case {
        QString fault;
        QString box;
        qsizetype requests;
    };
    const QList<Case> cases{
        {"GET /API/Version", "Failed to get time clock version or is currently unavailable.", 1},
        {"PUT /application.bin",
         "Failed to remove previous time clock firmware or is currently unavailable.", 2},
        {"POST /API/Firmware", "Failed to upload metadata or is currently unavailable.", 4},
        {"POST /API/Reset", "Failed to reset time clock or is currently unavailable.", 5},
    };
    windowClock.IPAddress = "127.0.38.3"; // no FTP: command 39 runs
    for (const Case& test : cases) {
        SCOPED_TRACE(test.fault.toStdString());
        // Each case restarts the clock with its single fault, and the expected counts rely on the
        // journal holding only that run's requests.
        startClock({{"faults", QJsonObject{{test.fault, QJsonObject{{"status", 403}}}}}});
        runUpdate(folder.filePath("chosen/fw.bin"));
        // The step's own text, then CRLF, then the support line.
        EXPECT_EQ(lastBox(), test.box + "\r\n" + clock_service::supportLine());
        EXPECT_EQ(sim->journal().size(), test.requests);
        // The flag is cleared on failure as well as on success.
        EXPECT_FALSE(app.run.FirmwareUploadStart);
    }
}

// Three refusals: No at the first prompt; Yes followed by a cancelled file choice; Yes, a file,
// then No. None of them reaches the clock, and no copy of the image is made.
TEST_F(FirmwareUpdateTest, NoUpdateWithoutBothYesAnswersAndAFile) {
    startClock();
    dialogs.queueAnswer(MsgBoxAnswer::No);
    clock_service::cmdFirmwareUpload(
        app, [](qint16, model::CommandCode) { return model::CommandOutcome(); }, 0, windowClock,
        timing);
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    // An empty choice stands for a cancelled file dialog.
    dialogs.queueChoice(std::nullopt);
    clock_service::cmdFirmwareUpload(
        app, [](qint16, model::CommandCode) { return model::CommandOutcome(); }, 0, windowClock,
        timing);
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    dialogs.queueChoice(folder.filePath("chosen/fw.bin"));
    dialogs.queueAnswer(MsgBoxAnswer::No);
    clock_service::cmdFirmwareUpload(
        app, [](qint16, model::CommandCode) { return model::CommandOutcome(); }, 0, windowClock,
        timing);
    EXPECT_TRUE(sim->journal().isEmpty());
    // The local copy is made only after both confirmations.
    EXPECT_FALSE(QFile::exists(folder.filePath("application.bin")));
}

// Both FTP transfer modes are tried against the local server, and the report masks the password.
TEST_F(FirmwareUpdateTest, TheFtpTestReportsEachModeWithoutThePassword) {
    ASSERT_NO_FATAL_FAILURE(startFtp("127.0.38.4"));
    // Matches the server's login so that both modes can log in.
    windowClock.Password = "1234";
    const QString report = clock_service::funcTestFTP(app, windowClock);
    EXPECT_TRUE(report.contains("Passive mode: OK")) << report.toStdString();
    EXPECT_TRUE(report.contains("Active mode: OK")) << report.toStdString();
    EXPECT_TRUE(report.contains("PASS ****"));
    // pyftpdlib here speaks no TLS.
    EXPECT_TRUE(report.endsWith("FTP login sent unencrypted: the server refused TLS\n"))
        << report.toStdString();
    EXPECT_TRUE(auditLog().contains("FTP test: "));
    EXPECT_TRUE(auditLog().contains("FTP login sent unencrypted: the server refused TLS"));
}

} // namespace
} // namespace kl::test
