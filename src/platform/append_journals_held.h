#pragma once

#include <sys/types.h>

#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/append_journal.h"

// The append journals that units of this program hold now, and the files that units ended with
// AppendTransaction::finishLeavingFlush() left to flush, by journal. Only AppendTransaction
// uses it; a unit on one thread and one on another may ask at the same time.
namespace kl::platform {

struct HeldFile {
    QString path;
    int fd = -1;
    FileIdentity identity;
    // What the units appended to it since its last flush, from byte `unflushedFrom` on (the
    // journal holds it too): a flush the system refuses is met by writing it again.
    off_t unflushedFrom = 0;
    QByteArray unflushed;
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

} // namespace kl::platform
