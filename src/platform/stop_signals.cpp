#include "platform/stop_signals.h"

#include <array>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <time.h>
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
// When the first signal came, on the monotonic clock; 0 while it is being noted.
std::atomic<long long> firstSignalAt = 0;
// Signals of the first one's kind that come this soon after it are the same request to stop:
// `timeout` sends its signal to the program and then to the program's process group, and a
// shell or a service manager may send to the group as well, each a system call after the other.
// Between them lies no more than the sender's being put off by a loaded machine, a few time
// slices; a person who reads that the signal was taken and sends another takes longer.
std::atomic<long long> sameRequestSpanNs = 0;
std::atomic<int> wakeDescriptor = -1;
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<long long>::is_always_lock_free);

// clock_gettime is among the calls a signal handler may make.
long long monotonicNs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec * 1'000'000'000LL) + now.tv_nsec;
}

// A later signal is the first's request again when it is of the same kind and came within the
// span; one that came while the first was still being noted, on another thread, is too.
bool sameRequest(int first, int number) {
    const long long at = firstSignalAt.load();
    return first == number && (at == 0 || monotonicNs() - at <= sameRequestSpanNs.load());
}

void onStopSignal(int number) {
    int first = 0;
    if (!firstSignal.compare_exchange_strong(first, number)) {
        if (sameRequest(first, number))
            return;
        // Another request: what the signal does by itself, at once.
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        ::sigaction(number, &byDefault, nullptr);
        ::raise(number);
        return;
    }
    const int savedErrno = errno;
    firstSignalAt = monotonicNs();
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
    for (const CaughtSignal& signal : CaughtSignals) {
        struct sigaction former {};
        if (::sigaction(signal.number, nullptr, &former) == 0 && former.sa_handler != SIG_IGN)
            ::sigaction(signal.number, &action, nullptr);
    }
}

// The pipe the handler writes to, made once and open as long as the process, as the handler
// is: a descriptor closed under a handler running on another thread could be another file's by
// the time it writes.
struct WakePipe {
    int readEnd = -1;
    int writeEnd = -1;
};

const WakePipe& wakePipe() {
    static const WakePipe made = [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return WakePipe{};
        return WakePipe{ends[0], ends[1]};
    }();
    return made;
}

void maskStopSignals(int how) {
    const sigset_t set = stopSignalSet();
    ::sigprocmask(how, &set, nullptr);
}

} // namespace

StopSignals::StopSignals(std::chrono::nanoseconds sameRequestSpan) {
    sameRequestSpanNs = sameRequestSpan.count();
    const WakePipe& pipe = wakePipe();
    if (pipe.readEnd < 0)
        return; // the signals keep what they do by themselves
    m_wakeRead = pipe.readEnd;
    firstSignal = 0;
    firstSignalAt = 0;
    wakeDescriptor = pipe.writeEnd;
    catchStopSignals();
    maskStopSignals(SIG_UNBLOCK);
}

// The handler stays: the program ends after the object, and a signal of the same stop that
// comes meanwhile (`timeout`'s second, to the process group) must not end it by the signal's
// action, which would put the signal's exit status over the run's own. A first signal that comes
// then has no run left to stop.
StopSignals::~StopSignals() = default;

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
    firstSignalAt = 0;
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
