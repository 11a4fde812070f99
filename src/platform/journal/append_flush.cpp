// How a unit's files reach the disk: their flush, and the second try that meets a flush the
// system refused by writing the bytes again, read back from the journal that holds them on the
// disk (see AppendTransaction).
#include "platform/journal/append_transaction.h"

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/event_pump.h"
#include "platform/journal/append_journal.h"

namespace kl::platform::journal {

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
    if (!file.flushRefusal.isEmpty() && !writeFileAgain(index, failure)) {
        file.flushRefusal = failure;
        return false;
    }
    if (::fdatasync(file.fd) == 0) {
        file.flushed = true;
        file.flushRefusal.clear();
        // What earlier units left is on the disk now: no refused flush will need it again.
        file.carried.clear();
        return true;
    }
    failure = file.flushRefusal = systemFailure(QStringLiteral("flush"), file.path);
    m_failedFile = file.path;
    return false;
}

bool AppendTransaction::writeFileAgain(std::size_t index, QString& failure) {
    std::vector<JournalledBytes> pieces = m_files[index].carried;
    for (const Append& append : m_appends) {
        // Appends a flush put on the disk before the journal went need writing no more.
        if (append.file == index && append.stage == Stage::Written && append.place.recordStart >= 0)
            pieces.push_back(append.place);
    }
    if (pieces.empty())
        return true;
    const int journalFd = openToRead(m_journalSpec.path);
    if (journalFd < 0) {
        failure = systemFailure(QStringLiteral("read"), m_journalSpec.path);
        m_failedFile = m_journalSpec.path;
        return false;
    }
    const bool written =
        std::all_of(pieces.begin(), pieces.end(), [&](const JournalledBytes& piece) {
            return writeAgainFromJournal(index, piece, journalFd, failure);
        });
    ::close(journalFd);
    return written;
}

bool AppendTransaction::writeAgainFromJournal(std::size_t index, const JournalledBytes& piece,
                                              int journalFd, QString& failure) {
    File& file = m_files[index];
    struct stat state {};
    bool cut = false;
    const auto writePart = [&](QByteArrayView part, QString& why) {
        // Nothing is cut before the journal is shown to hold what goes in its place; the file,
        // opened to append, takes them at its end, which must be that place.
        if (!cut && ::fstat(file.fd, &state) == 0 && state.st_size >= piece.fileOffset &&
            (state.st_size == piece.fileOffset || ::ftruncate(file.fd, piece.fileOffset) == 0))
            cut = true;
        if (cut && writeAll(file.fd, part))
            return true;
        why = systemFailure(QStringLiteral("write"), file.path);
        return false;
    };
    if (readVouched(journalFd, m_journalSpec.path, file.path, file.identity, piece, writePart,
                    failure))
        return true;
    m_failedFile = cut ? file.path : m_journalSpec.path;
    return false;
}

bool AppendTransaction::putFilesOnDisk(QString& failure) {
    bool flushed = true;
    runWhileEventsTurn([&] {
        if (triedTwice([this](QString& why) { return flushWrittenFiles(why); }, failure))
            return;
        // A file of a droppable group refused on the second try too takes its group out of the
        // save, and the rest goes on.
        for (std::size_t index = 0; index < m_files.size(); ++index) {
            const File& file = m_files[index];
            if (file.fd >= 0 && !file.flushed && !groupOf(file.path).isEmpty())
                dropGroupAtEnd(index, file.flushRefusal);
        }
        const auto unflushed = std::find_if(m_files.begin(), m_files.end(), [](const File& file) {
            return file.fd >= 0 && !file.flushed;
        });
        flushed = unflushed == m_files.end();
        failure = flushed ? QString() : unflushed->flushRefusal;
    });
    return flushed;
}

} // namespace kl::platform::journal
