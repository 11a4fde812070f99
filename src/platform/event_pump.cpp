#include "platform/event_pump.h"

#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace kl::platform {

void pumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pumpEvents();
    }
    return true;
}

} // namespace kl::platform
