#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QDeadlineTimer>
#include <QElapsedTimer>

namespace kl::platform {

// Lets pending window events, timer ticks and socket notifications run once.
void pumpEvents();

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

private:
    int m_descriptor;
    short m_events;
    QDeadlineTimer m_deadline;
    QElapsedTimer m_sinceTurn;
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
void runWhileEventsTurn(const std::function<void()>& work,
                        const std::function<void()>& eachTurn = {});

// The same for work that must run on a thread that already exists (one that owns what the work
// uses): `handOver` is given a job to run once on that thread, and the call returns once the job
// has run there. Without an application the call simply waits.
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
