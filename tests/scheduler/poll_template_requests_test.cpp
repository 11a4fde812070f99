// The continuous list "Poll" over one R7-series clock (its simulator): what the clock asks for
// in a poll is served after that poll, and only then.
#include <QJsonObject>

#include "../devices/r7/r7_clock_sim.h"
#include "scheduler/repeat_run_fixture.h"

namespace kl::test {
namespace {

const QByteArray ContinuousStarted = "*****Starting Continous Command Sequence";

// The clock asks for user 17's templates at its first poll only. The program holds none, so it
// tells the clock once; the polls after it, which ask for nothing, lead to nothing more.
TEST_F(RepeatRunTest, AClocksTemplateRequestIsServedAfterThePollThatMadeItOnly) {
    R7ClockSim r7;
    const QJsonObject firstPoll{{"body", R"({"templateRequired": "17"})"}, {"times", 1}};
    ASSERT_TRUE(r7.start(
        {{"user", ""}, {"password", ""}, {"faults", QJsonObject{{"GET /API/Poll", firstPoll}}}}))
        << r7.failure().toStdString();
    TestClock door = tcpClock("2", "Door", r7.port());
    door.family = model::DeviceFamily::R7;
    ASSERT_TRUE(start({"RepeatContinuousCommands=0", "RepeatContMin=0"}, {}, 0, {door}));
    ASSERT_TRUE(waitGenerously([&] { return auditLog().count(ContinuousStarted) >= 4; }));

    qsizetype polls = 0;
    QStringList told;
    for (const R7Request& request : r7.journal()) {
        if (request.path == "/API/Poll")
            ++polls;
        else
            told << request.method + u' ' + request.path;
    }
    EXPECT_GE(polls, 3);
    EXPECT_EQ(told, QStringList{"POST /API/UserNotAvailable?CardID=17"});
}

} // namespace
} // namespace kl::test
