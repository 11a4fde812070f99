#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

namespace kl::platform {

// A thread of its own for something that may be used only from the thread that made it (a
// database connection of Qt): each call is handed to it and waited for while pending events
// keep running on the calling thread, so the caller sees one call and one result and the window
// keeps answering. Calls run one at a time, in the order they were handed over. The thread
// starts with the first call, in the process that makes it, and ends with this object.
//
// A process forked after the thread started has no such thread (fork() copies only the forking
// one): there every call is refused and the thread's state is left untouched, so the child opens
// what it needs on a thread of its own.
class DedicatedThread {
public:
    DedicatedThread();
    ~DedicatedThread();
    DedicatedThread(const DedicatedThread&) = delete;
    DedicatedThread& operator=(const DedicatedThread&) = delete;

    // Runs `work` on the thread and returns once it has ended. False, without running it, in a
    // process forked after the thread started. `work` must touch nothing the events may touch: it
    // takes its inputs by value and hands back its result. An exception that `work` throws is
    // thrown again here, and the thread goes on serving the calls after it.
    bool run(const std::function<void()>& work);

    // The same for work that hands back a result; none when the call was refused.
    template <typename Work> auto result(Work work) -> std::optional<decltype(work())> {
        std::optional<decltype(work())> answer;
        run([&answer, &work] { answer.emplace(work()); });
        return answer;
    }

    // True once the thread started in this process, so that it holds what its calls made.
    bool hasStarted() const;

private:
    struct Queue;
    void start();
    bool inheritedThroughFork() const;

    std::unique_ptr<Queue> m_queue;
    pid_t m_process = 0;
};

} // namespace kl::platform
