// Why a legacy clock did not carry a command out, from the command line, when its link fails
// after it answered: each kind of failure is said as what it is, once, in ERROR.TXT and the
// clock's result lines (CMD_STATUS.TXT) together, never in the words of the earlier answers nor
// as silence where an answer came.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "comms/command_line_exit.h"
#include "support/dashboard_fixture.h"
#include "support/named_sleeper.h"
#include "support/socat_pty_pair.h"

namespace {

// Clockings of one block each, so a download asks NBR for every one after the first.
QString clockings(int count) {
    QStringList quoted;
    for (int i = 0; i < count; ++i)
        quoted << QString(R"("0001.0001,I,%1,20/09/2024,08:00:00,,,,,,")").arg(1000 + i);
    return quoted.join(',');
}

class LegacyFailureWordsTest : public kl::test::DashboardFixture {
protected:
    // The reason ERROR.TXT gives for the clock's command.
    QString runLogReason() const {
        const QString marker = " not carried out: ";
        const QStringList found = dataLines("ERROR.TXT").filter(marker);
        return found.isEmpty() ? QString() : found.last().section(marker, 1);
    }
};

TEST_F(LegacyFailureWordsTest, EachFailureOfTheLinkIsSaidAsItsOwnKind) {
    const QString reset = "the connection was reset before an answer came";
    const QString closed = "the connection was closed before an answer came";
    const QString outOfStep = "a reply out of step (it carries another request's sequence digit)";
    const struct {
        const char* name;
        const char* keyword;
        QString replies;
        QString reason;
    } cases[] = {
        {"silence after earlier blocks", "RTVWITHCLEAR",
         R"("NBR": [{"times": 2}, {"silent": true}])", "no answer within 1 s"},
        {"closed after earlier blocks", "RTVWITHCLEAR", R"("NBR": [{"times": 2}, {"close": true}])",
         closed},
        {"reset after earlier blocks", "RTVWITHCLEAR", R"("NBR": [{"times": 2}, {"reset": true}])",
         reset},
        {"a reply out of step after earlier blocks", "RTVWITHCLEAR",
         R"("NBR": [{"times": 2}, {"wrongSequence": true}])", outOfStep},
        {"a damaged reply after earlier blocks", "RTVWITHCLEAR",
         R"("NBR": [{"times": 2}, {"badCrc": true}])",
         "a damaged reply (its check digits do not match its text)"},
        {"a reset status request", "STATUS", R"("STA": [{"reset": true}])", reset},
        {"a closed status request", "STATUS", R"("STA": [{"close": true}])", closed},
        {"a status reply out of step", "STATUS", R"("STA": [{"wrongSequence": true}])", outOfStep},
        {"a bare ACK to a status request", "STATUS", R"("STA": [{"payload": "ACK"}])",
         "the clock answered ACK where its status belongs"},
        {"a relay answered neither ACK nor NACK", "ACTIVATE_RELAY",
         R"("RRO": [{"payload": "ZZZ"}])", "the clock answered \"ZZZ\" where its ACK belongs"},
        {"a relay answered with nothing", "ACTIVATE_RELAY", R"("RRO": [{"payload": ""}])",
         "the clock answered with nothing where its ACK belongs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.stop();
        site.clocks.clear();
        ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 1, "clockings": [%1],
                                         "replies": {%2}})")
                                 .arg(clockings(5), c.replies)
                                 .toLatin1()));
        site.clocks[0].timeoutSeconds = 1;
        folder.writeFile("Data/ERROR.TXT", {});
        writeSite();
        ASSERT_TRUE(load());
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(dashboard->runCommandLine(c.keyword), kl::comms::CommandLineExit::CommandFailed);

        EXPECT_EQ(runLogReason(), c.reason) << dataLines("ERROR.TXT").join('\n').toStdString();
        const QStringList results = resultMessages();
        EXPECT_TRUE(results.contains("FAILED!")) << results.join('\n').toStdString();
        for (const QString& line : dataLines("ERROR.TXT") + results)
            EXPECT_FALSE(line.contains("did not carry the command out")) << line.toStdString();
        // One failure of the request, said once; never as silence where an answer came.
        const QString said = (dataLines("ERROR.TXT") + results).join('\n');
        EXPECT_EQ(said.count(c.reason), 1) << said.toStdString();
        if (c.reason != "no answer within 1 s") {
            EXPECT_FALSE(said.contains("no answer")) << said.toStdString();
        }
        // A reset or a close is said at once, not after the time-out.
        if (c.reason == reset || c.reason == closed) {
            EXPECT_LT(took.elapsed(), 1'000);
        }
    }
}

