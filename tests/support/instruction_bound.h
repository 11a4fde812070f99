#pragma once

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

namespace kl::test {

// Puts `instructions` (-1: not counted) in `state`'s `counter` and prints them after `what`,
// in `unit`, beside `bound`; the benchmark fails, saying so, when they were not counted or pass
// the bound.
inline void reportInstructions(benchmark::State& state, const char* counter,
                               const std::string& what, const char* unit, double instructions,
                               double bound) {
    state.counters[counter] = instructions;
    std::printf("%s: %.0f %s (bound %.0f)\n", what.c_str(), instructions, unit, bound);
    if (instructions < 0)
        state.SkipWithError("valgrind could not count the download's instructions");
    else if (instructions > bound)
        state.SkipWithError(
            ("the download paid more " + std::string(unit) + " than its bound").c_str());
}

} // namespace kl::test
