#include "platform/append_transaction.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/event_pump.h"
#include "platform/own_file.h"

namespace kl::platform {

namespace {

// One journal line per file: "<created 0/1> <size> <device> <inode> <path>", the path
// percent-encoded so any file name fits on one line. A file about to be created is noted
// with device and inode 0 until it exists.
QByteArray journalLine(bool created, const struct stat& state, const QString& path) {
    return QByteArray::number(created ? 1 : 0) + ' ' + QByteArray::number(qint64(state.st_size)) +
           ' ' + QByteArray::number(quint64(state.st_dev)) + ' ' +
           QByteArray::number(quint64(state.st_ino)) + ' ' +
           QFile::encodeName(path).toPercentEncoding() + '\n';
}

// The line of the file that settles the unit: "S <device> <inode> <path>".
QByteArray settleLine(const struct stat& state, const QString& path) {
    return "S " + QByteArray::number(quint64(state.st_dev)) + ' ' +
           QByteArray::number(quint64(state.st_ino)) + ' ' +
           QFile::encodeName(path).toPercentEncoding() + '\n';
}

QString systemFailure(const QString& what, const QString& path) {
    return QStringLiteral("Cannot %1 %2: %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// A file as a journal noted it.
struct Noted {
    QString path;
    bool created = false;
    off_t size = 0;
    dev_t device = 0;
    ino_t inode = 0;

    bool isFileIn(const struct stat& state) const {
        return state.st_dev == device && state.st_ino == inode;
    }
};

struct JournalContent {
    std::vector<Noted> files;
    std::vector<Noted> settlers;
};

JournalContent parseJournal(const QList<QByteArray>& lines) {
    JournalContent content;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 5) {
            const Noted noted{QFile::decodeName(QByteArray::fromPercentEncoding(fields[4])),
                              fields[0] == "1", off_t(fields[1].toLongLong()),
                              dev_t(fields[2].toULongLong()), ino_t(fields[3].toULongLong())};
            // A file noted before it was created is noted again once opened, with what it
            // is: that second note holds.
            std::erase_if(content.files, [&](const Noted& earlier) {
                return earlier.inode == 0 && earlier.path == noted.path;
            });
            content.files.push_back(noted);
        } else if (fields.size() == 4 && fields[0] == "S")
            content.settlers.push_back(
                {QFile::decodeName(QByteArray::fromPercentEncoding(fields[3])), false, 0,
                 dev_t(fields[1].toULongLong()), ino_t(fields[2].toULongLong())});
    }
    return content;
}

// The unit took effect: a file that settles it is gone or another one.
bool settled(const JournalContent& content) {
    for (const Noted& settler : content.settlers) {
        struct stat state {};
        if (::lstat(QFile::encodeName(settler.path).constData(), &state) != 0 ||
            !settler.isFileIn(state))
            return true;
    }
    return false;
}

// Cuts the noted file back to its noted size when it is still that file and longer.
void cutBack(const Noted& noted) {
    const int fd = ::open(QFile::encodeName(noted.path).constData(),
                          O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat state {};
    if (::fstat(fd, &state) == 0 && noted.isFileIn(state) && S_ISREG(state.st_mode) &&
        state.st_size > noted.size && ::ftruncate(fd, noted.size) == 0)
        ::fdatasync(fd);
    ::close(fd);
}

void removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        syncFolder(QFileInfo(path).absolutePath());
}

// Why the noted file is not undone; empty when it is (or when it is gone, with nothing to
// undo).
QString undoAppends(const AppendJournal& journal, const Noted& noted) {
    if (!journal.writesTo(noted.path))
        return QStringLiteral("is not a file its writer uses");
    struct stat state {};
    if (::lstat(QFile::encodeName(noted.path).constData(), &state) != 0)
        return {};
    if (noted.created && noted.inode == 0) {
        // Noted before it was created: only an empty file of this program's user can be it.
        if (!notOwnFileReason(noted.path, state).isEmpty() || state.st_size != 0)
            return QStringLiteral("is not the file the save was creating");
        removeFile(noted.path);
        return {};
    }
    if (!noted.isFileIn(state))
        return QStringLiteral("is no longer the file the journal noted");
    if (noted.created)
        removeFile(noted.path);
    else
        cutBack(noted);
    return {};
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

// Adds `lines` to the journal at `path`, which holds `kept` bytes of the unit already (none:
// the journal is created), and puts them on the disk: one flush of the journal, where a
// replacement through a temporary file took two and a rename. A line that did not reach the disk
// whole is taken off again (with a new journal, the journal goes), so the next line cannot be glued
// to a cut one; a crash part-way leaves at most a cut last line, which a replay passes over,
// since nothing the line names had changed yet.
bool appendToJournal(const QString& path, qsizetype kept, const QByteArray& lines,
                     QString& failure) {
    const QByteArray encoded = QFile::encodeName(path);
    constexpr int Flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
    // A new journal is a new file of this program's, whatever a replay left at its place.
    if (kept == 0)
        ::unlink(encoded.constData());
    const int fd = kept == 0 ? ::open(encoded.constData(), Flags | O_CREAT | O_EXCL, 0600)
                             : ::open(encoded.constData(), Flags | O_APPEND);
    if (fd < 0) {
        failure = systemFailure(QStringLiteral("open"), path);
        return false;
    }
    bool written = writeAll(fd, lines) && ::fdatasync(fd) == 0;
    if (!written)
        failure = systemFailure(QStringLiteral("write"), path);
    else if (kept == 0 && !syncFolder(QFileInfo(path).absolutePath())) {
        failure = systemFailure(QStringLiteral("flush the folder of"), path);
        written = false;
    }
    if (!written && kept > 0 && ::ftruncate(fd, kept) == 0)
        ::fdatasync(fd);
    ::close(fd);
    if (!written && kept == 0)
        ::unlink(encoded.constData());
    return written;
}

} // namespace

AppendTransaction::AppendTransaction(AppendJournal journal)
    : m_journalSpec(std::move(journal)), m_journalHeldElsewhere(!holdJournal(m_journalSpec.path)) {
    if (!m_journalHeldElsewhere)
        rollBackInterruptedAppends(m_journalSpec);
}

AppendTransaction::~AppendTransaction() {
    if (m_finished)
        return;
    rollBack();
    finish();
}

bool AppendTransaction::addToJournal(const QByteArray& lines, QString& failure) {
    bool journalled = false;
    runWhileEventsTurn([&] {
        journalled = appendToJournal(m_journalSpec.path, m_journal.size(), lines, failure);
    });
    if (journalled)
        m_journal += lines;
    return journalled;
}

bool AppendTransaction::settleWith(const QString& path, QString& failure) {
    if (m_journalHeldElsewhere) {
        failure = QStringLiteral("Cannot settle with %1: another save is under way (%2)")
                      .arg(path, m_journalSpec.path);
        return false;
    }
    struct stat state {};
    if (::lstat(QFile::encodeName(path).constData(), &state) != 0) {
        failure = systemFailure(QStringLiteral("read the state of"), path);
        return false;
    }
    return addToJournal(settleLine(state, path), failure);
}

bool AppendTransaction::holds(const QString& path) const {
    return std::any_of(m_files.begin(), m_files.end(),
                       [&](const File& file) { return file.path == path && file.fd >= 0; });
}

bool AppendTransaction::openFile(const QString& path, std::size_t& index, QString& failure) {
    for (index = 0; index < m_files.size(); ++index) {
        if (m_files[index].path == path && m_files[index].fd >= 0)
            return true;
    }
    // The journal names the file before it changes, so a crash from here on is undone; a
    // file about to be created is named before it exists, then with what it is.
    struct stat state {};
    const bool missing = ::lstat(QFile::encodeName(path).constData(), &state) != 0;
    if (missing && !addToJournal(journalLine(true, {}, path), failure))
        return false;
    bool created = false;
    const int fd = openOwnFileToAppend(path, 0666, created, failure);
    if (fd < 0)
        return false;
    // The unit holds the file's lock until it ends (the descriptor's close releases it): a
    // reader that takes the file away (the database worker's rename of its queue) finds it in
    // use meanwhile, and so does a program that checks before it reads.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        failure = QStringLiteral("Cannot write %1: the file is in use").arg(path);
    else if (::fstat(fd, &state) != 0)
        failure = systemFailure(QStringLiteral("read the state of"), path);
    else if (addToJournal(journalLine(created, state, path), failure)) {
        m_files.push_back({path, fd, created, true});
        index = m_files.size() - 1;
        return true;
    }
    ::close(fd);
    if (created)
        removeFile(path);
    return false;
}

bool AppendTransaction::append(const QString& path, QByteArrayView bytes, QString& failure) {
    if (m_journalHeldElsewhere) {
        failure = QStringLiteral("Cannot write %1: another save is under way (%2)")
                      .arg(path, m_journalSpec.path);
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
    removeJournal(m_journalSpec.path);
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
        removeJournal(m_journalSpec.path);
    if (!m_journalHeldElsewhere)
        releaseJournal(m_journalSpec.path);
    m_finished = true;
}

namespace {

// Reads the journal at `path` into `bytes` when it is one to replay: only a journal this
// program wrote can say what to cut back, and it writes them as plain files of its user with
// mode 0600. False when there is none or it cannot be read, and with `untrusted` saying why
// when it is someone else's.
bool readOwnJournal(const QString& path, QByteArray& bytes, QString& untrusted) {
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat state {};
    if (fd < 0) {
        if (errno == ELOOP && ::lstat(encoded.constData(), &state) == 0)
            untrusted = notOwnFileReason(path, state);
        return false;
    }
    if (::fstat(fd, &state) == 0) {
        untrusted = notOwnFileReason(path, state);
        if (untrusted.isEmpty() && (state.st_mode & 07777) != 0600)
            untrusted = QStringLiteral("Refused %1: its mode is %2, not the 0600 this program "
                                       "writes")
                            .arg(path)
                            .arg(uint(state.st_mode & 07777), 4, 8, QLatin1Char('0'));
    }
    bool read = false;
    QFile file;
    if (untrusted.isEmpty() && file.open(fd, QIODevice::ReadOnly, QFile::DontCloseHandle)) {
        bytes = file.readAll();
        read = true;
    }
    file.close();
    ::close(fd);
    return read;
}

} // namespace

void rollBackInterruptedAppends(const AppendJournal& journal) {
    QByteArray bytes;
    QString untrusted;
    if (!readOwnJournal(journal.path, bytes, untrusted)) {
        if (!untrusted.isEmpty() && journal.leftAlone)
            journal.leftAlone(untrusted + QStringLiteral(": the journal was not replayed and was "
                                                         "left in place"));
        return;
    }
    QList<QByteArray> lines = bytes.split('\n');
    // The last line is whole only when a line end follows it (split leaves an empty piece).
    lines.removeLast();
    const JournalContent content = parseJournal(lines);
    if (!settled(content)) {
        for (auto noted = content.files.crbegin(); noted != content.files.crend(); ++noted) {
            const QString why = undoAppends(journal, *noted);
            if (!why.isEmpty() && journal.leftAlone)
                journal.leftAlone(QStringLiteral("The journal %1 of an interrupted save names "
                                                 "%2, which %3: the file was left alone")
                                      .arg(journal.path, noted->path, why));
        }
    }
    removeJournal(journal.path);
}

std::function<bool(const QString& file)> filesInFolders(const QStringList& folders) {
    QStringList cleaned;
    for (const QString& folder : folders) {
        if (!folder.isEmpty())
            cleaned << QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    }
    return [cleaned](const QString& file) {
        return cleaned.contains(QDir::cleanPath(QFileInfo(file).absolutePath()));
    };
}

std::function<bool(const QString& file)> filesAt(const QStringList& paths) {
    QStringList cleaned;
    for (const QString& path : paths) {
        if (!path.isEmpty())
            cleaned << QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    return [cleaned](const QString& file) {
        return cleaned.contains(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
    };
}

} // namespace kl::platform
