// A face-terminal site end to end: the dashboard, the program run from the command line (killed
// between a block's save and its delete among them) and the program's own writers.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include "comms/clock_dispatch.h"
#include "comms/program_clocking_store.h"
#include "devices/face_terminal/face_failure_words.h"
#include "devices/face_terminal/face_family_branch.h"
#include "devices/face_terminal/face_terminal_sim.h"
#include "model/command_code.h"
#include "support/dashboard_fixture.h"
#include "support/generous_wait.h"
#include "support/pinned_clock.h"
#include "support/test_family_services.h"
#include "support/test_run_session.h"

namespace kl::test {
namespace {

namespace Command = model::Command;

// A site whose one clock, 1.1, is a face terminal on the simulator, with no password, as a new
// installation leaves it.
class FaceSiteTest : public DashboardFixture {
protected:
    // Adds clock 1.1, a face terminal on the simulator.
    void addFaceClock() {
        TestClock clock;
        clock.name = "Front Door";
        clock.ipAddress = face.address();
        clock.port = face.clockPort();
        clock.family = model::DeviceFamily::FaceTerminal;
        site.clocks << clock;
    }

    // Runs a download with clearing from the dashboard on a terminal holding `records`.
    void downloadFromTheDashboard(const QJsonArray& records) {
        ASSERT_TRUE(face.start({{"password", ""}, {"records", records}}))
            << face.failure().toStdString();
        addFaceClock();
        writeSite();
        ASSERT_TRUE(load());
        ASSERT_TRUE(highlight(Command::DownloadWithClear));
        dashboard->cmdStart_Click();
    }

    // Starts the program with `arguments` on this site.
    static void startProgram(QProcess& program, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.start(KL_KESTRELINK_PATH, arguments);
    }

    // Runs the program with `arguments` on this site; its exit code, and what it said on
    // standard error in `standardError`.
    int runProgram(const QStringList& arguments) {
        QProcess program;
        startProgram(program, arguments);
        if (!program.waitForFinished(GenerousWaitMs))
            return -1;
        standardError = QString::fromLocal8Bit(program.readAllStandardError());
        return program.exitCode();
    }

