/*
 * Helpers over the clock table: one strips the run-only fields from a record, and the others check
 * an index and look it up, giving nullptr rather than reading past the vector.
 */
#include "model/clock_record.h"

namespace kl::model {

ClockRecord withoutRunState(ClockRecord clock) {
    // Each run-only field is reset to the value a default-built record holds, so the defaults are
    // written only in the struct.
    const ClockRecord blank;
    clock.Selected = blank.Selected;
    clock.LastAnswerUtc = blank.LastAnswerUtc;
    clock.LastAskedUtc = blank.LastAskedUtc;
    clock.LastRefusalUtc = blank.LastRefusalUtc;
    clock.LastRefusal = blank.LastRefusal;
    clock.StatusText = blank.StatusText;
    clock.FirmwareVersion = blank.FirmwareVersion;
    return clock;
}

bool isClockIndex(const std::vector<ClockRecord>& clocks, qint64 clockIndex) {
    // Negative and too-large indices both fail, and on an empty vector every index does.
    return clockIndex >= 0 && clockIndex < qint64(clocks.size());
}

const ClockRecord* findClock(const std::vector<ClockRecord>& clocks, qint64 clockIndex) {
    return isClockIndex(clocks, clockIndex) ? &clocks[size_t(clockIndex)] : nullptr;
}

ClockRecord* findClock(std::vector<ClockRecord>& clocks, qint64 clockIndex) {
    return isClockIndex(clocks, clockIndex) ? &clocks[size_t(clockIndex)] : nullptr;
}

} // namespace kl::model
