#include <QSet>
#include <QTimer>

#include "r7_site_fixture.h"
#include "support/ftp_server.h"

namespace kl::test {
namespace {

TEST_F(R7SiteTest, PollingFromTheDashboardShowsThePollRequest) {
    ASSERT_TRUE(startR7Clock({{"user", ""},
                              {"password", ""},
                              {"poll", QJsonObject{{"numberOfEmployees", 2}}},
                              {"clockings", numberedClockings(3)}}));
    writeSite();
    ASSERT_TRUE(load());
    dashboard->setHighlightedCommand(0);
    dashboard->cmdStart_Click();
    EXPECT_TRUE(
        app.messageLog.text().contains("Clock # 1.1 - Poll Request [2 Employees, 3 clockings]"))
        << app.messageLog.text().toStdString();
}

// The poll's answer is held back; a second click on Start comes while the first run waits
// for it, with the window's events running. It starts nothing: the clock is polled once.
TEST_F(R7SiteTest, AStartClickedWhileARequestWaitsDoesNotRunTheCommandTwice) {
    const QJsonObject heldBack{{"delay", 3}, {"times", 1}};
    ASSERT_TRUE(startR7Clock(
        {{"user", ""}, {"password", ""}, {"faults", QJsonObject{{"GET /API/Poll", heldBack}}}}));
    writeSite();
    ASSERT_TRUE(load());
    dashboard->setHighlightedCommand(0);
    bool clickedWhileBusy = false;
    QTimer secondClick;
    QObject::connect(&secondClick, &QTimer::timeout, [&] {
        if (r7.journal().isEmpty())
            return;
        secondClick.stop();
        clickedWhileBusy = app.flags.CommsBusy;
        dashboard->cmdStart_Click();
    });
    secondClick.start(10);
    dashboard->cmdStart_Click();
    EXPECT_TRUE(clickedWhileBusy) << "the second click came while the first run waited";
    int polls = 0;
    for (const R7Request& request : r7.journal())
        polls += request.path == "/API/Poll";
    EXPECT_EQ(polls, 1);
    EXPECT_FALSE(app.flags.CommsBusy);
}

TEST_F(R7SiteTest, UploadEmployeesFromTheCommandLineSaysSuccess) {
    ASSERT_TRUE(startR7Clock({{"user", ""}, {"password", ""}}));
    writeSite();
    folder.writeFile("Data/Employee.txt", "****.****,00123,Anna Lopez\r\n");
    EXPECT_EQ(runProgram({"UPLOADEMPLOYEES"}), 0);
    EXPECT_TRUE(resultMessages().contains("Success")) << resultMessages().join('|').toStdString();
    QStringList posted;
    for (const R7Request& request : r7.journal())
        posted << request.method + " " + request.path;
    EXPECT_TRUE(posted.contains("POST /API/Employees")) << posted.join('|').toStdString();
}

TEST_F(R7SiteTest, UploadEmployeesWithARefusedLoginSaysFailedAndSendsNoEmployee) {
    ASSERT_TRUE(startR7Clock({{"user", "someone"}, {"password", "else"}}));
    writeSite();
    folder.writeFile("Data/Employee.txt", "****.****,00123,Anna Lopez\r\n");
    // The command failed on the clock: exit code 6.
    EXPECT_EQ(runProgram({"UPLOADEMPLOYEES"}), 6);
    EXPECT_TRUE(resultMessages().contains("FAILED!")) << resultMessages().join('|').toStdString();
    for (const R7Request& request : r7.journal())
        EXPECT_NE(request.method, "POST");
}

// A port typed into KVDClock.ini that is none reaches no clock: the clock is asked nothing and
// its result says which value is wrong, not that it did not answer.
TEST_F(R7SiteTest, APortInTheSettingsThatIsNoneIsSaidAndTheClockIsAskedNothing) {
    ASSERT_TRUE(startR7Clock({{"user", ""}, {"password", ""}}));
    site.clocks.first().portText = QString::number(r7.port()) + "0000";
    writeSite();
    EXPECT_EQ(runProgram({"STATUS"}), 6);
    const QString reason = QString("the remote port \"%1\" in KVDClock.ini is no port from 1 "
                                   "to 65535")
                               .arg(site.clocks.first().portText);
    EXPECT_TRUE(resultMessages().contains("Not sent: " + reason))
        << resultMessages().join('|').toStdString();
    EXPECT_TRUE(resultMessages().contains("FAILED!"));
    EXPECT_TRUE(r7.journal().isEmpty());
}

TEST_F(R7SiteTest, DownloadWithClearFromTheCommandLineWritesTheExportAndSuccess) {
    ASSERT_TRUE(
        startR7Clock({{"user", ""}, {"password", ""}, {"clockings", numberedClockings(3)}}));
    writeSite();
    EXPECT_EQ(runProgram({"RTVWITHCLEAR"}), 0);
    EXPECT_EQ(dataLines("Transactions.txt"),
              QStringList(3, "0001.0001,I,1234,05/03/2022,14:07:09,,,,,,"));
    EXPECT_TRUE(resultMessages().contains("Success")) << resultMessages().join('|').toStdString();
    int deletes = 0;
    for (const R7Request& request : r7.journal())
        deletes += request.method == "DELETE";
    EXPECT_EQ(deletes, 1);
}

// The progress bar follows a long download page by page, not only from clock to clock: it
// moves on with every page and is full only with the last.
TEST_F(R7SiteTest, TheProgressBarMovesWithEveryPageOfALongDownload) {
    ASSERT_TRUE(startR7Clock({{"user", ""}, {"password", ""}, {"generate", 120}}));
    site.commandProfile = "0,F~1,F~2,F~3,F~4,F~5,F~6,F~7,T";
    writeSite();
    ASSERT_TRUE(load());
    const comms::DashboardProgress& progress = comms->engine().progress();
    QList<double> duringTheDownload;
    QObject::connect(&progress, &comms::DashboardProgress::changed, [&] {
        const comms::ProgressDisplay& shown = progress.display();
        if (shown.BarVisible && shown.Label.startsWith("Clock 1 of 1"))
            duringTheDownload << shown.BarValue / shown.BarMaximum;
    });
    dashboard->cmdStart_Click();

    ASSERT_EQ(dataLines("Transactions.txt").size(), 120);
    // The clock's start, then one step for each page of 50.
    ASSERT_EQ(duringTheDownload.size(), 1 + 3) << "the bar did not follow the download's pages";
    for (qsizetype page = 2; page < duringTheDownload.size(); ++page)
        EXPECT_GT(duringTheDownload[page], duringTheDownload[page - 1]);
    // Full with the last page: the clock announced how many it held.
    EXPECT_LT(duringTheDownload[duringTheDownload.size() - 2], 1.0);
    EXPECT_DOUBLE_EQ(duringTheDownload.constLast(), 1.0);
}

// The program killed once a page is saved and its clear is on the way, a clear the clock never
// carries out, then run again: each clocking is in the export once and the clock is empty.
TEST_F(R7SiteTest, AKillBetweenAPagesSaveAndItsClearLeavesEachClockingOnceAfterTheRerun) {
    const QJsonObject lostClear{
        {"delay", int(GenerousWait.count() / 1000)}, {"drop", true}, {"times", 1}};
    ASSERT_TRUE(startR7Clock({{"user", ""},
                              {"password", ""},
                              {"generate", 120},
                              {"faults", QJsonObject{{"DELETE /API/Clockings", lostClear}}}}));
    writeSite();
    const auto clears = [this] {
        QStringList ids;
        for (const R7Request& request : r7.journal())
            if (request.method == "DELETE")
                ids << QString::fromUtf8(request.body);
        return ids;
    };
    QProcess killed;
    startProgram(killed, {"RTVWITHCLEAR"});
    ASSERT_TRUE(waitGenerously([&] { return clears().size() == 1; }));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(GenerousWaitMs));
    EXPECT_EQ(dataLines("Transactions.txt").size(), 50);

