#pragma once

#include <QDateTime>

namespace kl::legacy::link {

// Bounds of one clock's clocking download and of its template archive. A legacy clock holds
// at most some tens of thousands of clockings, each a block of its own at worst and some
// tens of characters long: the block and character limits lie far above any real memory, and
// a clock that used its whole reply time-out on every request would still get an hour per
// second of it. Only a clock that never ends its transfer reaches one of them.
constexpr qint32 MaxDownloadBlocks = 100'000;
constexpr qint64 MaxDownloadCharacters = 16 * 1024 * 1024;
constexpr qint64 DownloadSecondsPerTimeoutSecond = 3'600;

// The moment a download (or template archive) that starts at `start` must end, for a clock
// whose reply time-out is `timeoutSeconds` (below one second counts as one).
QDateTime downloadDeadline(const QDateTime& start, qint32 timeoutSeconds);

} // namespace kl::legacy::link
