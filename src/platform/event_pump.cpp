#include "platform/event_pump.h"

#include <algorithm>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace kl::platform {

namespace {

// The longest the loop sleeps without an event: a condition that no event changes (the
// program clock's second) is looked at again after this long.
constexpr std::chrono::milliseconds LongestSleep(10);

constexpr qint64 LongestSleepNanoseconds =
    std::chrono::duration_cast<std::chrono::nanoseconds>(LongestSleep).count();

// The monotonic clock the deadlines here are set on.
qint64 monotonicNanoseconds() {
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

thread_local int turnDepth = 0;

// Since pending events last ran on this thread.
thread_local QElapsedTimer sinceLastTurn;

// The conditions of the abandonable waits under way on this thread, outermost first.
thread_local std::vector<const AbandonableWait*> abandonChecks;

void processEvents(QEventLoop::ProcessEventsFlags flags) {
    const EventTurn turn;
    QCoreApplication::processEvents(flags);
    sinceLastTurn.start();
}

} // namespace

void pumpEvents() {
    processEvents(QEventLoop::AllEvents);
}

void pumpEventsWhenDue() {
    if (!sinceLastTurn.isValid() || sinceLastTurn.hasExpired(LongestSleep.count()))
        pumpEvents();
}

int eventTurnDepth() {
    return turnDepth;
}

EventTurn::EventTurn() {
    ++turnDepth;
}

EventTurn::~EventTurn() {
    --turnDepth;
}

AbandonableWait::AbandonableWait(std::function<bool()> abandonWhen, QString cause)
    : m_abandonWhen(std::move(abandonWhen)), m_cause(std::move(cause)),
      m_level(abandonChecks.size()) {
    if (m_abandonWhen)
        abandonChecks.push_back(this);
}

AbandonableWait::~AbandonableWait() {
    if (m_abandonWhen)
        abandonChecks.resize(m_level);
}

const AbandonableWait* AbandonableWait::abandonedBy() const {
    if (!m_abandonWhen)
        return nullptr;
    for (std::size_t level = 0; level <= m_level; ++level) {
        if (abandonChecks[level]->m_abandonWhen())
            return abandonChecks[level];
    }
    return nullptr;
}

bool AbandonableWait::abandoned() const {
    return abandonedBy() != nullptr;
}

QString AbandonableWait::abandonCause() const {
    const AbandonableWait* by = abandonedBy();
    return by ? by->m_cause : QString();
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout, Qt::PreciseTimer);
    if (done())
        return true;
    // Sleeps until the next event (a socket's readiness, a timer, a window event) instead of a
    // fixed pause: a reply is taken the moment it arrives. The timer only bounds each sleep.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(std::clamp(timeout, std::chrono::milliseconds(1), LongestSleep));
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

DescriptorWait::DescriptorWait(int descriptor, short events, std::chrono::milliseconds timeout)
    : m_descriptor(descriptor), m_events(events) {
    // One reading of the clock sets both the deadline and the first turn of the events.
    const QDeadlineTimer now = QDeadlineTimer::current(Qt::PreciseTimer);
    m_deadline = timeout == std::chrono::milliseconds::max()
                     ? QDeadlineTimer(QDeadlineTimer::Forever, Qt::PreciseTimer)
                     : QDeadlineTimer::addNSecs(now, std::chrono::nanoseconds(timeout).count());
    m_turnDue = now.deadlineNSecs() + LongestSleepNanoseconds;
}

bool DescriptorWait::sleep() {
    // The clock is read once a sleep (and again after events ran): a download sleeps a few times
    // for every request, and each reading costs as much as the rest of the sleep's own work.
    qint64 now = monotonicNanoseconds();
    if (now >= m_turnDue) {
        pumpEvents();
        now = monotonicNanoseconds();
        m_turnDue = now + LongestSleepNanoseconds;
    }
    qint64 sleep = m_turnDue - now;
    if (!m_deadline.isForever())
        sleep = std::min(sleep, m_deadline.deadlineNSecs() - now);
    // Whole milliseconds, rounded up: poll() is not woken before the turn or the deadline.
    constexpr qint64 NanosecondsPerMillisecond = 1'000'000;
    const int milliseconds = int((std::max<qint64>(0, sleep) + NanosecondsPerMillisecond - 1) /
                                 NanosecondsPerMillisecond);
    pollfd watched{m_descriptor, m_events, 0};
    m_readyEvents = ::poll(&watched, 1, milliseconds) > 0 ? watched.revents : 0;
    return m_readyEvents != 0;
}

EventTurns::EventTurns(std::chrono::milliseconds interval) : m_interval(interval) {
    m_sinceTurn.start();
}

void EventTurns::offer() {
    constexpr unsigned CallsBetweenClockReads = 64;
    if (++m_calls % CallsBetweenClockReads != 0 || !m_sinceTurn.hasExpired(m_interval.count()))
        return;
    pumpEvents();
    m_sinceTurn.restart();
}

void runElsewhereWhileEventsTurn(const std::function<void(std::function<void()>)>& handOver,
                                 const std::function<void()>& work,
                                 const std::function<void()>& eachTurn) {
    QCoreApplication* application = QCoreApplication::instance();
    // The promise's state outlives this frame, so the other thread may still be marking the
    // job done when the wait below has already seen it and returned.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> ended = finished->get_future();
    handOver([&work, finished, application] {
        try {
            work();
            finished->set_value();
        } catch (...) {
            finished->set_exception(std::current_exception());
        }
        // Wakes the loop below at once rather than at its next timer tick.
        if (application)
            QMetaObject::invokeMethod(
                application, [] {}, Qt::QueuedConnection);
    });
    const auto hasEnded = [&ended] {
        return ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    if (!application) {
        ended.get();
        return;
    }
    while (!hasEnded()) {
        waitFor(
            [&] {
                if (eachTurn)
                    eachTurn();
                return hasEnded();
            },
            std::chrono::hours(1));
    }
    if (eachTurn)
        eachTurn();
    ended.get();
}

void runWhileEventsTurn(const std::function<void()>& work, const std::function<void()>& eachTurn) {
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    std::thread worker;
    try {
        runElsewhereWhileEventsTurn(
            [&worker](std::function<void()> job) { worker = std::thread(std::move(job)); }, work,
            eachTurn);
    } catch (...) {
        worker.join();
        throw;
    }
    worker.join();
}

} // namespace kl::platform