    EXPECT_EQ(runProgram({"RTVWITHCLEAR"}), 0);
    const QStringList lines = dataLines("Transactions.txt");
    EXPECT_EQ(lines.size(), 120);
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 120);
    EXPECT_EQ(clears().size(), 4) << "page 1 cleared again, then pages 2 and 3";
    EXPECT_EQ(clears()[1], clears()[0]);
}

TEST_F(R7SiteTest, ResetLogoFromTheCommandLineDeletesTheLogoAndSaysSuccess) {
    FtpServer ftp;
    ASSERT_TRUE(ftp.start("127.0.24.9", "", "")) << ftp.failure().toStdString();
    QFile logo(ftp.root() + "/logo.bmp");
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    logo.close();
    ASSERT_TRUE(startR7Clock({{"user", ""}, {"password", ""}}));
    site.clocks.last().ipAddress = "127.0.24.9";
    writeSite();
    EXPECT_EQ(runProgram({"RESET_LOGO"}), 0);
    EXPECT_TRUE(resultMessages().contains("Success")) << resultMessages().join('|').toStdString();
    EXPECT_FALSE(QFile::exists(ftp.root() + "/logo.bmp"));
}

// A clocking whose ID no clear can name stays on the clock: each run says so on the clock's
// result lines, in ERROR.TXT and on standard error, never as a bare Success nor as a clocking to
// add to the payroll by hand, and ends with the exit code that says a person must look at
// clockings kept out of the payroll file.
TEST_F(R7SiteTest, AClockingNoClearCanNameIsSaidOnEveryRun) {
    folder.writeFile("clockings.jsonl", "{\"ID\":\"x\xff\",\"Direction\":\"I\",\"CardID\":\"1000\","
                                        "\"DateTime\":\"2022-03-05T14:07:09\"}\n"
                                        "{\"ID\":\"c1\",\"Direction\":\"I\",\"CardID\":\"1001\","
                                        "\"DateTime\":\"2022-03-05T14:07:10\"}\n");
    ASSERT_TRUE(startR7Clock(
        {{"user", ""}, {"password", ""}, {"clockingsFile", folder.filePath("clockings.jsonl")}}));
    writeSite();
    const QString left = "1 clocking whose ID no clear can name left on the clock: remove them "
                         "there (Rejected_Transactions.txt holds them)";
    for (const int run : {1, 2, 3}) {
        SCOPED_TRACE(run);
        QFile::remove(folder.filePath("Data/ERROR.TXT"));
        EXPECT_EQ(runProgram({"RTVWITHCLEAR"}), 8);
        const QStringList messages = resultMessages();
        EXPECT_TRUE(messages.contains(left)) << messages.join('|').toStdString();
        EXPECT_TRUE(QString::fromLatin1(data("ERROR.TXT")).contains(left));
        EXPECT_TRUE(standardError.contains(
            "1 clocking left on the clock or terminal: remove them there (" +
            folder.filePath("Data/Rejected_Transactions.txt") + " holds them)"))
            << standardError.toStdString();
        EXPECT_FALSE(standardError.contains("by hand")) << standardError.toStdString();
        EXPECT_EQ(dataLines("Transactions.txt").filter(",I,1001,").size(), 1);
    }
}

