#include "platform/clock.h"

#include <optional>

namespace kl::platform {

namespace {
std::optional<QDateTime>& pinnedTime() {
    static std::optional<QDateTime> pinned;
    return pinned;
}

// The pinned time in UTC, kept beside it: converting a local time to UTC consults the zone,
// and code that tests run reads nowUtc() at every block of a download.
QDateTime& pinnedUtc() {
    static QDateTime utc;
    return utc;
}
} // namespace

QDateTime Clock::now() {
    const auto& pinned = pinnedTime();
    return pinned ? *pinned : QDateTime::currentDateTime();
}

Clock::Reading Clock::localReading() {
    if (const auto& pinned = pinnedTime())
        return {pinned->date(), pinned->time()};
    thread_local qint64 offsetSecond = -1;
    thread_local qint64 offsetMSecs = 0;
    const qint64 utcMSecs = QDateTime::currentMSecsSinceEpoch();
    if (utcMSecs / 1000 != offsetSecond) {
        offsetSecond = utcMSecs / 1000;
        offsetMSecs =
            QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::LocalTime).offsetFromUtc() * qint64(1000);
    }
    const QDateTime wallClock = QDateTime::fromMSecsSinceEpoch(utcMSecs + offsetMSecs, Qt::UTC);
    return {wallClock.date(), wallClock.time()};
}

QDateTime Clock::nowUtc() {
    const auto& pinned = pinnedTime();
    return pinned ? pinnedUtc() : QDateTime::currentDateTimeUtc();
}

void Clock::pin(const QDateTime& at) {
    pinnedTime() = at;
    pinnedUtc() = at.toUTC();
}

void Clock::advance(std::chrono::milliseconds by) {
    auto& pinned = pinnedTime();
    if (pinned)
        pin(pinned->addMSecs(by.count()));
}

void Clock::unpin() {
    pinnedTime().reset();
}

bool Clock::isPinned() {
    return pinnedTime().has_value();
}

} // namespace kl::platform
