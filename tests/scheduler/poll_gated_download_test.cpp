// The usual continuous list "Poll, Download Clockings" with downloads only after a poll that
// reported clockings, over a ZKTeco VF-series clock (its simulator), whose family has no poll.
#include <QString>

#include "../devices/zk/vf_series_sim.h"
#include "scheduler/repeat_run_fixture.h"

namespace kl::test {
namespace {

const QByteArray ContinuousStarted = "*****Starting Continous Command Sequence";

// Its poll cannot say whether it holds clockings, so every run downloads it: its clockings
// reach payroll once and the clock is cleared behind them. The legacy clock beside it, whose
// poll says it holds none, is not asked to download.
TEST_F(RepeatRunTest, AClockWithoutAPollIsDownloadedByAPollGatedList) {
    VfSeriesSim zk;
    const QString address = freshLoopbackAddress();
    ASSERT_TRUE(zk.start(R"({"clocks": [{"paceMs": 0, "records": [
        {"user": "1001", "time": "2022-03-04 08:00:00"},
        {"user": "1002", "time": "2022-03-04 08:05:00"}]}]})",
                         address, 4370))
        << zk.errorText().toStdString();
    TestClock door = tcpClock("2", "Door", 4370);
    door.ipAddress = address;
    door.family = model::DeviceFamily::ZkTeco;
    ASSERT_TRUE(
        start({"RepeatContinuousCommands=0,7", "RepeatContMin=0", "PollGetClockingsEnabled=True"},
              R"({"clockings": []})", 1, {door}));
    ASSERT_TRUE(waitGenerously([&] { return auditLog().count(ContinuousStarted) >= 3; }));

    const QString exported = QString::fromLatin1(data("Transactions.txt"));
    EXPECT_EQ(exported.count("0001.0002,I,1001,04/03/2022,08:00:00"), 1) << exported.toStdString();
    EXPECT_EQ(exported.count("0001.0002,I,1002,04/03/2022,08:05:00"), 1) << exported.toStdString();
    EXPECT_TRUE(framesByClock("DLC").isEmpty());
    EXPECT_FALSE(framesByClock("HYG").isEmpty());
}

} // namespace
} // namespace kl::test
