#pragma once

#include <sys/types.h>

#include <vector>

#include <QString>

#include "platform/journal/append_journal.h"

// The append journals that units of this program hold now, and the files that units ended with
// AppendTransaction::finishLeavingFlush() left to flush, by journal. Only AppendTransaction
// uses it; a unit on one thread and one on another may ask at the same time.
namespace kl::platform::journal {

struct HeldFile {
    QString path;
    int fd = -1;
    FileIdentity identity;
    // Where the journal holds what the units appended to it since its last flush, in the order
    // they appended it: a flush the system refuses is met by writing it again from there. Only
    // their places are held, so a download's run of saves keeps no second copy of its bytes.
    std::vector<JournalledBytes> unflushed;
};
struct LeftToFlush {
    qint64 journalSize = 0;
    std::vector<HeldFile> files;
};

// False when another unit holds `journalPath` already.
bool holdJournal(const QString& journalPath);
void releaseJournal(const QString& journalPath);
void leaveToFlush(const QString& journalPath, LeftToFlush left);
// What earlier units left to flush on `journalPath`; false when they left nothing.
bool takeLeftToFlush(const QString& journalPath, LeftToFlush& left);

} // namespace kl::platform::journal
