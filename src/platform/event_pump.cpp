#include "platform/event_pump.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <poll.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace kl::platform {

namespace {

// The longest the loop sleeps without an event: a condition that no event changes (the
// program clock's second) is looked at again after this long.
constexpr std::chrono::milliseconds LongestSleep(10);

} // namespace

void pumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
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
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

DescriptorWait::DescriptorWait(int descriptor, short events, std::chrono::milliseconds timeout)
    : m_descriptor(descriptor), m_events(events), m_deadline(timeout, Qt::PreciseTimer) {
    m_sinceTurn.start();
}

bool DescriptorWait::sleep() {
    if (m_sinceTurn.hasExpired(LongestSleep.count())) {
        pumpEvents();
        m_sinceTurn.restart();
    }
    qint64 sleep = std::max<qint64>(0, LongestSleep.count() - m_sinceTurn.elapsed());
    if (!m_deadline.isForever())
        sleep = std::min(sleep, m_deadline.remainingTime());
    pollfd watched{m_descriptor, m_events, 0};
    return ::poll(&watched, 1, int(sleep)) > 0 && watched.revents != 0;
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

namespace {

// Tells the waiting thread that the work has ended, waking its loop at once rather than at
// its next timer tick.
void announceDone(std::atomic<bool>& done) {
    done = true;
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [] {}, Qt::QueuedConnection);
}

void waitWhileEventsTurn(const std::atomic<bool>& done, const std::function<void()>& eachTurn) {
    while (!done) {
        waitFor(
            [&] {
                if (eachTurn)
                    eachTurn();
                return done.load();
            },
            std::chrono::hours(1));
    }
    if (eachTurn)
        eachTurn();
}

} // namespace

void runWhileEventsTurn(const std::function<void()>& work, const std::function<void()>& eachTurn) {
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        announceDone(done);
    });
    waitWhileEventsTurn(done, eachTurn);
    worker.join();
}

WorkerThread::WorkerThread() : m_thread([this] { serve(); }) {}

WorkerThread::~WorkerThread() {
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void WorkerThread::serve() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_ending || m_work; });
        if (!m_work)
            return;
        (*m_work)();
        m_work = nullptr;
        announceDone(m_done);
        m_wake.notify_all();
    }
}

void WorkerThread::run(const std::function<void()>& work) {
    {
        const std::lock_guard lock(m_mutex);
        m_done = false;
        m_work = &work;
    }
    m_wake.notify_all();
    if (QCoreApplication::instance()) {
        waitWhileEventsTurn(m_done, {});
    } else {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_done.load(); });
    }
}

} // namespace kl::platform
