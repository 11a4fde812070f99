// How a unit's files reach the disk: their flush, and the second try that meets a flush the
// system refused by writing the bytes again, read back from the journal that holds them on the
// disk (see AppendTransaction).
#include "platform/append_transaction.h"

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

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
        // What earlier units left is on the disk now: no refused flush will need it again.
        file.carried.clear();
        return true;
    }
    failure = systemFailure(QStringLiteral("flush"), file.path);
    m_failedFile = file.path;
    file.pagesLost = true;
    return false;
}

bool AppendTransaction::writeFileAgain(std::size_t index, QString& failure) {
    std::vector<JournalledBytes> pieces = m_files[index].carried;
    for (const Append& append : m_appends) {
        // Appends a flush put on the disk before the journal went need writing no more.
        if (append.file == index && append.stage == Stage::Written && append.journalOffset >= 0)
            pieces.push_back(placeOf(append));
    }
    if (pieces.empty())
        return true;
    const int journalFd = ::open(QFile::encodeName(m_journalSpec.path).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
    // Read back a bounded part at a time: a second write costs no memory in proportion to the
    // download.
    constexpr qint64 LargestPart = 1024 * 1024;
    File& file = m_files[index];
    struct stat state {};
    if (::fstat(file.fd, &state) != 0 ||
        (state.st_size > piece.fileOffset && ::ftruncate(file.fd, piece.fileOffset) != 0)) {
        failure = systemFailure(QStringLiteral("write"), file.path);
        m_failedFile = file.path;
        return false;
    }
    QByteArray part;
    for (qint64 done = 0; done < piece.length; done += part.size()) {
        part.resize(std::min(LargestPart, piece.length - done));
        if (!readAllAt(journalFd, piece.journalOffset + done, part)) {
            failure = systemFailure(QStringLiteral("read"), m_journalSpec.path);
            m_failedFile = m_journalSpec.path;
            return false;
        }
        if (!writeAll(file.fd, part)) {
            failure = systemFailure(QStringLiteral("write"), file.path);
            m_failedFile = file.path;
            return false;
        }
    }
    return true;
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
