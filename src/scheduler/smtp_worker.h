#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <QObject>

#include "scheduler/smtp_client.h"

class QThread;

namespace kl::scheduler {

// Sends made mails on a thread of its own, one at a time in the order they were handed over,
// each over a connection of its own: for a mail that must go out at its time while the window's
// thread is inside other work (a run), which goes on undisturbed. The outcome of each mail is
// handed back on the thread that handed the mail over, at its next turn of events.
class SmtpWorker {
public:
    // What became of a mail, on the thread that handed it over.
    using Settled = std::function<void(const SmtpMessage& mail, const SmtpOutcome& outcome)>;

    explicit SmtpWorker(std::chrono::milliseconds limit);
    // An exchange under way ends at its next wait, undelivered and unsettled, and so does every
    // mail still waiting its turn.
    ~SmtpWorker();
    SmtpWorker(const SmtpWorker&) = delete;
    SmtpWorker& operator=(const SmtpWorker&) = delete;

    // `mail` takes its turn; `settled` runs once its outcome is known.
    void hand(const SmtpMessage& mail, Settled settled);
    // The exchange of `mail` abandoned after its text went out takes its turn, to wait on for
    // the server's reply to the text (SmtpClient::finishText).
    void handInFlight(const SmtpMessage& mail, std::shared_ptr<SmtpTextInFlight> inFlight,
                      Settled settled);
    // A mail handed over is not settled yet.
    bool busy() const { return m_unsettled > 0; }

private:
    struct Turn {
        SmtpMessage mail;
        Settled settled;
        // The exchange to finish, for a mail whose text went out already.
        std::shared_ptr<SmtpTextInFlight> inFlight;
    };

    void take(Turn turn);

    // On the worker's thread: the turns one after the other, until none is left.
    void serve();

    std::chrono::milliseconds m_limit;
    // Lives on the handing thread: the outcomes are delivered through its events.
    QObject m_handingThread;
    std::mutex m_mutex;
    std::deque<Turn> m_turns;
    bool m_serving = false;
    std::atomic<bool> m_ending{false};
    std::unique_ptr<QThread> m_thread;
    int m_unsettled = 0;
};

} // namespace kl::scheduler
