#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include "comms/clock_dispatch.h"
#include "comms/clock_run_reporter.h"
#include "comms/program_clocking_store.h"
#include "devices/face_terminal/face_family_branch.h"
#include "devices/face_terminal/face_terminal_fixture.h"
#include "legacy/link/link_services.h"
#include "model/command_code.h"
#include "support/dashboard_fixture.h"
#include "support/generous_wait.h"
#include "support/test_family_services.h"
#include "support/test_run_session.h"

namespace kl::test {
namespace {

namespace Command = model::Command;

// Keeps the messages of the result-file lines.
class ResultMessages final : public legacy::link::LinkServices {
public:
    void closeSerialPort() override {}
    void subWriteRunLogLine(const QString&) override {}
    void subWriteResultCsvLine(const QString&, const QString&, const QString&, const QString&,
                               const QString&, const QString& message) override {
        messages << message;
    }
    QStringList messages;
};

// An answer of the terminal's, and the words a request that got it fails in.
struct FailureWords {
    const char* name;
    QJsonObject fault;
    QString words;
};

// The answers every request says alike: a refused login, the server's errors.
QList<FailureWords> refusedAnswers() {
    return {
        {"login refused",
         {{"status", 401}, {"body", "{}"}},
         "Refused: status 401 Unauthorized: check the terminal password in Time Clock Settings"},
        {"server error",
         {{"status", 500}, {"body", "{}"}},
         "The terminal's server failed: status 500 Internal Server Error"},
        {"server busy",
         {{"status", 503}, {"empty", true}},
         "The terminal's server failed: status 503 Service Unavailable"},
    };
}

class FaceBranchTest : public FaceTerminalTest {
protected:
    // Runs `command` as the per-clock dispatch does and returns the clock's last message line.
    QString send(model::CommandCode command) {
        app.run.LastResultOk = false;
        app.run.CommandSucceeded = 0;
        app.messageLog.clear();
        results.messages.clear();
        comms::ClockRunReporter reporter(app, results, 0);
        command_run::RunSession session(app.ClockTable[0], 0, command,
                                        command_run::CancelToken(app.flags), reporter);
        outcome = comms::keptOutcome(app.run, branch.sendCommand(session));
        EXPECT_TRUE(outcome.ranToEnd);
        return app.messageLog.text().section("\r\n", 0, 0).section(' ', 1);
    }

