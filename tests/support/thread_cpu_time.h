#pragma once

#include <time.h>

#include <chrono>

namespace kl::test {

// The processor time the calling thread has used so far. A test that bounds how much work a
// step does measures this rather than the wall clock, which other work on the machine stretches.
inline std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace kl::test
