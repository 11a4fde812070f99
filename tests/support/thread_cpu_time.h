#pragma once

#include <time.h>

#include <chrono>

namespace kl::test {

// The processor time the calling thread has used so far: a benchmark's measure of a step's work,
// less stretched than the wall clock by other work on the machine, but not free of it (a test
// counts instructions instead: callgrind_counts.h).
inline std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The processor time every thread of this process has used so far: a benchmark's measure of
// what the program spends, apart from a simulator that runs as a process of its own.
inline std::chrono::nanoseconds processCpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace kl::test
