#include "platform/append_transaction.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/event_pump.h"

namespace kl::platform {

namespace {

// One journal line per file: "<created 0/1> <size> <device> <inode> <path>", the path
// percent-encoded so any file name fits on one line.
QByteArray journalLine(bool created, const struct stat& state, const QString& path) {
    return QByteArray::number(created ? 1 : 0) + ' ' + QByteArray::number(qint64(state.st_size)) +
           ' ' + QByteArray::number(quint64(state.st_dev)) + ' ' +
           QByteArray::number(quint64(state.st_ino)) + ' ' +
           QFile::encodeName(path).toPercentEncoding() + '\n';
}

QString systemFailure(const QString& what, const QString& path) {
    return QStringLiteral("Cannot %1 %2: %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Cuts the file at `path` back to `size` when it is still the file with `device` and `inode`
// and longer than that.
void cutBack(const QByteArray& path, off_t size, dev_t device, ino_t inode) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat state {};
    if (::fstat(fd, &state) == 0 && state.st_dev == device && state.st_ino == inode &&
        state.st_size > size && ::ftruncate(fd, size) == 0)
        ::fdatasync(fd);
    ::close(fd);
}

// Writes `bytes` at the end of `fd`. Handing a large block to the system can take longer than
// the window may wait (the page cache fills), so that is done while events keep running.
bool appendBytes(int fd, QByteArrayView bytes) {
    constexpr qsizetype WrittenInPlace = 64 * 1024;
    if (bytes.size() <= WrittenInPlace)
        return writeAll(fd, bytes);
    bool written = false;
    runWhileEventsTurn([&] { written = writeAll(fd, bytes); });
    return written;
}

// The journals that units of this program hold now.
std::mutex journalsHeldLock;
std::set<QString> journalsHeld;

// False when another unit holds `journalPath` already.
bool holdJournal(const QString& journalPath) {
    const std::lock_guard lock(journalsHeldLock);
    return journalsHeld.insert(journalPath).second;
}

void releaseJournal(const QString& journalPath) {
    const std::lock_guard lock(journalsHeldLock);
    journalsHeld.erase(journalPath);
}

void removeJournal(const QString& journalPath) {
    if (::unlink(QFile::encodeName(journalPath).constData()) == 0)
        syncFolder(QFileInfo(journalPath).absolutePath());
}

} // namespace

AppendTransaction::AppendTransaction(QString journalPath)
    : m_journalPath(std::move(journalPath)), m_journalHeldElsewhere(!holdJournal(m_journalPath)) {
    if (!m_journalHeldElsewhere)
        rollBackInterruptedAppends(m_journalPath);
}

AppendTransaction::~AppendTransaction() {
    if (m_finished)
        return;
    rollBack();
    finish();
}

bool AppendTransaction::openFile(const QString& path, std::size_t& index, QString& failure) {
    for (index = 0; index < m_files.size(); ++index) {
        if (m_files[index].path == path && m_files[index].fd >= 0)
            return true;
    }
    const QByteArray encoded = QFile::encodeName(path);
    struct stat state {};
    const bool created = ::stat(encoded.constData(), &state) != 0;
    if (created)
        state = {};
    // The journal names the file before it changes, so a crash from here on is undone.
    const QByteArray journal = m_journal + journalLine(created, state, path);
    bool journalled = false;
    runWhileEventsTurn(
        [&] { journalled = replaceFileAtomically(m_journalPath, journal, 0600, failure); });
    if (!journalled)
        return false;
    m_journal = journal;
    const int fd = ::open(encoded.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        failure = systemFailure(QStringLiteral("open"), path);
        return false;
    }
    m_files.push_back({path, fd, created, true});
    index = m_files.size() - 1;
    return true;
}

bool AppendTransaction::append(const QString& path, QByteArrayView bytes, QString& failure) {
    if (m_journalHeldElsewhere) {
        failure = QStringLiteral("Cannot write %1: another save is under way (%2)")
                      .arg(path, m_journalPath);
        return false;
    }
    std::size_t index = 0;
    if (!openFile(path, index, failure))
        return false;
    File& file = m_files[index];
    struct stat state {};
    if (::fstat(file.fd, &state) != 0) {
        failure = systemFailure(QStringLiteral("read the size of"), path);
        return false;
    }
    m_appends.push_back({index, state.st_size});
    file.synced = false;
    if (!appendBytes(file.fd, bytes)) {
        failure = systemFailure(QStringLiteral("write"), path);
        return false;
    }
    return true;
}

void AppendTransaction::rollBack(std::size_t mark) {
    while (m_appends.size() > mark) {
        const Append append = m_appends.back();
        m_appends.pop_back();
        File& file = m_files[append.file];
        if (::ftruncate(file.fd, append.sizeBefore) == 0)
            ::fdatasync(file.fd);
        const bool stillAppended =
            std::any_of(m_appends.begin(), m_appends.end(),
                        [&](const Append& a) { return a.file == append.file; });
        if (file.created && !stillAppended) {
            ::close(file.fd);
            file.fd = -1;
            ::unlink(QFile::encodeName(file.path).constData());
            syncFolder(QFileInfo(file.path).absolutePath());
        }
    }
}

bool AppendTransaction::sync(QString& failure) {
    bool synced = false;
    runWhileEventsTurn([&] { synced = syncFiles(failure); });
    return synced;
}

bool AppendTransaction::syncFiles(QString& failure) {
    for (File& file : m_files) {
        if (file.fd < 0 || file.synced)
            continue;
        if (::fdatasync(file.fd) != 0) {
            failure = systemFailure(QStringLiteral("flush"), file.path);
            return false;
        }
        if (file.created && !syncFolder(QFileInfo(file.path).absolutePath())) {
            failure = systemFailure(QStringLiteral("flush the folder of"), file.path);
            return false;
        }
        file.synced = true;
    }
    return true;
}

void AppendTransaction::keepOnCrash() {
    if (m_journal.isEmpty())
        return;
    removeJournal(m_journalPath);
    m_journal.clear();
}

void AppendTransaction::finish() {
    if (m_finished)
        return;
    for (File& file : m_files) {
        if (file.fd >= 0)
            ::close(file.fd);
        file.fd = -1;
    }
    // The journal's removal must be durable before anyone acts on the save: a journal that
    // came back after a power cut would undo clockings the device has already forgotten.
    if (!m_journal.isEmpty())
        removeJournal(m_journalPath);
    if (!m_journalHeldElsewhere)
        releaseJournal(m_journalPath);
    m_finished = true;
}

void rollBackInterruptedAppends(const QString& journalPath) {
    QFile journal(journalPath);
    if (!journal.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = journal.readAll().split('\n');
    journal.close();
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QList<QByteArray> fields = line->split(' ');
        if (fields.size() != 5)
            continue;
        const QByteArray path = QByteArray::fromPercentEncoding(fields[4]);
        if (fields[0] == "1") {
            if (::unlink(path.constData()) == 0)
                syncFolder(QFileInfo(QFile::decodeName(path)).absolutePath());
        } else {
            cutBack(path, off_t(fields[1].toLongLong()), dev_t(fields[2].toULongLong()),
                    ino_t(fields[3].toULongLong()));
        }
    }
    removeJournal(journalPath);
}

} // namespace kl::platform
