/*
 * Sends mails on one QThread at a time. take() queues a turn under the mutex and starts a thread
 * only when none is serving. serve() pops turns until the queue is empty, then clears m_serving
 * under the same lock, so a turn queued after that starts a new thread. Outcomes are posted to
 * m_handingThread, so settled runs in that thread's event loop, and m_unsettled counts each turn
 * from take until its settled runs.
 */
#include "scheduler/smtp_worker.h"

#include <QThread>

namespace kl::scheduler {

SmtpWorker::SmtpWorker(std::chrono::milliseconds limit) : m_limit(limit) {}

SmtpWorker::~SmtpWorker() {
    // Each exchange's ending callback reads this at its waits. The current mail and any queued
    // ones give up, so wait() returns.
    m_ending = true;
    if (m_thread)
        m_thread->wait();
}

void SmtpWorker::hand(const SmtpMessage& mail, Settled settled) {
    take({mail, std::move(settled), {}});
}

void SmtpWorker::handInFlight(const SmtpMessage& mail, std::shared_ptr<SmtpTextInFlight> inFlight,
                              Settled settled) {
    take({mail, std::move(settled), std::move(inFlight)});
}

void SmtpWorker::take(Turn turn) {
    // This is counted before queueing, so busy() is true from hand() until settled has run.
    ++m_unsettled;
    bool start = false;
    {
        const std::lock_guard lock(m_mutex);
        m_turns.push_back(std::move(turn));
        // Only the call that finds nobody serving starts a thread.
        start = !m_serving;
        m_serving = true;
    }
    if (!start)
        return;
    // A thread of Qt's, not a bare one: the client's waits (a name's look-up) use its timers.
    // The one before found no turn left and is ending, if it has not ended yet.
    if (m_thread)
        m_thread->wait();
    m_thread.reset(QThread::create([this] { serve(); }));
    m_thread->start();
}

void SmtpWorker::serve() {
    SmtpClient client(m_limit);
    for (;;) {
        Turn turn;
        {
            const std::lock_guard lock(m_mutex);
            if (m_turns.empty()) {
                // This is cleared under the same lock as the empty check, so a turn pushed
                // concurrently is either popped here or starts a new thread.
                m_serving = false;
                return;
            }
            turn = std::move(m_turns.front());
            m_turns.pop_front();
        }
        const auto ending = [this] {
            return m_ending.load();
        };
        SmtpOutcome outcome = turn.inFlight ? client.finishText(std::move(*turn.inFlight), ending)
                                            : client.send(turn.mail, ending);
        // The exchange is released here on the worker thread, before the turn moves into the
        // posted lambda.
        turn.inFlight.reset();
        // The call is queued to the thread m_handingThread lives on.
        QMetaObject::invokeMethod(
            &m_handingThread,
            [this, turn = std::move(turn), outcome] {
                --m_unsettled;
                turn.settled(turn.mail, outcome);
            },
            Qt::QueuedConnection);
    }
}

} // namespace kl::scheduler
