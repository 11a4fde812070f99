#include <signal.h>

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
// it; and what each signal did before comes back when the object ends.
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
    struct sigaction terminate {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &terminate), 0);
    EXPECT_EQ(terminate.sa_handler, SIG_DFL);
}

} // namespace