    ResultMessages results;
    comms::ProgramClockingStore clockings{app};
    devices::face_terminal::FaceTerminalBranch branch{familyServices.services(), facts(), clockings,
                                                      app.run};
    // What the last command sent came to.
    model::CommandOutcome outcome;
};

TEST_F(FaceBranchTest, LinesAndFlagsOfEachOutcome) {
    startTerminal({{"information", QJsonObject{{"version", "1.4"}, {"personCount", 0}}},
                   {"generate", 2},
                   {"faults", QJsonObject{{"POST /restartDevice", QJsonObject{{"drop", true}}}}}});
    struct Case {
        model::CommandCode command;
        QString line;
        bool lastResultOk;
        qint16 commandSucceeded;
    };
    const QList<Case> cases{
        {Command::Poll, "Clock # 1.2 - Poll Request [Pending clockings]", true, 1},
        {Command::ReadSettings, "Clock # 1.2 - MODEL=Uface FWV=1.4", true, 1},
        {Command::GetStatus, "Clock # 1.2 - MODEL=Uface FWV=1.4", true, 1},
        {Command::SoftReset, "Clock # 1.2 - > the connection was reset before an answer came",
         false, 0},
        {Command::DownloadWithClear, "Clock # 1.2 - Download Complete, 2 clockings saved", true, 1},
        // A command the terminal does not take owes nothing: the schedule does not send it again.
        {Command::WriteSettings, "Clock # 1.2 - Skipped command not supported on Uface Series",
         true, 0},
        {Command::DeleteStoredClockings, "Clock # 1.2 - > No clockings to delete: nothing sent",
         false, 0},
        {Command::UploadEmployees,
         "Clock # 1.2 - > Upload Employees sends the employee upload file's records only: "
         "nothing sent",
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(send(c.command), c.line);
        EXPECT_EQ(app.run.LastResultOk, c.lastResultOk);
        EXPECT_EQ(app.run.CommandSucceeded, c.commandSucceeded);
    }
    EXPECT_TRUE(sim->records().isEmpty());
    // Command 48 sent nothing: the one delete is the download's.
    int deletes = 0;
    for (const FaceRequest& request : sim->journal())
        deletes += request.path == "/newDeleteRecordsByUnixTime";
    EXPECT_EQ(deletes, 1);
}

// Nothing listens on the terminal's ports: the reason is the refusal, not a time-out.
TEST_F(FaceBranchTest, ARefusedConnectionIsSaidAsSuch) {
    app.ClockTable[0].IPAddress = "127.77.1.9";
    app.ClockTable[0].RemotePort = "1";
    for (const model::CommandCode command : {Command::GetStatus, Command::DownloadWithClear}) {
        SCOPED_TRACE(command);
        app.messageLog.clear();
        const model::CommandOutcome outcome = kl::test::sendToBranch(app, branch, 0, command);
        EXPECT_EQ(app.messageLog.text().section("\r\n", 0, 0).section(' ', 1),
                  "Clock # 1.2 - > Connection refused");
        EXPECT_FALSE(outcome.carriedOut);
        EXPECT_EQ(outcome.reason, "Connection refused");
    }
}

// A status read the terminal refuses, or whose server fails, says so as the download does: the
// refused login, the server's error with its status, the transport's words for a reset.
TEST_F(FaceBranchTest, AStatusReadThatFailedSaysItsKind) {
    QList<FailureWords> cases = refusedAnswers();
    cases.append({"reset", {{"drop", true}}, "The connection was reset before an answer came"});
    for (const FailureWords& c : cases) {
        SCOPED_TRACE(c.name);
        startTerminal({{"faults", QJsonObject{{"GET /device/information", c.fault}}}});
        app.messageLog.clear();
        const model::CommandOutcome outcome =
            kl::test::sendToBranch(app, branch, 0, Command::GetStatus);
        EXPECT_EQ(app.messageLog.text().section("\r\n", 0, 0).section(' ', 1),
                  "Clock # 1.2 - > " + c.words);
        EXPECT_FALSE(outcome.carriedOut);
        EXPECT_EQ(outcome.reason, c.words);
    }
}

TEST_F(FaceBranchTest, ATerminalThatDidNotDoTheCommandLeavesItFailed) {
    struct Case {
        model::CommandCode command;
        QJsonObject faults;
        QString line;
    };
    const QList<Case> cases{
        {Command::SetTime,
         {{"POST /setTime", QJsonObject{{"code", "LAN_EXP-1001"}}}},
         "Clock # 1.2 - > success"},
        {Command::DownloadWithClear,
         {{"GET /newFindRecords", QJsonObject{{"body", R"({"data":{"records":[)"}}}},
         "Clock # 1.2 - > The terminal's answer could not be read: no clockings taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        startTerminal({{"generate", 2}, {"faults", c.faults}});
        EXPECT_EQ(send(c.command), c.line);
        EXPECT_FALSE(app.run.LastResultOk);
        EXPECT_EQ(sim->records().size(), 2);
    }
}

TEST_F(FaceBranchTest, CommandsNotDoneLeaveTheOutcomeFailed) {
    startTerminal();
    app.flags.UnattendedMode = true;
    for (const model::CommandCode command :
         {Command::UploadEmployees, Command::DeleteStoredClockings}) {
        SCOPED_TRACE(command);
        send(command);
        EXPECT_EQ(results.messages.value(1), "Processing...");
        EXPECT_FALSE(app.run.LastResultOk);
    }
    EXPECT_TRUE(sim->journal().isEmpty());
}

TEST_F(FaceBranchTest, AFailedCommandIsNotAcceptedWhateverTheCommandBeforeItCameTo) {
    startTerminal({{"faults", QJsonObject{{"POST /restartDevice", QJsonObject{{"drop", true}}}}}});
    // An earlier clock's command that was accepted.
    app.run.LastResultOk = true;
    app.run.CommandSucceeded = 1;
    const model::CommandOutcome outcome =
        kl::test::sendToBranch(app, branch, 0, Command::SoftReset);
    EXPECT_FALSE(outcome.carriedOut);
    EXPECT_FALSE(outcome.accepted);
}

TEST_F(FaceBranchTest, ADeviceKeyThatDidNotComeLeavesNoOldKey) {
    startTerminal({{"deviceKey", "84E0F42A"}});
    send(Command::ReadDeviceKey);
    EXPECT_EQ(outcome.learned.deviceKey, "84E0F42A");
    sim.reset();
    EXPECT_EQ(send(Command::ReadDeviceKey), "Clock # 1.2 - > Connection refused");
    EXPECT_EQ(outcome.learned.deviceKey, "");
}

// A site whose one clock, 1.1, is a face terminal on the simulator, with no password, as a new
// installation leaves it.
class FaceSiteTest : public DashboardFixture {
protected:
    bool highlight(qint16 command) {
        const auto& entries = dashboard->commandEntries();
        for (qsizetype row = 0; row < entries.size(); ++row) {
            if (entries[row].Code == command) {
                dashboard->setHighlightedCommand(row);
                return true;
            }
        }
        return false;
    }

    // Adds clock 1.1, a face terminal on the simulator.
    void addFaceClock() {
        TestClock clock;
        clock.name = "Front Door";
        clock.ipAddress = face.address();
        clock.port = face.clockPort();
        clock.family = model::DeviceFamily::FaceTerminal;
        site.clocks << clock;
    }

    // Starts the program with `arguments` on this site.
    static void startProgram(QProcess& program, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.start(KL_KESTRELINK_PATH, arguments);
    }

    // Runs the program with `arguments` on this site; its exit code.
    static int runProgram(const QStringList& arguments) {
        QProcess program;
        startProgram(program, arguments);
        if (!program.waitForFinished(GenerousWaitMs))
            return -1;
        return program.exitCode();
    }

    FaceTerminalSim face;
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
         "No answer: the answer is longer than 67108864 bytes"},
        // The block's first records, then the listing of their time range.
        {"closed on the range listing",
         {{"drop", true}, {"from", 2}},
         "The connection was reset before an answer came"},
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

// Records without a usable time stay on the terminal after the clockings behind them are
// downloaded: each run says so on the clock's result lines, in one line, and in ERROR.TXT, never
// as a bare Success, never counts them as saved before, and ends with the exit code that says a
// person must look at clockings kept out of the payroll file.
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
        lent.services(), {app.R7Model, app.R7Version}, clockings, app.run};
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

} // namespace
} // namespace kl::test
