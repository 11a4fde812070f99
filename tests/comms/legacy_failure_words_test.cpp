// Why a legacy clock did not carry a command out, from the command line, when its link fails
// after it answered: each kind of failure is said as what it is, once, in ERROR.TXT and the
// clock's result lines (CMD_STATUS.TXT) together, never in the words of the earlier answers nor
// as silence where an answer came.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "comms/command_line_exit.h"
#include "support/dashboard_fixture.h"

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

} // namespace
