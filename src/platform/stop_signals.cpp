#include "platform/stop_signals.h"

#include <array>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace kl::platform {

namespace {

struct CaughtSignal {
    int number;
    const char* name;
};

constexpr std::array<CaughtSignal, 3> CaughtSignals = {
    {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}};

// What the handler reads and writes: only lock-free atomics are safe there.
std::atomic<int> firstSignal = 0;
std::atomic<int> wakeDescriptor = -1;
static_assert(std::atomic<int>::is_always_lock_free);

// What each signal did before, put back when the object ends.
std::array<struct sigaction, CaughtSignals.size()> formerActions{};
std::array<bool, CaughtSignals.size()> caught{};

void onStopSignal(int number) {
    int none = 0;
    if (!firstSignal.compare_exchange_strong(none, number)) {
        // The second: what the signal does by itself, at once.
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        ::sigaction(number, &byDefault, nullptr);
        ::raise(number);
        return;
    }
    const int savedErrno = errno;
    const char wake = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeDescriptor.load(), &wake, 1);
    errno = savedErrno;
}

sigset_t stopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const CaughtSignal& signal : CaughtSignals)
        sigaddset(&set, signal.number);
    return set;
}

QString signalName(int number) {
    for (const CaughtSignal& signal : CaughtSignals) {
        if (signal.number == number)
            return QString::fromLatin1(signal.name);
    }
    return QStringLiteral("signal %1").arg(number);
}

// Each signal not ignored goes to the handler, the others blocked while it runs.
void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESTART;
    action.sa_mask = stopSignalSet();
    for (std::size_t i = 0; i < CaughtSignals.size(); ++i) {
        const int number = CaughtSignals[i].number;
        caught[i] = ::sigaction(number, nullptr, &formerActions[i]) == 0 &&
                    formerActions[i].sa_handler != SIG_IGN &&
                    ::sigaction(number, &action, nullptr) == 0;
    }
}

void maskStopSignals(int how) {
    const sigset_t set = stopSignalSet();
    ::sigprocmask(how, &set, nullptr);
}

} // namespace

StopSignals::StopSignals() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep what they do by themselves
    m_wakeRead = ends[0];
    m_wakeWrite = ends[1];
    firstSignal = 0;
    wakeDescriptor = m_wakeWrite;
    catchStopSignals();
    maskStopSignals(SIG_UNBLOCK);
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < CaughtSignals.size(); ++i) {
        if (caught[i])
            ::sigaction(CaughtSignals[i].number, &formerActions[i], nullptr);
        caught[i] = false;
    }
    wakeDescriptor = -1;
    delete m_notifier;
    if (m_wakeRead >= 0) {
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
    }
}

void StopSignals::listen() {
    if (m_wakeRead < 0 || m_notifier)
        return;
    m_notifier = new QSocketNotifier(m_wakeRead, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::takeNote);
}

void StopSignals::holdForNextProgram() {
    maskStopSignals(SIG_BLOCK);
    // Raised again while blocked, the signal stays pending through the exec; noted as first
    // once more should the exec fail and the handler meet it again.
    if (const int number = firstSignal.exchange(0); number != 0)
        ::raise(number);
}

void StopSignals::resumeAfterFailedExec() {
    maskStopSignals(SIG_UNBLOCK);
}

QString StopSignals::received() const {
    const int number = firstSignal.load();
    return number == 0 ? QString() : signalName(number);
}

void StopSignals::takeNote() {
    char drained[16];
    while (::read(m_wakeRead, drained, sizeof drained) > 0) {
    }
    const QString name = received();
    if (m_told || name.isEmpty())
        return;
    m_told = true;
    emit arrived(name);
}

} // namespace kl::platform
