#pragma once

#include <QDateTime>

namespace kl::legacy::link {

// Bounds of one clock's clocking download and of its template archive, beside its deadline
// (command_run::downloadDeadline). A legacy clock holds at most some tens of thousands of
// clockings, each a block of its own at worst and some tens of characters long: the block and
// character limits lie far above any real memory. Only a clock that never ends its transfer
// reaches one of them.
constexpr qint32 MaxDownloadBlocks = 100'000;
constexpr qint64 MaxDownloadCharacters = 16 * 1024 * 1024;
// A clocking line is a dozen short fields, some tens of characters: text without a line end
// past this length is no clocking, whatever follows it.
constexpr qsizetype MaxClockingLineCharacters = 1'024;
// A clocking download hands its lines over in batches of this many: few enough that a batch
// takes about a megabyte, many enough that a download of a hundred thousand clockings makes
// a few dozen saves, each with its one sync.
constexpr qsizetype DownloadBatchLines = 4'096;

} // namespace kl::legacy::link
