/*
 * Keeps one worker thread per object that runs handed jobs one at a time in arrival order, while
 * the caller lets events run until its own job ends. run creates the Queue and its thread on first
 * use, then passes each job through runElsewhereWhileEventsTurn to Queue::hand, which appends
 * under the mutex and signals serve. The process id recorded at start tells a forked copy apart,
 * where calls are refused and the queue is leaked rather than touched.
 */
#include "platform/dedicated_thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "platform/event_pump.h"

namespace kl::platform {

struct DedicatedThread::Queue {
    std::mutex mutex;
    std::condition_variable handed;
    std::deque<std::function<void()>> jobs;
    bool ending = false;
    std::thread thread;

    void serve() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                handed.wait(lock, [this] { return ending || !jobs.empty(); });
                // With ending set but jobs still queued, those jobs run first; the thread returns
                // only once the queue is empty.
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Runs outside the lock, so hand() can queue further jobs while this one runs.
            job();
        }
    }

    void hand(std::function<void()> job) {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        handed.notify_one();
    }
};

DedicatedThread::DedicatedThread() = default;

DedicatedThread::~DedicatedThread() {
    if (!m_queue)
        return;
    if (inheritedThroughFork()) {
        // Its thread and the one waiting on its condition exist only in the parent: ending,
        // joining or even destroying them here would wait for ever.
        (void)m_queue.release();
        return;
    }
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->ending = true;
    }
    m_queue->handed.notify_one();
    m_queue->thread.join();
}

bool DedicatedThread::hasStarted() const {
    return m_queue && !inheritedThroughFork();
}

bool DedicatedThread::inheritedThroughFork() const {
    return m_process != ::getpid();
}

void DedicatedThread::start() {
    m_queue = std::make_unique<Queue>();
    m_process = ::getpid();
    // The raw pointer stays valid for the thread's whole life, because the destructor joins before
    // the unique_ptr frees the Queue.
    m_queue->thread = std::thread([queue = m_queue.get()] { queue->serve(); });
}

bool DedicatedThread::run(const std::function<void()>& work) {
    if (!m_queue)
        start();
    else if (inheritedThroughFork())
        return false;
    Queue* queue = m_queue.get();
    runElsewhereWhileEventsTurn([queue](std::function<void()> job) { queue->hand(std::move(job)); },
                                work);
    return true;
}

} // namespace kl::platform
