#include "platform/clock.h"

#include <optional>

namespace kl::platform {

namespace {
std::optional<QDateTime>& pinnedTime() {
    static std::optional<QDateTime> pinned;
    return pinned;
}
} // namespace

QDateTime Clock::now() {
    const auto& pinned = pinnedTime();
    return pinned ? *pinned : QDateTime::currentDateTime();
}

QDateTime Clock::nowUtc() {
    const auto& pinned = pinnedTime();
    return pinned ? pinned->toUTC() : QDateTime::currentDateTimeUtc();
}

void Clock::pin(const QDateTime& at) {
    pinnedTime() = at;
}

void Clock::advance(std::chrono::milliseconds by) {
    auto& pinned = pinnedTime();
    if (pinned)
        *pinned = pinned->addMSecs(by.count());
}

void Clock::unpin() {
    pinnedTime().reset();
}

bool Clock::isPinned() {
    return pinnedTime().has_value();
}

} // namespace kl::platform
