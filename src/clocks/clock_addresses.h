#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "model/clock_record.h"

namespace kl::clocks {

// The lowest clock number of `site` that no clock of `clocks` but the one at `except` uses,
// so a clock given it has a Site.Clock address of its own. Numbers compare by value ("01"
// is 1).
QString freeClockNumber(const std::vector<model::ClockRecord>& clocks, const QString& site,
                        size_t except);

// A Site.Clock address two clocks of one table hold: the address as "site.clock" and the name
// of the clock that shares it with the other.
struct SharedAddress {
    QString address;
    QString otherName;
};

// The first address two clocks of `clocks` share, preferring a pair that holds the clock at
// `shown` (then named is its partner); nothing when every address is a clock's own.
std::optional<SharedAddress> sharedAddress(const std::vector<model::ClockRecord>& clocks,
                                           qint32 shown);

} // namespace kl::clocks
