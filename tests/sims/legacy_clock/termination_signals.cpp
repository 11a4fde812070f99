/*
 * Routes SIGTERM and SIGINT through a socket pair: the handler writes one byte to one end, and a
 * QSocketNotifier on the other end quits the application's event loop.
 */
#include "termination_signals.h"

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace kl::sims::legacy_clock {

namespace {

// Index 0 is written by the handler; index 1 is watched by the notifier and returned.
int signalSocket[2] = {-1, -1};

// Only async-signal-safe work here: one byte to wake the event loop.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[0], &byte, 1);
}

} // namespace

int quitOnTerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSocket) != 0)
        return -1;
    auto* notifier =
        new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return signalSocket[1];
}

} // namespace kl::sims::legacy_clock