// Clockings without an "ID", with an empty one, and a page element that is no object are left
// on the clock and said as such on every run, with the same exit code, never cleared.
TEST_F(R7SiteTest, ClockingsWithoutAnIdAndElementsThatAreNoObjectAreSaidLeftOnEveryRun) {
    folder.writeFile(
        "clockings.jsonl",
        "{\"Direction\":\"I\",\"CardID\":\"1000\",\"DateTime\":\"2022-03-05T14:07:09\"}\n"
        "{\"ID\":\"\",\"Direction\":\"I\",\"CardID\":\"1002\","
        "\"DateTime\":\"2022-03-05T14:07:11\"}\n"
        "42\n"
        "{\"ID\":\"c1\",\"Direction\":\"I\",\"CardID\":\"1001\","
        "\"DateTime\":\"2022-03-05T14:07:10\"}\n");
    ASSERT_TRUE(startR7Clock(
        {{"user", ""}, {"password", ""}, {"clockingsFile", folder.filePath("clockings.jsonl")}}));
    writeSite();
    for (const int run : {1, 2}) {
        SCOPED_TRACE(run);
        QFile::remove(folder.filePath("Data/ERROR.TXT"));
        EXPECT_EQ(runProgram({"RTVWITHCLEAR"}), 8);
        const QStringList said = resultMessages().filter("left on the clock");
        ASSERT_EQ(said.size(), 1) << resultMessages().join('|').toStdString();
        EXPECT_TRUE(said[0].startsWith("3 clockings")) << said[0].toStdString();
        EXPECT_TRUE(QString::fromLatin1(data("ERROR.TXT")).contains(said[0]));
        EXPECT_EQ(dataLines("Transactions.txt"),
                  QStringList({"0001.0001,I,1001,05/03/2022,14:07:10,,,,,,"}));
    }
    QByteArrayList deletes;
    for (const R7Request& request : r7.journal())
        if (request.method == "DELETE")
            deletes << request.body;
    EXPECT_EQ(deletes, QByteArrayList({R"({"Clockings":[{"ID":"c1"}]})"}));
}

