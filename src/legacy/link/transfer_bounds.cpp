/*
 * Sets a download's deadline at the clock's time-out times DownloadSecondsPerTimeoutSecond after
 * start, taking a time-out under 1 as 1.
 */
#include "legacy/link/transfer_bounds.h"

#include <algorithm>

namespace kl::legacy::link {

QDateTime downloadDeadline(const QDateTime& start, qint32 timeoutSeconds) {
    return start.addSecs(std::max<qint64>(1, timeoutSeconds) * DownloadSecondsPerTimeoutSecond);
}

} // namespace kl::legacy::link