    FaceTerminalSim face;
    QString standardError;
};

TEST_F(FaceSiteTest, DownloadingFromTheDashboardShowsEachBlockAndWritesTheExport) {
    ASSERT_TRUE(face.start({{"password", ""}, {"generate", 60}})) << face.failure().toStdString();
    addFaceClock();
    site.commandProfile = "1,T~2,T~3,T~4,T~5,T~6,F~7,F~8,T~9,T~10,F";
    writeSite();
    ASSERT_TRUE(load());
    ASSERT_TRUE(highlight(Command::DownloadWithClear));
    dashboard->cmdStart_Click();
    const QString log = app.messageLog.text();
    EXPECT_TRUE(log.contains("Clock # 1.1 > Received Block 1 (50 transactions) > Saved"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Clock # 1.1 > Received Block 2 (10 transactions) > Saved"));
    EXPECT_TRUE(log.contains("Clock # 1.1 - Download Complete"));
    EXPECT_EQ(dataLines("Transactions.txt").size(), 60);
    EXPECT_TRUE(face.records().isEmpty());
}

// The program killed once a block is saved and its delete is on the way, a delete the terminal
// never carries out, then run again: each record is in the export once and the terminal empty.
TEST_F(FaceSiteTest, AKillBetweenABlocksSaveAndItsDeleteLeavesEachRecordOnceAfterTheRerun) {
    // The terminal is slow to drop the first delete: the program is killed meanwhile.
    const QJsonObject lostDelete{{"delay", 2}, {"drop", true}, {"times", 1}};
    ASSERT_TRUE(
        face.start({{"password", ""},
                    {"generate", 120},
                    {"faults", QJsonObject{{"POST /newDeleteRecordsByUnixTime", lostDelete}}}}))
        << face.failure().toStdString();
    addFaceClock();
    writeSite();
    const auto deletes = [this] {
        int count = 0;
        for (const FaceRequest& request : face.journal())
            count += request.path == "/newDeleteRecordsByUnixTime";
        return count;
    };
    QProcess killed;
    startProgram(killed, {"RTVWITHCLEAR"});
    ASSERT_TRUE(waitGenerously([&] { return deletes() == 1; }));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(GenerousWaitMs));
    EXPECT_EQ(dataLines("Transactions.txt").size(), 50);

    EXPECT_EQ(runProgram({"RTVWITHCLEAR"}), 0);
    const QStringList lines = dataLines("Transactions.txt");
    EXPECT_EQ(lines.size(), 120);
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 120);
    EXPECT_TRUE(face.records().isEmpty());
}

// Each way a request of the download can fail is said in its own words, on the command line's
// run log (ERROR.TXT) and in the window's lines alike, and the clock's result is FAILED: a
// refused login, the terminal's server error with its status, an answer longer than any may be,
// a connection closed on the listing of a block's time range (never the words of the answer
// before it).
TEST_F(FaceSiteTest, EachFailureOfTheDownloadIsSaidAsItsOwnKind) {
    QList<FailureWords> cases = refusedAnswers();
    cases << QList<FailureWords>{
        {"answer too long",
         {{"bodyBytes", 64 * 1024 * 1024 + 1}},
         "Too long: the answer is longer than 67108864 bytes"},
        // The block's first records, then the listing of their time range.
        {"closed on the range listing",
         {{"drop", true}, {"from", 2}},
         "The connection was closed before an answer came"},
    };
    for (const FailureWords& c : cases) {
        SCOPED_TRACE(c.name);
        FaceTerminalSim terminal;
        ASSERT_TRUE(terminal.start({{"password", ""},
                                    {"generate", 60},
                                    {"faults", QJsonObject{{"GET /newFindRecords", c.fault}}}}))
            << terminal.failure().toStdString();
        TestClock clock;
        clock.name = "Front Door";
        clock.ipAddress = terminal.address();
        clock.port = terminal.clockPort();
        clock.family = model::DeviceFamily::FaceTerminal;
        site.clocks = {clock};
        writeSite();
        QFile::remove(folder.filePath("Data/ERROR.TXT"));

        EXPECT_NE(runProgram({"RTVWITHCLEAR"}), 0);
        EXPECT_TRUE(resultMessages().contains("FAILED!"))
            << resultMessages().join('|').toStdString();
        const QString runLog = QString::fromLatin1(data("ERROR.TXT"));
        EXPECT_TRUE(runLog.contains("not carried out: " + c.words)) << runLog.toStdString();

        ASSERT_TRUE(load());
        ASSERT_TRUE(highlight(Command::DownloadWithClear));
        app.messageLog.clear();
        dashboard->cmdStart_Click();
        const QString window = app.messageLog.text();
        EXPECT_TRUE(window.contains("Clock # 1.1 - > " + c.words)) << window.toStdString();
        EXPECT_EQ(terminal.records().size(), 60);
    }
}

// What a device says is quoted in one line wherever the run says it: a message holding line
// breaks adds no line to ERROR.TXT, CMD_STATUS.TXT or standard error.
TEST_F(FaceSiteTest, ADeviceMessageWithLineBreaksStaysOneLine) {
    const QString message = "busy\r\nINJECTED,1,Success\r\nINJECTED\n";
    ASSERT_TRUE(face.start(
        {{"password", ""},
         {"generate", 5},
         {"faults", QJsonObject{{"GET /newFindRecords",
                                 QJsonObject{{"status", 200},
                                             {"body", QJsonObject{{"success", false},
                                                                  {"result", 0},
                                                                  {"msg", message}}}}}}}}))
        << face.failure().toStdString();
    addFaceClock();
    writeSite();
    EXPECT_NE(runProgram({"RTVWITHCLEAR"}), 0);
    const QString runLog = QString::fromLatin1(data("ERROR.TXT"));
    EXPECT_TRUE(runLog.contains("busy[0D][0A]INJECTED,1,Success[0D][0A]INJECTED[0A]"))
        << runLog.toStdString();
    const QStringList lines = QString::fromLatin1(data("CMD_STATUS.TXT")).split("\r\n") +
                              runLog.split("\r\n") + standardError.split('\n');
    EXPECT_TRUE(standardError.contains("busy[0D][0A]INJECTED")) << standardError.toStdString();
    for (const QString& line : lines) {
        EXPECT_FALSE(line.startsWith("INJECTED")) << line.toStdString();
        EXPECT_FALSE(line.contains('\r') || line.contains('\n')) << line.toStdString();
    }
    EXPECT_EQ(face.records().size(), 5);
}

// Records without a usable time stay on the terminal after the clockings behind them are
// downloaded: each run says so on the clock's result lines, in one line, in ERROR.TXT and on
// standard error, never as a bare Success, never counts them as saved before nor as clockings
// to add to the payroll by hand, and ends with the exit code that says a person must look at
// clockings kept out of the payroll file.
TEST_F(FaceSiteTest, RecordsWithoutAUsableTimeLeftOnTheTerminalAreSaidOnEveryRun) {
    QJsonArray records;
    for (int n = 0; n < 50; ++n)
        records.append(QJsonObject{{"time", "12:07"}, {"personId", QString("t%1").arg(n)}});
    for (int n = 0; n < 60; ++n)
        records.append(QJsonObject{{"time", qint64(1646453229000 + 1000 * n)},
                                   {"personId", QString::number(n)},
                                   {"attendanceId", "1"}});
    ASSERT_TRUE(face.start({{"password", ""}, {"records", records}}))
        << face.failure().toStdString();
    addFaceClock();
    writeSite();
    const QString left = "50 clockings without a usable time left on the terminal: remove them "
                         "there (Rejected_Transactions.txt holds them)";
    for (const int run : {1, 2, 3}) {
        SCOPED_TRACE(run);
        QFile::remove(folder.filePath("Data/CMD_STATUS.TXT"));
        QFile::remove(folder.filePath("Data/ERROR.TXT"));
        EXPECT_EQ(runProgram({"RTVWITHCLEAR"}), 8);
        const QStringList messages = resultMessages();
        EXPECT_TRUE(messages.contains(left)) << messages.join('|').toStdString();
        EXPECT_EQ(messages.filter(QRegularExpression("^50 clockings")).size(), 1)
            << messages.join('|').toStdString();
        EXPECT_TRUE(messages.filter("left out as saved before").isEmpty())
            << messages.join('|').toStdString();
        EXPECT_TRUE(QString::fromLatin1(data("ERROR.TXT")).contains(left));
        EXPECT_TRUE(standardError.contains(
            "50 clockings left on the clock or terminal: remove them there (" +
            folder.filePath("Data/Rejected_Transactions.txt") + " holds them)"))
            << standardError.toStdString();
        EXPECT_FALSE(standardError.contains("by hand")) << standardError.toStdString();
        EXPECT_EQ(dataLines("Transactions.txt").filter(",I,").size(), 60);
        EXPECT_EQ(face.records().size(), 50);
    }
}

TEST_F(FaceSiteTest, UploadEmployeesFromTheCommandLineCreatesTheEmployees) {
    ASSERT_TRUE(face.start({{"password", ""},
                            {"information", QJsonObject{{"personCount", 1}}},
                            {"persons", QJsonArray{QJsonObject{{"id", "7"}, {"name", "Old"}}}}}))
        << face.failure().toStdString();
    addFaceClock();
    writeSite();
    folder.writeFile("Data/Employee.txt", "****.****,00123,Anna Lopez\r\n0001.0001,7,Bo Ek\r\n"
                                          "0002.0001,8,Elsewhere\r\n");
    EXPECT_EQ(runProgram({"UPLOADEMPLOYEES"}), 0);
    EXPECT_TRUE(resultMessages().contains("Success")) << resultMessages().join('|').toStdString();
    QStringList sent;
    for (const FaceRequest& request : face.journal())
        if (request.path.startsWith("/person/"))
            sent << request.path.section('?', 0, 0) + " " +
                        request.nested["person"].toObject()["id"].toString() + " " +
                        request.nested["person"].toObject()["name"].toString();
    EXPECT_EQ(sent, QStringList({"/person/findByPage  ", "/person/update 7 Bo Ek",
                                 "/person/create 123 Anna Lopez"}));
}

TEST_F(FaceSiteTest, ResetDealerFromTheCommandLineSendsEmptyNames) {
    ASSERT_TRUE(face.start({{"password", ""}})) << face.failure().toStdString();
    addFaceClock();
    writeSite();
    EXPECT_EQ(runProgram({"RESET_DEALER"}), 0);
    EXPECT_TRUE(resultMessages().contains("Success")) << resultMessages().join('|').toStdString();
    const QList<FaceRequest> journal = face.journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].path, "/setConfig");
    EXPECT_EQ(journal[0].nested["config"].toObject(),
              QJsonObject({{"companyName", ""}, {"applicationName", ""}}));
}

