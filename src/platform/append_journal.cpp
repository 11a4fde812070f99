#include "platform/append_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/append_transaction.h"
#include "platform/atomic_file.h"
#include "platform/own_file.h"

namespace kl::platform {

namespace {

QByteArray encodedPath(const QString& path) {
    return QFile::encodeName(path).toPercentEncoding();
}

} // namespace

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

QByteArray journalLine(bool created, off_t size, dev_t device, ino_t inode, const QString& path) {
    return QByteArray::number(created ? 1 : 0) + ' ' + QByteArray::number(qint64(size)) + ' ' +
           QByteArray::number(quint64(device)) + ' ' + QByteArray::number(quint64(inode)) + ' ' +
           encodedPath(path) + '\n';
}

QByteArray settleLine(const struct stat& state, const QString& path) {
    return "S " + QByteArray::number(quint64(state.st_dev)) + ' ' +
           QByteArray::number(quint64(state.st_ino)) + ' ' + encodedPath(path) + '\n';
}

AppendRecord::AppendRecord(off_t offset, dev_t device, ino_t inode, const QString& path,
                           QByteArrayView appended)
    : header("B " + QByteArray::number(qint64(offset)) + ' ' + QByteArray::number(quint64(device)) +
             ' ' + QByteArray::number(quint64(inode)) + ' ' + encodedPath(path) + ' ' +
             QByteArray::number(appended.size()) + '\n'),
      bytes(appended) {}

QByteArray AppendRecord::text() const {
    QByteArray record;
    record.reserve(size());
    return record.append(header).append(bytes).append(End);
}

const QByteArray JournalCommitLine = "C\n";

QString systemFailure(const QString& what, const QString& path) {
    return QStringLiteral("Cannot %1 %2: %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

void removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        syncFolder(QFileInfo(path).absolutePath());
}

void removeJournal(const QString& journalPath) {
    if (::unlink(QFile::encodeName(journalPath).constData()) == 0)
        syncFolder(QFileInfo(journalPath).absolutePath());
}

void cutJournal(const QString& journalPath, qint64 size) {
    if (size == 0) {
        removeJournal(journalPath);
        return;
    }
    const int fd =
        ::open(QFile::encodeName(journalPath).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::ftruncate(fd, size) == 0)
        ::fdatasync(fd);
    ::close(fd);
}

// Adds `pieces` to the journal at `path`, which holds `kept` bytes of the unit already (none:
// the journal is created), and puts them on the disk: one flush of the journal, where a
// replacement through a temporary file took two and a rename. What did not reach the disk whole
// is taken off again (with a new journal, the journal goes), so the next record cannot be glued
// to a cut one; a crash part-way leaves at most a cut last record, which a replay passes over,
// since nothing the record names had changed yet.
bool appendToJournal(const QString& path, qsizetype kept,
                     std::initializer_list<QByteArrayView> pieces, QString& failure, bool flush) {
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
    bool written = std::all_of(pieces.begin(), pieces.end(),
                               [fd](QByteArrayView piece) { return writeAll(fd, piece); }) &&
                   (!flush || ::fdatasync(fd) == 0);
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

namespace {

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

// Bytes a journalled unit appended to a file.
struct Appended {
    Noted file;
    QByteArray bytes;
};

// The lines between two commits: a committed part is kept (completed) unless a settling file
// of its still stands; the part after the last commit is rolled back.
struct JournalPart {
    std::vector<Noted> files;
    std::vector<Noted> settlers;
    std::vector<Appended> appends;
    bool committed = false;
};

QString decodedPath(const QByteArray& field) {
    return QFile::decodeName(QByteArray::fromPercentEncoding(field));
}

// The journal's records one by one: its lines, and after the line of an append the bytes it
// names. A crash while a record was written leaves it cut at the journal's end; nothing it
// names had changed yet, so the reading ends before it.
class JournalReader {
public:
    explicit JournalReader(const QByteArray& journal) : m_journal(journal) {}

    // The next line, without its line end; false at the end of the whole records.
    bool nextLine(QByteArray& line) {
        const qsizetype end = m_journal.indexOf('\n', m_at);
        if (end < 0)
            return false;
        line = m_journal.sliced(m_at, end - m_at);
        m_at = end + 1;
        return true;
    }
    // The `count` bytes after the line just read, which a line end closes; false when the
    // journal ends before that line end.
    bool nextBytes(qint64 count, QByteArray& bytes) {
        if (count < 0 || count >= m_journal.size() - m_at || m_journal.at(m_at + count) != '\n')
            return false;
        bytes = m_journal.sliced(m_at, count);
        m_at += count + 1;
        return true;
    }

private:
    const QByteArray& m_journal;
    qsizetype m_at = 0;
};

Appended appendedOf(const QList<QByteArray>& fields, QByteArray bytes) {
    return {{decodedPath(fields[4]), false, off_t(fields[1].toLongLong()),
             dev_t(fields[2].toULongLong()), ino_t(fields[3].toULongLong())},
            std::move(bytes)};
}

// Reads the journal into its parts. A line that is none of the journal's (only a damaged
// journal holds one) ends the reading: what follows it could be bytes of an append, not lines.
std::vector<JournalPart> parseJournal(const QByteArray& journal) {
    std::vector<JournalPart> parts(1);
    JournalReader reader(journal);
    QByteArray line;
    while (reader.nextLine(line)) {
        JournalPart& part = parts.back();
        const QList<QByteArray> fields = line.split(' ');
        if (line == JournalCommitLine.chopped(1)) {
            part.committed = true;
            parts.emplace_back();
        } else if (fields.size() == 5) {
            const Noted noted{decodedPath(fields[4]), fields[0] == "1",
                              off_t(fields[1].toLongLong()), dev_t(fields[2].toULongLong()),
                              ino_t(fields[3].toULongLong())};
            // A file noted before it was created is noted again once opened, with what it
            // is: that second note holds.
            std::erase_if(part.files, [&](const Noted& earlier) {
                return earlier.inode == 0 && earlier.path == noted.path;
            });
            part.files.push_back(noted);
        } else if (fields.size() == 4 && fields[0] == "S") {
            part.settlers.push_back({decodedPath(fields[3]), false, 0,
                                     dev_t(fields[1].toULongLong()),
                                     ino_t(fields[2].toULongLong())});
        } else if (fields.size() == 6 && fields[0] == "B") {
            QByteArray bytes;
            if (!reader.nextBytes(fields[5].toLongLong(), bytes))
                break;
            part.appends.push_back(appendedOf(fields, std::move(bytes)));
        } else if (fields.size() == 6 && fields[0] == "A") {
            // Earlier versions wrote the bytes on the line itself, in base64.
            part.appends.push_back(appendedOf(fields, QByteArray::fromBase64(fields[5])));
        } else {
            break;
        }
    }
    return parts;
}

// The unit took effect: a file that settles it is gone or another one.
bool settled(const JournalPart& part) {
    for (const Noted& settler : part.settlers) {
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

// True when `fd` holds `bytes` at `offset`.
bool holdsAt(int fd, off_t offset, const QByteArray& bytes) {
    QByteArray there(bytes.size(), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < there.size()) {
        const ssize_t read =
            ::pread(fd, there.data() + done, size_t(there.size() - done), offset + off_t(done));
        if (read <= 0)
            return false;
        done += read;
    }
    return there == bytes;
}

// What became of journalled bytes on a replay.
struct Redone {
    // Why the file was left alone (not the writer's, or no longer the noted file); empty when
    // it was not.
    QString leftAlone;
    // Why the file does not hold the bytes on the disk (a write or flush the system refused);
    // the journal then stays, as it alone holds them.
    QString unsettled;
};

// Completes the journalled bytes in their file and puts them on the disk. Bytes the file holds
// already are written again in place, not trusted: after a flush the system refused, the file
// may read them from memory that never reaches the disk, which a write marks to go there again.
Redone redoAppend(const AppendJournal& journal, const Appended& appended) {
    const Noted& noted = appended.file;
    if (!journal.writesTo(noted.path))
        return {QStringLiteral("is not a file its writer uses"), {}};
    const int fd = ::open(QFile::encodeName(noted.path).constData(),
                          O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat state {};
    Redone redone;
    if (fd < 0 || ::fstat(fd, &state) != 0 || !noted.isFileIn(state) || !S_ISREG(state.st_mode))
        redone.leftAlone = QStringLiteral("is no longer the file the journal noted");
    else if (state.st_size < noted.size)
        redone.leftAlone = QStringLiteral("is shorter than before the save");
    else if ((!holdsAt(fd, noted.size, appended.bytes) && ::ftruncate(fd, noted.size) != 0) ||
             ::lseek(fd, noted.size, SEEK_SET) < 0 || !writeAll(fd, appended.bytes))
        redone.unsettled = systemFailure(QStringLiteral("write"), noted.path);
    else if (::fdatasync(fd) != 0)
        redone.unsettled = systemFailure(QStringLiteral("flush"), noted.path);
    if (fd >= 0)
        ::close(fd);
    return redone;
}

// The files a replay completed from the journal's committed appends, each once, for the note
// that says the journal's save is whole on the disk.
class CompletedFiles {
public:
    void note(const QString& path, const Redone& redone) {
        if (redone.leftAlone.isEmpty() && redone.unsettled.isEmpty() && !m_paths.contains(path))
            m_paths << path;
    }
    void sayTo(const AppendJournal& journal) const {
        if (!m_paths.isEmpty() && journal.completed)
            journal.completed(QStringLiteral("Completed the save that the journal %1 kept: %2 "
                                             "now hold on the disk what it kept")
                                  .arg(journal.path, m_paths.join(QStringLiteral(", "))));
    }

private:
    QStringList m_paths;
};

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

QString rollBackInterruptedAppends(const AppendJournal& journal) {
    QByteArray bytes;
    QString untrusted;
    if (!readOwnJournal(journal.path, bytes, untrusted)) {
        if (!untrusted.isEmpty() && journal.leftAlone)
            journal.leftAlone(untrusted + QStringLiteral(": the journal was not replayed and was "
                                                         "left in place"));
        return {};
    }
    const auto leftAlone = [&](const Noted& noted, const QString& why) {
        if (!why.isEmpty() && journal.leftAlone)
            journal.leftAlone(QStringLiteral("The journal %1 of an interrupted save names "
                                             "%2, which %3: the file was left alone")
                                  .arg(journal.path, noted.path, why));
    };
    QString unsettled;
    CompletedFiles completed;
    for (const JournalPart& part : parseJournal(bytes)) {
        if (part.committed && (part.settlers.empty() || settled(part))) {
            for (const Appended& appended : part.appends) {
                const Redone redone = redoAppend(journal, appended);
                leftAlone(appended.file, redone.leftAlone);
                if (unsettled.isEmpty())
                    unsettled = redone.unsettled;
                completed.note(appended.file.path, redone);
            }
            continue;
        }
        for (auto noted = part.files.crbegin(); noted != part.files.crend(); ++noted)
            leftAlone(*noted, undoAppends(journal, *noted));
    }
    if (unsettled.isEmpty()) {
        removeJournal(journal.path);
        completed.sayTo(journal);
    } else if (journal.leftAlone)
        journal.leftAlone(keptJournalText(journal.path, unsettled));
    return unsettled;
}

QString keptJournalText(const QString& journalPath, const QString& unsettled) {
    return QStringLiteral("%1: the save journal %2 keeps what the file lacks on the disk for the "
                          "next save or start to complete")
        .arg(unsettled, journalPath);
}

} // namespace kl::platform
