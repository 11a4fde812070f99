#pragma once

#include <chrono>
#include <functional>

#include "platform/event_pump.h"

namespace kl::test {

// The one bound a test gives a helper program, a simulator or a peer to start, report its port,
// answer or exit. It is far longer than any of them needs on an idle machine, so that a machine
// whose every core is busy with other work still passes; a wait that succeeds ends at once.
inline constexpr std::chrono::milliseconds GenerousWait = std::chrono::seconds(60);

// The same bound for Qt's waits that take int milliseconds.
inline constexpr int GenerousWaitMs = int(GenerousWait.count());

// Lets events run until `done` holds; false when it still does not after the generous bound.
inline bool waitGenerously(const std::function<bool()>& done) {
    return platform::waitFor(done, GenerousWait);
}

} // namespace kl::test
