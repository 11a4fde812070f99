#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>

namespace kl::platform {

// Lets pending window events, timer ticks and socket notifications run once.
void pumpEvents();
// The same, unless they ran on this thread within the last few milliseconds: for a loop of
// short steps that lets them run at every step, where each turn would cost more than the step.
void pumpEventsWhenDue();

// How many event turns of this thread are under way below the caller: 0 in the event loop's
// own handlers, one more inside each wait, pump or modal box that lets events run. A handler
// that runs at a greater depth than a piece of work it finds under way runs in the middle of
// that work, from one of its waits.
int eventTurnDepth();

// Counts one event turn for its lifetime: for a loop of its own that lets events run (a modal
// box) beside the waits here, which count themselves.
class EventTurn {
public:
    EventTurn();
    ~EventTurn();
    EventTurn(const EventTurn&) = delete;
    EventTurn& operator=(const EventTurn&) = delete;
};

// A wait that a condition of its caller may end early (STOP, the program's exit): the condition
// holds for every wait started on top of it on this thread while it lasts, so a wait started
// from an event inside it cannot hide the condition until that inner wait ends on its own.
// A wait without a condition of its own (one that must never be abandoned) does not register.
class AbandonableWait {
public:
    // `cause`, when given, says in a failure's words why the condition ends the wait ("timed
    // out at the closure mail's limit of 30 s"); a wait without one is taken as stopped.
    explicit AbandonableWait(std::function<bool()> abandonWhen, QString cause = {});
    ~AbandonableWait();
    AbandonableWait(const AbandonableWait&) = delete;
    AbandonableWait& operator=(const AbandonableWait&) = delete;

    // True when this wait's own condition, or that of a wait it was started on top of, answers
    // true.
    bool abandoned() const;
    // The cause of the outermost wait whose condition answers true now; empty when none does
    // or that wait gave no cause.
    QString abandonCause() const;

private:
    // The outermost wait of this one's, itself included, whose condition answers true.
    const AbandonableWait* abandonedBy() const;

    std::function<bool()> m_abandonWhen;
    QString m_cause;
    std::size_t m_level;
};

// The program's one waiting loop: sleep until an event comes, let events run, until `done`
// answers true or `timeout` has passed on the monotonic clock. Returns the last answer of `done`.
// Pinning the program clock does not stretch the wait.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Waits on one descriptor of our own that the event loop does not watch (a socket opened
// without Qt), sleeping in poll() on it alone: far cheaper per wait than a round of the event
// loop. Pending events still run at least every few milliseconds, so the window keeps answering
// and STOP is seen.
class DescriptorWait {
public:
    // `events` as poll() takes them; `timeout` on the monotonic clock.
    DescriptorWait(int descriptor, short events, std::chrono::milliseconds timeout);
    // Sleeps until the descriptor is ready, the time-out has passed or the events are due to run
    // (they run then). True when the descriptor is ready.
    bool sleep();
    bool hasExpired() const { return m_deadline.hasExpired(); }
    // What poll() reported of the descriptor at the last sleep (POLLERR, POLLHUP too).
    short readyEvents() const { return m_readyEvents; }

private:
    int m_descriptor;
    short m_events;
    short m_readyEvents = 0;
    QDeadlineTimer m_deadline;
    // When pending events are next due to run, in nanoseconds of the monotonic clock.
    qint64 m_turnDue;
};

// Lets pending events run now and then from inside a long piece of work that cannot wait for
// them, so the window keeps answering while, say, a large download is written out. Cheap
// enough to offer for every item: the clock is read only every few calls.
class EventTurns {
public:
    explicit EventTurns(std::chrono::milliseconds interval = std::chrono::milliseconds(20));
    // Lets pending events run when `interval` has passed since they last ran.
    void offer();

private:
    std::chrono::milliseconds m_interval;
    QElapsedTimer m_sinceTurn;
    unsigned m_calls = 0;
};

// Runs `work` on a thread of its own while pending events keep running on this one, and
// returns once `work` has ended: for a blocking call (a file's flush to the disk, a transfer
// with a peer) that would otherwise freeze the window. `work` must touch nothing the events may
// touch: it takes its inputs by value and hands back its result. `eachTurn`, when given, runs
// on this thread after every turn of the events (to show progress the work posts). There is
// no time limit of our own: the wait ends when the blocking call does, as it would unthreaded.
// An exception that `work` throws is thrown again here, on the calling thread, once the work's
// thread has ended.
void runWhileEventsTurn(const std::function<void()>& work,
                        const std::function<void()>& eachTurn = {});

// The same for work that must run on a thread that already exists (one that owns what the work
// uses): `handOver` is given a job to run once on that thread, and the call returns once the job
// has run there. Without an application the call simply waits. An exception that `work` throws
// is thrown again here, and the other thread goes on serving.
void runElsewhereWhileEventsTurn(const std::function<void(std::function<void()>)>& handOver,
                                 const std::function<void()>& work,
                                 const std::function<void()>& eachTurn = {});

// The same for work that hands back a result: the caller sees one call that returns it.
template <typename Work> auto resultWhileEventsTurn(Work work) {
    std::optional<decltype(work())> result;
    runWhileEventsTurn([&result, &work] { result.emplace(work()); });
    return std::move(*result);
}

} // namespace kl::platform
