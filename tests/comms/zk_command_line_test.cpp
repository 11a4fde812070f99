// The program itself, started with RTVWITHCLEAR as a calling program would, downloading a
// ZKTeco clock played by the simulator.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonObject>
#include <QProcess>

#include "../devices/zk/vf_series_sim.h"
#include "signalled_run.h"
#include "support/generous_wait.h"
#include "support/site_settings.h"
#include "support/temp_program_folder.h"

namespace kl::test {
namespace {

// The program folder of a site with one ZKTeco clock at `address`, and the program run in it.
class ZkCommandLine : public ::testing::Test {
protected:
    void setUpSite(const QString& address) {
        QDir().mkpath(folder.filePath("Data"));
        TestSite site;
        site.dataFolder = folder.filePath("Data");
        TestClock zk = tcpClock("1", "Door", 4370);
        zk.ipAddress = address;
        site.clocks = {zk};
        // The clock line's device family: ZKTeco VF-Series.
        folder.writeFile("KVDClock.ini", site.kvdClockIni().replace(",Door,0,", ",Door,1,"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KESTRELINK_HOME", folder.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
    }
    void runToTheEnd() {
        program.start(KL_KESTRELINK_PATH, {"RTVWITHCLEAR"});
        ASSERT_TRUE(program.waitForFinished(GenerousWaitMs));
        EXPECT_EQ(program.exitCode(), 0);
    }

    TempProgramFolder folder;
    QProcess program;
};

TEST_F(ZkCommandLine, RtvWithClearExportsArchivesAndClearsTheClock) {
    VfSeriesSim clock;
    const QString address = freshLoopbackAddress();
    ASSERT_TRUE(clock.start(R"({"clocks": [{"paceMs": 0, "records": [
        {"user": "1234", "state": 0, "time": "2022-03-05 08:01:02"},
        {"user": "5678", "state": 1, "time": "2022-03-05 17:30:00"}]}]})",
                            address, 4370))
        << clock.errorText().toStdString();
    setUpSite(address);
    runToTheEnd();

    const QString expected = "0001.0001,I,1234,05/03/2022,08:01:02,,,,,,\r\n"
                             "0001.0001,O,5678,05/03/2022,17:30:00,,,,,,\r\n";
    EXPECT_EQ(folder.readFile("Data/Transactions.txt"), expected.toLatin1());
    const QStringList archives =
        QDir(folder.filePath("Archive/Primary")).entryList({"Transactions_*.txt"}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    EXPECT_EQ(folder.readFile("Archive/Primary/" + archives.first()), expected.toLatin1());
    // Told to clear once both files held the records, and it ran the clear.
    const QList<QJsonObject> packets = clock.packets();
    const auto clear = std::find_if(packets.begin(), packets.end(),
                                    [](const QJsonObject& p) { return p["code"].toInt() == 15; });
    ASSERT_NE(clear, packets.end());
    EXPECT_TRUE((*clear)["executed"].toBool());
    EXPECT_EQ(QString::fromLatin1(folder.readFile("Data/CMD_STATUS.TXT"))
                  .split("\r\n")
                  .filter(",0001.0001,Door,IP:" + address + ",Success")
                  .size(),
              1);
    clock.stop();
}

// kill -9 once the records are saved and before the clear went out (the clock is slow to
// count them again), then a rerun: the clock serves them again, and each is exported once.
TEST_F(ZkCommandLine, AKillBetweenTheSaveAndTheClearWritesNothingTwice) {
    VfSeriesSim clock;
    const QString address = freshLoopbackAddress();
    ASSERT_TRUE(clock.start(R"({"clocks": [{"paceMs": 0, "generatedRecords": 5,
                                            "replyDelayMs": {"50": 1500}}]})",
                            address, 4370))
        << clock.errorText().toStdString();
    setUpSite(address);
    program.start(KL_KESTRELINK_PATH, {"RTVWITHCLEAR"});
    // The save is on the disk once its lines are in the export: they reach it only after the
    // journal that holds them is flushed.
    ASSERT_TRUE(waitGenerously(
        [&] { return folder.readFile("Data/Transactions.txt").count("\r\n") == 5; }));
    program.kill();
    program.waitForFinished();
    ASSERT_FALSE(clock.codes().contains(15));

    runToTheEnd();
    const QByteArray exported = folder.readFile("Data/Transactions.txt");
    EXPECT_EQ(exported.count("\r\n"), 5) << exported.constData();
    for (int user = 1; user <= 5; ++user)
        EXPECT_EQ(exported.count(QString(",%1,05/03/2022,").arg(user).toLatin1()), 1) << user;
    EXPECT_EQ(clock.codes().count(15), 1);
    clock.stop();
}

