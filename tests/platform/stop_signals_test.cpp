#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include <QStringList>

#include "platform/event_pump.h"
#include "platform/stop_signals.h"
#include "support/generous_wait.h"

namespace {

using kl::platform::StopSignals;

// The signal leaves the process running and reaches the program through its next wait, once,
// however many waits follow.
TEST(StopSignals, ASignalReachesTheNextWaitOnceAndEndsNothing) {
    StopSignals caught;
    caught.listen();
    QStringList arrived;
    QObject::connect(&caught, &StopSignals::arrived,
                     [&arrived](const QString& name) { arrived << name; });
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(caught.received(), "SIGTERM");
    EXPECT_TRUE(kl::test::waitGenerously([&] { return !arrived.isEmpty(); }));
    kl::platform::pumpEvents();
    EXPECT_EQ(arrived, QStringList({"SIGTERM"}));
}

// Started with a signal ignored (nohup, a background job's Ctrl+C), the program keeps ignoring
// it, also once the object ended.
TEST(StopSignals, ASignalIgnoredAtTheStartStaysIgnored) {
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    struct sigaction former {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignored, &former), 0);
    {
        const StopSignals caught;
        ASSERT_EQ(::raise(SIGHUP), 0);
        kl::platform::pumpEvents();
        EXPECT_EQ(caught.received(), "");
    }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGHUP, &former, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

// How a second signal meets a run that took a first one.
struct SecondSignal {
    const char* name;
    int number;
    // How long after the first a signal of its kind is still its request.
    std::chrono::nanoseconds sameRequestSpan;
    // The object ended before it came, as the program ends after its run.
    bool afterTheObjectEnded;
    // It ends the process by its own action; otherwise it is the first one's request again.
    bool endsTheProcess;
};

void PrintTo(const SecondSignal& second, std::ostream* out) {
    *out << second.name;
}

class SecondStopSignal : public ::testing::TestWithParam<SecondSignal> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// `timeout` sends its signal twice, to the program and to its process group: the same kind
// within the span (a second in the programs) is the stop already under way, also when the program
// is ending and its catch of the signals gone. A different signal, or the same one sent later, as a
// person who wants the program gone sends it, ends the process at once. Each runs in a child
// process of its own, which the signal may end.
TEST_P(SecondStopSignal, IsTheSameRequestOnlyWithinTheSpanAndOfTheSameKind) {
    const SecondSignal& second = GetParam();
    const auto raiseBoth = [&second] {
        std::optional<StopSignals> caught(std::in_place, second.sameRequestSpan);
        caught->listen();
        ::raise(SIGTERM);
        const bool tookTheFirst = caught->received() == "SIGTERM";
        if (second.afterTheObjectEnded)
            caught.reset();
        ::raise(second.number);
        kl::platform::pumpEvents();
        std::exit(tookTheFirst ? 0 : 1);
    };
    if (second.endsTheProcess)
        EXPECT_EXIT(raiseBoth(), ::testing::KilledBySignal(second.number), "");
    else
        EXPECT_EXIT(raiseBoth(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    StopSignals, SecondStopSignal,
    ::testing::Values(
        SecondSignal{"SameKindWithinTheSpan", SIGTERM, std::chrono::seconds(1), false, false},
        SecondSignal{"AnotherKindWithinTheSpan", SIGINT, std::chrono::seconds(1), false, true},
        // Raised a moment later, past a span of none: as a person's second Ctrl+C.
        SecondSignal{"SameKindAfterTheSpan", SIGTERM, std::chrono::nanoseconds(0), false, true},
        SecondSignal{"SameKindWithinTheSpanAsTheProgramEnds", SIGTERM, std::chrono::seconds(1),
                     true, false},
        SecondSignal{"AnotherKindAsTheProgramEnds", SIGINT, std::chrono::seconds(1), true, true},
        SecondSignal{"SameKindAfterTheSpanAsTheProgramEnds", SIGTERM, std::chrono::nanoseconds(0),
                     true, true}),
    [](const ::testing::TestParamInfo<SecondSignal>& info) { return info.param.name; });

} // namespace