// Each way a clock's answer can fail a command is said in its own words, in the clock's result
// lines ahead of its FAILED!, as a legacy clock's reason is, and in ERROR.TXT: the clock's server
// error with its status (no refusal), an answer longer than any may be (no silence), a login the
// clock refuses.
TEST_F(R7SiteTest, EachFailedAnswerIsSaidInItsOwnWords) {
    const struct {
        const char* name;
        QJsonObject scenario;
        QString words;
    } cases[] = {
        {"server error",
         {{"faults", QJsonObject{{"GET /API/Poll", QJsonObject{{"status", 500}, {"body", "{}"}}}}}},
         "The clock's server failed: status 500 Internal Server Error"},
        {"server busy",
         {{"faults",
           QJsonObject{{"GET /API/Poll", QJsonObject{{"status", 503}, {"empty", true}}}}}},
         "The clock's server failed: status 503 Service Unavailable"},
        {"answer too long",
         {{"faults",
           QJsonObject{{"GET /API/Poll", QJsonObject{{"bodyBytes", 64 * 1024 * 1024 + 1}}}}}},
         "Too long: the answer is longer than 67108864 bytes"},
        {"wrong password",
         {{"password", "not the clock's"}},
         "Forbidden, credentials mismatch: check the web user name and password in Time Clock "
         "Settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject scenario = c.scenario;
        scenario.insert("user", "");
        if (!scenario.contains("password"))
            scenario.insert("password", "");
        site.clocks.clear();
        ASSERT_TRUE(startR7Clock(scenario));
        writeSite();
        QFile::remove(folder.filePath("Data/ERROR.TXT"));

        EXPECT_EQ(runProgram({"STATUS"}), 6) << standardError.toStdString();
        const QStringList messages = resultMessages();
        ASSERT_GE(messages.size(), 3) << messages.join('|').toStdString();
        // A comma in a field of the result file is written as ";".
        EXPECT_EQ(messages.mid(messages.size() - 3, 2),
                  QStringList({QString(c.words).replace(',', ';'), "FAILED!"}))
            << messages.join('|').toStdString();
        EXPECT_TRUE(QString::fromLatin1(data("ERROR.TXT")).contains("not carried out: " + c.words))
            << data("ERROR.TXT").toStdString();
    }
}

} // namespace
} // namespace kl::test
