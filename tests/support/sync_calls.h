#pragma once

#include <functional>

#include <QString>

namespace kl::test {

// The fsync, fdatasync and syncfs calls of this process while `run` runs, as strace counts
// them; -1 when strace could not watch (not installed, or the process is traced already).
int syncCallsDuring(const std::function<void()>& run);

// The calls an `strace -c` summary file counts in all; -1 when the file cannot be read.
int callsInStraceSummary(const QString& path);

// The syncs a download makes for each block it saves and the syncs it makes whatever its
// length (creating the files, replacing the pending record, the files' flush at the end).
struct SyncsOfDownloads {
    double perBlock = 0;
    double perDownload = 0;
    // Syncs of the download of `blocks` blocks, the shorter one.
    int ofShortDownload = 0;
};

// Runs what `download` needs for a download of `blocks` blocks, then the download itself
// inside its `watch` (which counts its syncs), and says why it failed (empty when it did not).
using WatchedDownload = std::function<QString(
    int blocks, const std::function<void(const std::function<void()>&)>& watch)>;

// The syncs of two downloads, of `blocks` and of twice as many blocks of the same size: the
// difference gives the syncs a block costs. Empty `failure` when both downloads went through.
SyncsOfDownloads syncsOfDownloads(int blocks, const WatchedDownload& download, QString& failure);

} // namespace kl::test
