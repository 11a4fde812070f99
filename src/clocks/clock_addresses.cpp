/*
 * Compares clocks by their Site.Clock address, with each number read by value, so "007" and "7"
 * are the same. freeClockNumber gathers the clock numbers a site already uses and counts up from 1
 * past them. sharedAddress compares every pair of clocks in the table and returns an address two
 * of them hold.
 */
#include "clocks/clock_addresses.h"

#include <set>

namespace kl::clocks {

using namespace Qt::StringLiterals;

namespace {

// A site or clock number by value; a text that is no number stands for itself.
QString numberKey(const QString& text) {
    bool isNumber = false;
    const qint64 number = text.trimmed().toLongLong(&isNumber);
    // For example, " 012 " gives "12", while "A1" is not a number and stays "A1" after trimming.
    return isNumber ? QString::number(number) : text.trimmed();
}

QString addressOf(const model::ClockRecord& clock) {
    return numberKey(clock.SiteNumber) + u'.' + numberKey(clock.ClockNumber);
}

} // namespace

QString freeClockNumber(const std::vector<model::ClockRecord>& clocks, const QString& site,
                        size_t except) {
    const QString siteKey = numberKey(site);
    std::set<qint64> used;
    for (size_t index = 0; index < clocks.size(); ++index) {
        bool isNumber = false;
        const qint64 number = clocks[index].ClockNumber.trimmed().toLongLong(&isNumber);
        // A clock number that is not a whole number takes nothing from the pool. Skipping `except`
        // keeps the clock being edited from blocking its own number.
        if (index != except && isNumber && numberKey(clocks[index].SiteNumber) == siteKey)
            used.insert(number);
    }
    // Counting starts at 1, so zero or negative numbers never block one; used numbers {1, 2, 4}
    // give "3".
    qint64 number = 1;
    while (used.count(number) != 0)
        ++number;
    return QString::number(number);
}

std::optional<SharedAddress> sharedAddress(const std::vector<model::ClockRecord>& clocks,
                                           qint32 shown) {
    std::optional<SharedAddress> first;
    for (size_t one = 0; one < clocks.size(); ++one) {
        const QString address = addressOf(clocks[one]);
        for (size_t other = one + 1; other < clocks.size(); ++other) {
            if (address != addressOf(clocks[other]))
                continue;
            // A pair that holds `shown` returns at once. Other pairs only keep the first one
            // found, so a `shown` of -1 gives the first pair in scan order.
            if (qint32(one) == shown)
                return SharedAddress{address, clocks[other].ClockName};
            if (qint32(other) == shown)
                return SharedAddress{address, clocks[one].ClockName};
            if (!first)
                first = SharedAddress{address, clocks[one].ClockName};
        }
    }
    return first;
}

} // namespace kl::clocks
