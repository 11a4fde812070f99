#pragma once

#include <chrono>
#include <functional>

namespace kl::platform {

// Lets pending window events, timer ticks and socket notifications run once.
void pumpEvents();

// The program's one waiting loop: sleep until an event comes, let events run, until `done`
// answers true or `timeout` has passed on the monotonic clock. Returns the last answer of `done`.
// Pinning the program clock does not stretch the wait.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);

} // namespace kl::platform