TEST_F(FaceSiteTest, DefaultsWithoutAddressSettingsSendTheDefaultAddresses) {
    ASSERT_TRUE(face.start({{"password", ""}})) << face.failure().toStdString();
    addFaceClock();
    writeSite();
    ASSERT_TRUE(load());
    TestFamilyServices lent(app);
    comms::ProgramClockingStore clockings{app};
    devices::face_terminal::FaceTerminalBranch branch{
        lent.services(), {app.R7Model, app.R7Version}, clockings};
    app.run.ClockLabel = "1.1";
    comms::keptOutcome(app.run,
                       kl::test::sendToBranch(app, branch, 0, Command::WriteConfigurationDefaults));
    QStringList addresses;
    for (const FaceRequest& request : face.journal()) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (request.path.contains("CallBack") || request.path.contains("Address") ||
            request.path.contains("HeartBeat"))
            addresses << body.value(body.contains("url") ? "url" : "callbackUrl").toString();
    }
    const QString portal = "https://portal.kestrelink.invalid/UniUbi_API/rest/Uface/";
    EXPECT_EQ(addresses, QStringList({portal + "DeviceHeartBeat", portal + "TaskInterface",
                                      portal + "IdentifyCallBack", portal + "FaceRegister",
                                      portal + "CardRegister", portal + "TaskResult"}));
    EXPECT_TRUE(app.run.LastResultOk);
}