// A settings read the clock refuses is a failure in the words of every refused legacy command,
// and the settings kept from the last good read stay as they were: a later write sends them back
// to the clock.
TEST_F(LegacyFailureWordsTest, ARefusedSettingsReadFailsAndKeepsTheLastGoodSettings) {
    ASSERT_TRUE(startSim(R"({"site": "0001", "clock": "0002",
                            "settings": "SerialNumber=LEGSER2~Volume=4",
                            "replies": {"RCS": [{"times": 1}, {"payload": "NACK"}]}})"));
    site.clocks[0].clock = "2";
    writeSite();
    ASSERT_TRUE(load());
    const QString kept = "Time Clock Settings/Clock0001-0002.ini";
    EXPECT_EQ(dashboard->runCommandLine("GETSETTINGS"), kl::comms::CommandLineExit::Done);
    EXPECT_EQ(folder.readFile(kept), "SerialNumber=LEGSER2\r\nVolume=4\r\n");

    ASSERT_TRUE(load());
    EXPECT_EQ(dashboard->runCommandLine("GETSETTINGS"), kl::comms::CommandLineExit::CommandFailed);
    EXPECT_EQ(runLogReason(), "the clock refused the command (it answered NACK)")
        << dataLines("ERROR.TXT").join('\n').toStdString();
    EXPECT_TRUE(resultMessages().contains("FAILED!")) << resultMessages().join('|').toStdString();
    EXPECT_FALSE(resultMessages().contains("Success")) << resultMessages().join('|').toStdString();
    EXPECT_EQ(folder.readFile(kept), "SerialNumber=LEGSER2\r\nVolume=4\r\n");
}

// A serial port that cannot be opened is the clock's failure in the port's own words, on the
// clock's own lines (its ERROR.TXT line and its result lines), never a clock that gave no answer.
TEST_F(LegacyFailureWordsTest, ASerialPortThatCannotBeOpenedIsSaidAsWhatItIs) {
    kl::test::SocatPtyPair cable;
    ASSERT_TRUE(cable.start()) << cable.errorText().toStdString();
    const QString held = cable.firstPath();
    const QTemporaryDir locks;
    QProcess holder;
    holder.start("sleep", {"600"});
    ASSERT_TRUE(holder.waitForStarted());
    const QString lockFile = locks.filePath("LCK.." + QFileInfo(held).fileName());
    QFile lock(lockFile);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QString("%1\n").arg(holder.processId(), 10).toLatin1());
    lock.close();
    // A holder's name is its owner's choice, shown as text.
    const kl::test::NamedSleeper hostile("A\r\nFORGED\x1b[2J");
    ASSERT_TRUE(hostile.ready());
    const QString heldByHostile = cable.secondPath();
    const QString hostileLock = locks.filePath("LCK.." + QFileInfo(heldByHostile).fileName());
    QFile hostileLockFile(hostileLock);
    ASSERT_TRUE(hostileLockFile.open(QIODevice::WriteOnly));
    hostileLockFile.write(QString("%1\n").arg(hostile.pid(), 10).toLatin1());
    hostileLockFile.close();
    const QString missing = folder.filePath("no-such-tty");
    const QString plainFile = folder.filePath("plain-file");
    const QString aFolder = folder.filePath("a-folder");
    folder.writeFile("plain-file", "no port\r\n");
    ASSERT_TRUE(QDir().mkpath(aFolder));
    const struct {
        const char* name;
        QString device;
        QString reason;
    } cases[] = {
        {"a port that does not exist", missing,
         QString("the serial port %1 does not exist").arg(missing)},
        {"a plain file", plainFile,
         QString("%1 is a plain file and not a serial port").arg(plainFile)},
        {"a folder", aFolder, QString("%1 is a folder and not a serial port").arg(aFolder)},
        {"a port another program holds", held,
         QString("the serial port %1 is in use by another program: process %2 (sleep) through "
                 "its lock file %3")
             .arg(held)
             .arg(holder.processId())
             .arg(lockFile)},
        {"a port a program of a hostile name holds", heldByHostile,
         QString("the serial port %1 is in use by another program: process %2 "
                 "(A[0D][0A]FORGED[1B][2J) through its lock file %3")
             .arg(heldByHostile)
             .arg(hostile.pid())
             .arg(hostileLock)},
    };
    site.clocks = {kl::test::serialClock("1", "Yard")};
    site.clocks[0].timeoutSeconds = 5;
    transport.SerialDevices.LockFolder = locks.path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString& reason = c.reason;
        transport.SerialDevices.Overrides[1] = c.device;
        folder.writeFile("Data/ERROR.TXT", {});
        writeSite();
        ASSERT_TRUE(load());
        EXPECT_EQ(dashboard->runCommandLine("STATUS"), kl::comms::CommandLineExit::CommandFailed);

        const QStringList runLog = dataLines("ERROR.TXT");
        EXPECT_EQ(runLogReason(), reason) << runLog.join('\n').toStdString();
        // Every line that names the port is the clock's own.
        for (const QString& line : runLog.filter(c.device))
            EXPECT_TRUE(line.startsWith("Clock 0001.0001 Yard at Comm:1: ")) << line.toStdString();
        const QStringList results = resultMessages();
        EXPECT_TRUE(results.contains(reason)) << results.join('\n').toStdString();
        EXPECT_TRUE(results.contains("FAILED!")) << results.join('\n').toStdString();
        for (const QString& line : runLog + results) {
            EXPECT_FALSE(line.contains("no answer")) << line.toStdString();
            EXPECT_FALSE(line.startsWith("FORGED") || line.contains(QChar(0x1b)))
                << line.toStdString();
        }
    }
    holder.kill();
    holder.waitForFinished();
}

} // namespace
