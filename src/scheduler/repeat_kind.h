#pragma once

namespace kl::scheduler {

// The three repeat schedules; their sequences share one frame and differ in a few steps.
enum class RepeatKind { Continuous, Periodic, Daily };

} // namespace kl::scheduler