// Through the program's own writers a clocking after 2038 reaches the payroll file in its
// export line, with its direction and its local time.
TEST_F(FaceSiteTest, ThroughTheRealWritersTheExportHoldsTheClockings) {
    // The day of the clocking: one further ahead of the computer's clock is kept aside.
    const PinnedClock pinned{QDateTime(QDate(2038, 1, 19), QTime(9, 0))};
    const QJsonObject late{
        {"time", qint64(2147483648000)}, {"personId", "77"}, {"attendanceId", "2"}};
    ASSERT_NO_FATAL_FAILURE(downloadFromTheDashboard({late}));
    EXPECT_TRUE(face.records().isEmpty());
    EXPECT_EQ(data("Transactions.txt"), "0001.0001,O,77,19/01/2038,14:14:08,,,,,,\r\n")
        << data("Rejected_Transactions.txt").toStdString();
}

// A person the export cannot carry is never written as another value: one holding a separator,
// a quote or a line break (card 407,21 is not card 40721), or characters the export's code page
// lacks (two such persons would both be "??"). Each such record goes to the reject file as it
// came, with its reason, the rest reach the payroll file and the terminal is cleared.
TEST_F(FaceSiteTest, APersonTheExportCannotCarryGoesToTheRejectFileUnaltered) {
    constexpr qint64 March2022 = 1646453229000;
    QJsonArray records;
    const QStringList persons{"0",
                              "407,21",
                              "40\"7",
                              "7\r\n0001.0001,I,999,05/03/2022,14:07:09,,,,,,",
                              QStringLiteral("\u20AC\u4E2D"),
                              QStringLiteral("\u20AC\u6587"),
                              "77"};
    for (const QString& person : persons)
        records.append(QJsonObject{{"time", qint64(March2022 + 1000 * records.size())},
                                   {"personId", person},
                                   {"attendanceId", "1"}});
    ASSERT_NO_FATAL_FAILURE(downloadFromTheDashboard(records));
    EXPECT_TRUE(face.records().isEmpty());
    QStringList exported;
    for (const QString& line : dataLines("Transactions.txt"))
        exported << line.section(',', 2, 2);
    EXPECT_EQ(exported, QStringList({"0", "77"}));
    const QString rejected = QString::fromUtf8(data("Rejected_Transactions.txt"));
    EXPECT_TRUE(rejected.contains(",407[1A]21,")) << rejected.toStdString();
    EXPECT_TRUE(rejected.contains(R"(,40"7,)"));
    EXPECT_TRUE(rejected.contains(",7[1A][1A]0001.0001[1A]I[1A]999[1A]05/03/2022"));
    EXPECT_EQ(rejected.count("a character the export's code page cannot carry"), 2);
    EXPECT_TRUE(rejected.contains(",[U+20AC][U+4E2D],"));
    EXPECT_TRUE(rejected.contains(",[U+20AC][U+6587],"));
}

} // namespace
} // namespace kl::test
