// The replay of an append journal that a crash or a failed flush left: its records read back,
// each file completed or cut back when it is still the file the journal noted, and a journal
// that cannot be replayed whole set aside for the user.
#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QHash>

#include "platform/append_journal.h"
#include "platform/append_transaction.h"
#include "platform/atomic_file.h"
#include "platform/own_file.h"

namespace kl::platform {

namespace {

// A file as a journal noted it.
struct Noted {
    QString path;
    bool created = false;
    off_t size = 0;
    // Without a note of its owner and birth (an earlier version's journal), the file is its
    // writer's, whose journal this is: the owner is the journal's and the birth unknown.
    FileIdentity identity{0, 0, ::geteuid(), -1};
    // Why the record cannot say what it seems to, which only a damaged journal holds: a
    // position or number that is none. Empty when it can.
    QString impossible;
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

bool readNumber(const QByteArray& field, qint64& value) {
    bool read = false;
    value = field.toLongLong(&read);
    return read;
}

bool readUnsigned(const QByteArray& field, quint64& value) {
    bool read = false;
    value = field.toULongLong(&read);
    return read;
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

// The file of a note or an append's line ("<kind> <size or offset> <device> <inode> <path>
// ..."), which `count` more bytes must fit after.
Noted notedOf(const QByteArray& line, const QList<QByteArray>& fields, qint64 count = 0) {
    Noted noted;
    noted.path = decodedPath(fields[4]);
    noted.created = fields[0] == "1";
    qint64 size = 0;
    quint64 device = 0;
    quint64 inode = 0;
    if (!readNumber(fields[1], size) || !readUnsigned(fields[2], device) ||
        !readUnsigned(fields[3], inode) || size < 0 ||
        size > std::numeric_limits<off_t>::max() - count)
        noted.impossible = QStringLiteral("the journal names in the record \"%1\", at a place no "
                                          "file can have: the journal is damaged")
                               .arg(QString::fromLatin1(line.left(200)));
    noted.size = off_t(size);
    noted.identity.device = dev_t(device);
    noted.identity.inode = ino_t(inode);
    return noted;
}

// Takes a note's owner and birth into `noted`.
void readIdentity(const QByteArray& line, const QByteArray& owner, const QByteArray& born,
                  Noted& noted) {
    quint64 ownerId = 0;
    qint64 bornNs = -1;
    if (!readUnsigned(owner, ownerId) || (born != "-" && (!readNumber(born, bornNs) || bornNs < 0)))
        noted.impossible = QStringLiteral("the journal notes in the damaged record \"%1\"")
                               .arg(QString::fromLatin1(line.left(200)));
    noted.identity.owner = uid_t(ownerId);
    noted.identity.bornNs = bornNs;
}

// The key under which an append finds the note of its file: "<device> <inode> <path>", as
// both write them.
QByteArray fileKey(const QList<QByteArray>& fields) {
    return fields[2] + ' ' + fields[3] + ' ' + fields[4];
}

// Reads the journal into its parts. A line that is none of the journal's (only a damaged
// journal holds one) ends the reading: what follows it could be bytes of an append, not lines.
// A line of the journal's whose numbers are none is read as a damaged record.
std::vector<JournalPart> parseJournal(const QByteArray& journal) {
    std::vector<JournalPart> parts(1);
    // The last note of each file, which tells whose it is and when it was created.
    QHash<QByteArray, FileIdentity> identities;
    JournalReader reader(journal);
    QByteArray line;
    while (reader.nextLine(line)) {
        JournalPart& part = parts.back();
        const QList<QByteArray> fields = line.split(' ');
        const auto appendedFile = [&](qint64 count) {
            Noted file = notedOf(line, fields, count);
            if (const auto noted = identities.constFind(fileKey(fields));
                noted != identities.cend())
                file.identity = *noted;
            return file;
        };
        qint64 count = 0;
        if (line == JournalCommitLine.chopped(1)) {
            part.committed = true;
            parts.emplace_back();
        } else if ((fields.size() == 5 || fields.size() == 7) &&
                   (fields[0] == "0" || fields[0] == "1")) {
            Noted noted = notedOf(line, fields);
            if (fields.size() == 7)
                readIdentity(line, fields[5], fields[6], noted);
            // A file noted before it was created is noted again once opened, with what it
            // is: that second note holds.
            std::erase_if(part.files, [&](const Noted& earlier) {
                return earlier.identity.inode == 0 && earlier.path == noted.path;
            });
            if (noted.impossible.isEmpty())
                identities.insert(fileKey(fields), noted.identity);
            part.files.push_back(noted);
        } else if (fields.size() == 4 && fields[0] == "S") {
            Noted settler;
            settler.path = decodedPath(fields[3]);
            settler.identity.device = dev_t(fields[1].toULongLong());
            settler.identity.inode = ino_t(fields[2].toULongLong());
            part.settlers.push_back(settler);
        } else if (fields.size() == 6 && fields[0] == "B") {
            QByteArray bytes;
            if (!readNumber(fields[5], count) || !reader.nextBytes(count, bytes))
                break;
            part.appends.push_back({appendedFile(count), std::move(bytes)});
        } else if (fields.size() == 6 && fields[0] == "A") {
            // Earlier versions wrote the bytes on the line itself, in base64.
            QByteArray bytes = QByteArray::fromBase64(fields[5]);
            part.appends.push_back({appendedFile(bytes.size()), std::move(bytes)});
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
            state.st_dev != settler.identity.device || state.st_ino != settler.identity.inode)
            return true;
    }
    return false;
}

QString bornText(qint64 bornNs) {
    return QDateTime::fromMSecsSinceEpoch(bornNs / 1'000'000).toString(Qt::ISODateWithMs);
}

// Why the file whose identity is `now` is not the one `noted`; empty when nothing shows it is
// another. A file removed after the journal was written may leave its device and inode number
// to a file made after it, of this user or another: its owner or its birth tells them apart.
QString otherFileReason(const Noted& noted, const FileIdentity& now) {
    const FileIdentity& then = noted.identity;
    if (now.device != then.device || now.inode != then.inode)
        return QStringLiteral("is no longer the file the journal noted");
    if (now.owner != then.owner)
        return QStringLiteral("is another file under the number the journal noted: it belongs "
                              "to %1, the noted file to %2")
            .arg(userText(now.owner), userText(then.owner));
    if (then.bornNs >= 0 && now.bornNs >= 0 && now.bornNs != then.bornNs)
        return QStringLiteral("is another file under the number the journal noted: it was "
                              "created at %1, the noted file at %2")
            .arg(bornText(now.bornNs), bornText(then.bornNs));
    return {};
}

// The identity of what stands at `path` itself; false when nothing does.
bool identityAt(const QString& path, FileIdentity& identity) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool read = identityOf(fd, identity);
    ::close(fd);
    return read;
}

// Cuts the noted file back to its noted size when it is still that file and longer.
void cutBack(const Noted& noted) {
    const int fd = ::open(QFile::encodeName(noted.path).constData(),
                          O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat state {};
    FileIdentity now;
    if (::fstat(fd, &state) == 0 && identityOf(fd, now) && otherFileReason(noted, now).isEmpty() &&
        S_ISREG(state.st_mode) && state.st_size > noted.size && ::ftruncate(fd, noted.size) == 0)
        ::fdatasync(fd);
    ::close(fd);
}

// Why the noted file is not undone; empty when it is (or when it is gone, with nothing to
// undo).
QString undoAppends(const AppendJournal& journal, const Noted& noted) {
    if (!noted.impossible.isEmpty())
        return QStringLiteral("is a file %1").arg(noted.impossible);
    if (!journal.writesTo(noted.path))
        return QStringLiteral("is not a file its writer uses");
    struct stat state {};
    if (::lstat(QFile::encodeName(noted.path).constData(), &state) != 0)
        return {};
    if (noted.created && noted.identity.inode == 0) {
        // Noted before it was created: only an empty file of this program's user can be it.
        if (!notOwnFileReason(noted.path, state).isEmpty() || state.st_size != 0)
            return QStringLiteral("is not the file the save was creating");
        removeFile(noted.path);
        return {};
    }
    FileIdentity now;
    if (!identityAt(noted.path, now))
        return {};
    if (QString other = otherFileReason(noted, now); !other.isEmpty())
        return other;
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
    // Why the bytes were not put in the file (not the writer's, no longer the noted file, a
    // place it cannot have); empty when they were.
    QString leftAlone;
    // Why the file does not hold the bytes on the disk (a write or flush the system refused,
    // which a later try may not meet); the journal then stays, as it alone holds them.
    QString unsettled;
};

// Why the open file `fd` cannot take the noted bytes; empty when it can.
QString notToWriteReason(int fd, const Noted& noted) {
    struct stat state {};
    FileIdentity now;
    if (fd < 0 || ::fstat(fd, &state) != 0 || !identityOf(fd, now) || !S_ISREG(state.st_mode))
        return QStringLiteral("is no longer the file the journal noted");
    if (QString other = otherFileReason(noted, now); !other.isEmpty())
        return other;
    if (state.st_size < noted.size)
        return QStringLiteral("is shorter than before the save");
    return {};
}

// Completes the journalled bytes in their file and puts them on the disk. Bytes the file holds
// already are written again in place, not trusted: after a flush the system refused, the file
// may read them from memory that never reaches the disk, which a write marks to go there again.
Redone redoAppend(const AppendJournal& journal, const Appended& appended) {
    const Noted& noted = appended.file;
    if (!noted.impossible.isEmpty())
        return {QStringLiteral("is a file %1").arg(noted.impossible), {}};
    if (!journal.writesTo(noted.path))
        return {QStringLiteral("is not a file its writer uses"), {}};
    const int fd = ::open(QFile::encodeName(noted.path).constData(),
                          O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    Redone redone;
    redone.leftAlone = notToWriteReason(fd, noted);
    if (!redone.leftAlone.isEmpty()) {
    } else if ((!holdsAt(fd, noted.size, appended.bytes) && ::ftruncate(fd, noted.size) != 0) ||
               ::lseek(fd, noted.size, SEEK_SET) < 0 || !writeAll(fd, appended.bytes)) {
        const int error = errno;
        const QString failure = systemFailure(QStringLiteral("write"), noted.path);
        // No later try puts bytes where no file of this file system can hold them.
        if (error == EFBIG || error == EINVAL || error == EOVERFLOW)
            redone.leftAlone = QStringLiteral("cannot hold them at byte %1 (%2)")
                                   .arg(qint64(noted.size))
                                   .arg(failure);
        else
            redone.unsettled = failure;
    } else if (::fdatasync(fd) != 0) {
        redone.unsettled = systemFailure(QStringLiteral("flush"), noted.path);
    }
    if (fd >= 0)
        ::close(fd);
    return redone;
}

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

// Sets aside the journal whose committed lines `unwritten` ("<file>, which <why>") names did
// not go to their files; what is to be said of it.
JournalReplay setAside(const QString& journalPath, const QStringList& unwritten) {
    const QString aside = setAsideJournal(journalPath);
    if (aside.isEmpty())
        return {systemFailure(QStringLiteral("set aside the save journal"), journalPath),
                QStringLiteral("The save journal %1 could not be replayed whole: it holds lines "
                               "for %2. It could not be set aside, so saves wait for it")
                    .arg(journalPath, unwritten.join(QStringLiteral("; ")))};
    return {{},
            QStringLiteral("The save journal %1 could not be replayed whole: it holds lines for "
                           "%2. It was set aside as %3, which keeps every line it held, and saves "
                           "go on: compare the lines it holds for each of those files (after the "
                           "line that names the file) with the file, or with what the payroll "
                           "took from it, add those it lacks by hand, then delete %3")
                .arg(journalPath, unwritten.join(QStringLiteral("; ")), aside)};
}

} // namespace

JournalReplay rollBackInterruptedAppends(const AppendJournal& journal) {
    const auto say = [&](const QString& note) {
        if (journal.leftAlone)
            journal.leftAlone(note);
    };
    QByteArray bytes;
    QString untrusted;
    if (!readOwnJournal(journal.path, bytes, untrusted)) {
        if (!untrusted.isEmpty())
            say(untrusted + QStringLiteral(": the journal was not replayed and was left in place"));
        return {};
    }
    QString unsettled;
    // The committed appends that did not go to their files, each "<file>, which <why>".
    QStringList unwritten;
    CompletedFiles completed;
    for (const JournalPart& part : parseJournal(bytes)) {
        if (part.committed && (part.settlers.empty() || settled(part))) {
            for (const Appended& appended : part.appends) {
                const Redone redone = redoAppend(journal, appended);
                const QString left =
                    appended.file.path + QStringLiteral(", which ") + redone.leftAlone;
                if (!redone.leftAlone.isEmpty() && !unwritten.contains(left))
                    unwritten << left;
                if (unsettled.isEmpty())
                    unsettled = redone.unsettled;
                completed.note(appended.file.path, redone);
            }
            continue;
        }
        for (auto noted = part.files.crbegin(); noted != part.files.crend(); ++noted) {
            if (const QString why = undoAppends(journal, *noted); !why.isEmpty())
                say(QStringLiteral("The journal %1 of an interrupted save names %2, which %3: the "
                                   "file was left alone")
                        .arg(journal.path, noted->path, why));
        }
    }
    // What a later try may still write stays in the journal, which is set aside only once
    // nothing but what no try can write is left.
    if (!unsettled.isEmpty()) {
        say(keptJournalText(journal.path, unsettled));
        return {unsettled, {}};
    }
    completed.sayTo(journal);
    if (unwritten.isEmpty()) {
        removeJournal(journal.path);
        return {};
    }
    const JournalReplay replay = setAside(journal.path, unwritten);
    say(replay.notice);
    return replay;
}

QString keptJournalText(const QString& journalPath, const QString& unsettled) {
    return QStringLiteral("%1: the save journal %2 keeps what the file lacks on the disk for the "
                          "next save or start to complete")
        .arg(unsettled, journalPath);
}

} // namespace kl::platform
