// How a unit's files reach the disk: their flush, and the second try that meets a flush the
// system refused by writing the bytes again (see AppendTransaction).
#include "platform/append_transaction.h"

#include <algorithm>

#include <unistd.h>

#include "platform/append_journal.h"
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
    // reach the disk, so a flush alone proves nothing: the unit's bytes are written again
    // first, and those of earlier units only the journal's replay can write again.
    if (file.pagesLost && (file.carried || !writeAppendsTo(index, Stage::Written, failure))) {
        if (failure.isEmpty())
            failure = m_lostPages;
        return false;
    }
    if (::fdatasync(file.fd) == 0) {
        file.flushed = true;
        file.pagesLost = false;
        return true;
    }
    failure = systemFailure(QStringLiteral("flush"), file.path);
    m_failedFile = file.path;
    m_lostPages = failure;
    file.pagesLost = true;
    return false;
}

bool AppendTransaction::putFilesOnDisk(QString& failure) {
    if (flushFiles(failure))
        return true;
    const bool earlierUnitsLost = std::any_of(m_files.begin(), m_files.end(), [](const File& file) {
        return file.fd >= 0 && file.pagesLost && file.carried;
    });
    failure.clear();
    if (!earlierUnitsLost || !m_settlers.isEmpty())
        return flushFiles(failure);
    // Earlier units' bytes are in the journal alone: its replay writes every committed append
    // again at its noted place and flushes it, then removes the journal.
    AppendJournal mend = m_journalSpec;
    mend.completed = nullptr;
    JournalReplay replay;
    runWhileEventsTurn([&] { replay = rollBackInterruptedAppends(mend); });
    failure = replay.unsettled.isEmpty() ? replay.notice : replay.unsettled;
    if (!failure.isEmpty())
        return false;
    for (File& file : m_files) {
        file.flushed = true;
        file.pagesLost = false;
    }
    m_journalSize = 0;
    return true;
}

} // namespace kl::platform
