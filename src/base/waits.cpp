/*
 * Two blocking waits that keep window events running through platform::waitFor, each ending when
 * its condition is met or when its time bound runs out. One counts whole seconds of the program
 * clock; the other waits for a one-shot QTimer to stop.
 */
#include "base/waits.h"

#include <QTimer>

#include "platform/clock.h"
#include "platform/event_pump.h"

namespace kl::base {

namespace {

QDateTime wholeSecond(const QDateTime& at) {
    QDateTime truncated = at;
    // Dropping the milliseconds makes the wait count clock seconds. Example: starting at
    // 10:00:00.900 with 2 seconds gives an end of 10:00:02, so the wait lasts about 1.1 s.
    truncated.setTime(QTime(at.time().hour(), at.time().minute(), at.time().second()));
    return truncated;
}

} // namespace

void subWaitSeconds(qint16 seconds) {
    if (seconds <= 0)
        return;
    const QDateTime end = wholeSecond(platform::Clock::now()).addSecs(seconds);
    platform::waitFor([&end] { return wholeSecond(platform::Clock::now()) >= end; },
                      std::chrono::seconds(seconds));
}

void subWaitTimer(QTimer& tmrWait, qint32 milliseconds) {
    // The tick always comes; the bound only keeps a stopped event loop from holding us.
    constexpr std::chrono::seconds Slack(10);
    tmrWait.setSingleShot(true);
    tmrWait.setInterval(milliseconds);
    tmrWait.start();
    platform::waitFor([&tmrWait] { return !tmrWait.isActive(); },
                      std::chrono::milliseconds(milliseconds) + Slack);
}

} // namespace kl::base
