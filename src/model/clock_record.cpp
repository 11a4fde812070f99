#include "model/clock_record.h"

namespace kl::model {

bool isClockIndex(const std::vector<ClockRecord>& clocks, qint64 clockIndex) {
    return clockIndex >= 0 && clockIndex < qint64(clocks.size());
}

const ClockRecord* findClock(const std::vector<ClockRecord>& clocks, qint64 clockIndex) {
    return isClockIndex(clocks, clockIndex) ? &clocks[size_t(clockIndex)] : nullptr;
}

ClockRecord* findClock(std::vector<ClockRecord>& clocks, qint64 clockIndex) {
    return isClockIndex(clocks, clockIndex) ? &clocks[size_t(clockIndex)] : nullptr;
}

} // namespace kl::model
