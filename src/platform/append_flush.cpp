// How a unit's files reach the disk: their flush, and the second try that meets a flush the
// system refused by writing the bytes again (see AppendTransaction).
#include "platform/append_transaction.h"

#include <unistd.h>

#include "platform/append_journal.h"
#include "platform/atomic_file.h"
#include "platform/event_pump.h"

namespace kl::platform {

bool AppendTransaction::flushFiles(QString& failure) {
    bool flushed = true;
    runWhileEventsTurn([&] { flushed = flushWrittenFiles(failure); });
    return flushed;
}

bool AppendTransaction::flushWrittenFiles(QString& failure) {
    bool flushed = true;
    for (std::size_t index = 0; index < m_files.size(); ++index) {
        QString why;
        if (!flushFile(index, why) && flushed) {
            failure = why;
            flushed = false;
        }
    }
    return flushed;
}

bool AppendTransaction::flushFile(std::size_t index, QString& failure) {
    File& file = m_files[index];
    if (file.fd < 0 || file.flushed)
        return true;
    // After a refused flush the system may hold the file's pages as written while they never
    // reach the disk, so a flush alone proves nothing: the bytes are written again first.
    if (file.pagesLost && !writeFileAgain(index, failure))
        return false;
    if (::fdatasync(file.fd) == 0) {
        file.flushed = true;
        file.pagesLost = false;
        return true;
    }
    failure = systemFailure(QStringLiteral("flush"), file.path);
    m_failedFile = file.path;
    file.pagesLost = true;
    return false;
}

bool AppendTransaction::writeFileAgain(std::size_t index, QString& failure) {
    File& file = m_files[index];
    if (!file.carried.isEmpty() &&
        (::ftruncate(file.fd, file.carriedFrom) != 0 || !writeAll(file.fd, file.carried))) {
        failure = systemFailure(QStringLiteral("write"), file.path);
        m_failedFile = file.path;
        return false;
    }
    return writeAppendsTo(index, Stage::Written, failure);
}

bool AppendTransaction::putFilesOnDisk(QString& failure) {
    if (flushFiles(failure))
        return true;
    failure.clear();
    // The second try; a file of a droppable group refused again takes its group out of the
    // save, and the rest goes on.
    bool flushed = true;
    runWhileEventsTurn([&] {
        for (std::size_t index = 0; index < m_files.size(); ++index) {
            QString why;
            if (flushFile(index, why) ||
                (!groupOf(m_files[index].path).isEmpty() && dropGroupAtEnd(index, why)))
                continue;
            if (flushed)
                failure = why;
            flushed = false;
        }
    });
    return flushed;
}

} // namespace kl::platform
