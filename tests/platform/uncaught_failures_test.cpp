#include <stdexcept>

#include <gtest/gtest.h>

#include <QStringList>
#include <QTimer>

#include "platform/event_pump.h"
#include "platform/uncaught_failures.h"
#include "support/generous_wait.h"

namespace {

// A timer's handler that throws, from the event loop and from a wait inside other work: each
// failure is reported, and the loop and the work go on.
TEST(UncaughtFailures, AThrowingHandlerIsReportedAndTheEventLoopGoesOn) {
    QStringList reported;
    const kl::platform::UncaughtFailureReporting reporting(
        [&reported](const QString& failure) { reported << failure; });
    int ticks = 0;
    QTimer failing;
    QObject::connect(&failing, &QTimer::timeout, [&ticks] {
        if (++ticks <= 2)
            throw std::runtime_error("the worker failed");
    });
    failing.start(1);
    bool waitEnded = false;
    QTimer::singleShot(0, [&] {
        kl::platform::waitFor([&] { return ticks >= 1; }, kl::test::GenerousWait);
        waitEnded = true;
    });
    EXPECT_TRUE(kl::test::waitGenerously([&] { return ticks >= 3 && waitEnded; }));
    EXPECT_EQ(reported, QStringList({"the worker failed", "the worker failed"}));
}

} // namespace
