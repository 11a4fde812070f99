#pragma once

#include <functional>

namespace kl::test {

// The fsync, fdatasync and syncfs calls of this process while `run` runs, as strace counts
// them; -1 when strace could not watch (not installed, or the process is traced already).
int syncCallsDuring(const std::function<void()>& run);

// The syncs a download makes for each block it saves and the syncs it makes whatever its
// length (creating the files, replacing the pending record, the files' flush at the end), from
// the counts of two downloads, of `blocks` and of twice as many blocks of the same size.
struct SyncsOfDownloads {
    double perBlock = 0;
    double perDownload = 0;
};
SyncsOfDownloads syncsOfDownloads(int blocks, int syncsOfShort, int syncsOfLong);

} // namespace kl::test