// SIGTERM while the clock leaves the clear of the saved records unanswered (and undone): the
// run ends within a second or so rather than after the clear's reply wait and its retry, says
// so, and the clear is not taken for done. The rerun, once the clock answers again, leaves the
// records out as saved before and clears them.
TEST_F(ZkCommandLine, ASignalDuringAnUnansweredClearEndsTheRunAtOnce) {
    VfSeriesSim clock;
    const QString address = freshLoopbackAddress();
    const QString records = R"("paceMs": 0, "generatedRecords": 5)";
    ASSERT_TRUE(clock.start(
        QString(R"({"clocks": [{%1, "noReply": [15]}]})").arg(records).toLatin1(), address, 4370))
        << clock.errorText().toStdString();
    setUpSite(address);
    program.start(KL_KESTRELINK_PATH, {"RTVWITHCLEAR"});
    ASSERT_TRUE(waitGenerously([&] { return clock.codes().contains(15); }));

    EXPECT_LT(msToEndAfterSignal(program, SIGTERM), SignalEndBoundMs);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 6);
    expectStoppedBySignal(folder, "RTVWITHCLEAR", "SIGTERM");
    EXPECT_EQ(folder.readFile("Data/Transactions.txt").count("\r\n"), 5);
    EXPECT_FALSE(folder.readFile("Data/CMD_STATUS.TXT").contains(",Success\r\n"));
    clock.stop();

    ASSERT_TRUE(
        clock.start(QString(R"({"clocks": [{%1}]})").arg(records).toLatin1(), address, 4370))
        << clock.errorText().toStdString();
    runToTheEnd();
    const QByteArray exported = folder.readFile("Data/Transactions.txt");
    EXPECT_EQ(exported.count("\r\n"), 5) << exported.constData();
    for (int user = 1; user <= 5; ++user)
        EXPECT_EQ(exported.count(QString(",%1,05/03/2022,").arg(user).toLatin1()), 1) << user;
    EXPECT_TRUE(
        folder.readFile("Data/CMD_STATUS.TXT").contains("5 clockings left out as saved before"));
    // The clear left unanswered, sent once, and the rerun's.
    EXPECT_EQ(clock.codes().count(15), 2);
    clock.stop();
}

// The clock's answers that show nothing done are no success, whoever reads the run: a version
// answer without a version, and a count of none over five records held (saved, but the clock
// is not cleared of what it did not count).
TEST_F(ZkCommandLine, AnswersThatShowNothingDoneEndTheRunWithoutSuccess) {
    const struct {
        const char* keyword;
        const char* knobs;
        QString reason;
        int exported;
    } cases[] = {
        {"GETVER", R"("versionWithoutData": true)",
         "the clock answered the version request with ACK_OK and no data", 0},
        {"RTVWITHCLEAR", R"("generatedRecords": 5, "countedRecords": 0)",
         "the clock counts 0 records and 5 were read", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        VfSeriesSim clock;
        const QString address = freshLoopbackAddress();
        ASSERT_TRUE(clock.start(
            QString(R"({"clocks": [{"paceMs": 0, %1}]})").arg(c.knobs).toLatin1(), address, 4370))
            << clock.errorText().toStdString();
        setUpSite(address);
        program.start(KL_KESTRELINK_PATH, {c.keyword});
        ASSERT_TRUE(program.waitForFinished(GenerousWaitMs));
        EXPECT_EQ(program.exitCode(), 6);
        const QByteArray status = folder.readFile("Data/CMD_STATUS.TXT");
        EXPECT_FALSE(status.contains(",Success\r\n")) << status.constData();
        EXPECT_TRUE(folder.readFile("Data/ERROR.TXT").contains(c.reason.toLatin1()))
            << folder.readFile("Data/ERROR.TXT").constData();
        EXPECT_EQ(folder.readFile("Data/Transactions.txt").count("\r\n"), c.exported);
        EXPECT_FALSE(clock.codes().contains(15));
        clock.stop();
    }
}

} // namespace
} // namespace kl::test
