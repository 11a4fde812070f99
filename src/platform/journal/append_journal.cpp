/*
 * Builds the save journal's record lines, reads appended bytes back from it, and changes the
 * journal file itself on the disk. Each record line is space-separated fields closed by
 * checkedLine, which adds " #" and the eight-digit CRC-32C of those fields; an append's header
 * also carries the CRC of its bytes. readVouched rebuilds an append's header from a
 * JournalledBytes and the file's identity, compares it with what the journal holds, checks the
 * bytes' CRC in one bounded pass, and only then streams them again to the caller. appendToJournal,
 * cutJournal, removeJournal and setAsideJournal flush the journal or its folder after each change
 * they make.
 */
#include "platform/journal/append_journal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/crc32c.h"
#include "platform/journal/append_transaction.h"

namespace kl::platform::journal {

namespace {

struct RoleWord {
    FileRole role;
    QByteArrayView word;
};
// The table maps both ways, for journalLine and roleNamed; Unnoted has no word, so its note ends
// without a role field, as an eight-field note's absence of a role would otherwise be read.
constexpr std::array<RoleWord, 6> RoleWords{{{FileRole::Payroll, "payroll"},
                                             {FileRole::Reject, "reject"},
                                             {FileRole::Archive, "archive"},
                                             {FileRole::PendingRecord, "pending"},
                                             {FileRole::Other, "other"},
                                             {FileRole::Queue, "queue"}}};

// Percent-encoding the local 8-bit name keeps spaces, '#' and line ends out of the path field, so
// a line still splits on spaces and its first '#' still begins the check.
QByteArray encodedPath(const QString& path) {
    return QFile::encodeName(path).toPercentEncoding();
}

// Renames `from` to `to` unless something stands at `to`; on a file system that cannot rename
// so, by a second name and the first one's removal.
bool renameWithoutReplacing(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS means the flag is not supported here; any other errno, EEXIST included, is
    // a refusal left in errno for setAsideJournal to read. link also fails on an existing target,
    // so the fallback never replaces.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return ::link(from.constData(), to.constData()) == 0 && ::unlink(from.constData()) == 0;
}

} // namespace

// Matches a file whose own folder is one of `folders`: with "/data/out/", "/data/out/a.txt"
// matches but "/data/out/sub/b.txt" does not. Empty entries are dropped so they match nothing.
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

// Unlike filesInFolders, compares the file's whole absolute path.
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

bool identityOf(int fd, FileIdentity& identity) {
    struct statx state {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &state) != 0)
        return false;
    identity.device = makedev(state.stx_dev_major, state.stx_dev_minor);
    identity.inode = state.stx_ino;
    identity.owner = state.stx_uid;
    // The birth time counts only when stx_mask reports it; 12 s and 5 ns give 12000000005, and -1
    // is written as "-" in a note.
    identity.bornNs = (state.stx_mask & STATX_BTIME) != 0
                          ? state.stx_btime.tv_sec * 1'000'000'000LL + state.stx_btime.tv_nsec
                          : -1;
    return true;
}

QByteArray recordCheck(QByteArrayView bytes) {
    return checkText(crc32c(bytes));
}

// Zero-padding makes every check eight digits (0x1a2b gives "00001a2b"), the exact length
// checkedFields requires after " #".
QByteArray checkText(quint32 crc) {
    return QByteArray::number(crc, 16).rightJustified(8, '0');
}

QByteArray checkedLine(const QByteArray& fields) {
    return fields + ' ' + CheckMark + recordCheck(fields) + '\n';
}

// Fields in order: created flag, size, device, inode, path, owner, birth, then the role word only
// when the role has one, giving the seven- or eight-field note readJournal accepts.
QByteArray journalLine(bool created, off_t size, const FileIdentity& identity, const QString& path,
                       FileRole role) {
    QByteArray fields =
        QByteArray::number(created ? 1 : 0) + ' ' + QByteArray::number(qint64(size)) + ' ' +
        QByteArray::number(quint64(identity.device)) + ' ' +
        QByteArray::number(quint64(identity.inode)) + ' ' + encodedPath(path) + ' ' +
        QByteArray::number(quint64(identity.owner)) + ' ' +
        (identity.bornNs < 0 ? QByteArray("-") : QByteArray::number(identity.bornNs));
    if (const auto named = std::find_if(RoleWords.begin(), RoleWords.end(),
                                        [&](const RoleWord& word) { return word.role == role; });
        named != RoleWords.end())
        fields += ' ' + named->word.toByteArray();
    return checkedLine(fields);
}

FileRole roleNamed(QByteArrayView word) {
    const auto named = std::find_if(RoleWords.begin(), RoleWords.end(),
                                    [&](const RoleWord& known) { return known.word == word; });
    return named == RoleWords.end() ? FileRole::Unnoted : named->role;
}

QByteArray creationLine(const QString& path) {
    // Device and inode 0 mark the note as taken before the file exists; a later note with the real
    // inode for the same path replaces it when read.
    return checkedLine("1 0 0 0 " + encodedPath(path));
}

QByteArray settleLine(const struct stat& state, const QString& path) {
    return checkedLine("S " + QByteArray::number(quint64(state.st_dev)) + ' ' +
                       QByteArray::number(quint64(state.st_ino)) + ' ' + encodedPath(path));
}

// bytes is a view: the buffer appended must outlive the record until text() or the write that uses
// it.
AppendRecord::AppendRecord(off_t offset, dev_t device, ino_t inode, const QString& path,
                           QByteArrayView appended)
    : bytes(appended), crc(crc32c(appended)) {
    header = headerOf(offset, device, inode, path, appended.size(), crc);
}

QByteArray AppendRecord::headerOf(off_t offset, dev_t device, ino_t inode, const QString& path,
                                  qint64 count, quint32 crc) {
    return checkedLine("B " + QByteArray::number(qint64(offset)) + ' ' +
                       QByteArray::number(quint64(device)) + ' ' +
                       QByteArray::number(quint64(inode)) + ' ' + encodedPath(path) + ' ' +
                       QByteArray::number(count) + ' ' + checkText(crc));
}

QByteArray AppendRecord::text() const {
    QByteArray record;
    // Reserving size() lets the three appends fill one allocation.
    record.reserve(size());
    return record.append(header).append(bytes).append(End);
}

// Each constant is a checked line, so the commit is written as "C #" with its check and a line
// end, not a bare "C".
const QByteArray JournalCommitLine = checkedLine("C");
const QByteArray JournalVersionLine = checkedLine("V 2");
const QByteArray JournalUndoLine = checkedLine("U");

// errno is read when this is called, so it must come straight after the failing system call.
QString systemFailure(const QString& what, const QString& path) {
    return QStringLiteral("Cannot %1 %2: %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

namespace {

// Reads `length` bytes of the journal open at `fd` from byte `at`, a bounded part at a time, and
// gives each to `take`: a read costs no memory in proportion to the download.
bool readParts(int fd, qint64 at, qint64 length,
               const std::function<bool(QByteArrayView part)>& take) {
    // A 2.5 MiB length is read as 1 MiB, 1 MiB and 0.5 MiB, all into one buffer; a length of 0
    // reads nothing and succeeds.
    constexpr qint64 LargestPart = 1024 * 1024;
    QByteArray part;
    for (qint64 done = 0; done < length; done += part.size()) {
        part.resize(std::min(LargestPart, length - done));
        if (!readAllAt(fd, at + done, part) || !take(part))
            return false;
    }
    return true;
}

} // namespace

bool readVouched(int journalFd, const QString& journalPath, const QString& path,
                 const FileIdentity& identity, const JournalledBytes& piece,
                 const std::function<bool(QByteArrayView part, QString& failure)>& take,
                 QString& failure) {
    // The header is rebuilt rather than parsed: a record written for another device, inode, path,
    // offset, length or CRC differs byte for byte and fails the comparison.
    const QByteArray header = AppendRecord::headerOf(piece.fileOffset, identity.device,
                                                     identity.inode, path, piece.length, piece.crc);
    QByteArray there(header.size(), Qt::Uninitialized);
    // The CRC is carried from part to part, so the check covers the bytes as one run.
    quint32 crc = 0;
    const qint64 bytesAt = piece.recordStart + header.size();
    // A recordStart of -1 means the bytes are on the disk, not in the journal, and fails here
    // without a read.
    const bool read = piece.recordStart >= 0 && readAllAt(journalFd, piece.recordStart, there) &&
                      readParts(journalFd, bytesAt, piece.length, [&crc](QByteArrayView part) {
                          crc = crc32c(part, crc);
                          return true;
                      });
    if (!read || there != header || crc != piece.crc) {
        failure = QStringLiteral("The save journal %1 does not hold at byte %2 the %3 bytes it "
                                 "journalled for %4 at byte %5: nothing was written from it, and "
                                 "it is kept")
                      .arg(journalPath)
                      .arg(piece.recordStart)
                      .arg(piece.length)
                      .arg(path)
                      .arg(qint64(piece.fileOffset));
        return false;
    }
    // Read again to be given: the check holds for what the journal holds there.
    const bool given = readParts(journalFd, bytesAt, piece.length,
                                 [&](QByteArrayView part) { return take(part, failure); });
    // take sets its own failure; an empty one means readParts stopped on a failed read.
    if (!given && failure.isEmpty())
        failure = systemFailure(QStringLiteral("read"), journalPath);
    return given;
}

bool triedTwice(const std::function<bool(QString& failure)>& attempt, QString& failure) {
    if (attempt(failure))
        return true;
    // Clearing between the tries leaves only the second try's reason.
    failure.clear();
    return attempt(failure);
}

int openToRead(const QString& path) {
    // O_NOFOLLOW makes a link at the path fail with ELOOP instead of opening its target.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
    // A size of 0 matches appendToJournal's rule that kept 0 means no journal yet.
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

QString setAsideJournal(const QString& journalPath) {
    const QFileInfo journal(journalPath);
    // completeBaseName drops the last suffix, so "save.journal" gives a "save-not-replayed-" stem
    // beside it.
    const QString stem =
        journal.dir().filePath(journal.completeBaseName() + QStringLiteral("-not-replayed-") +
                               Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    constexpr int Tries = 100;
    for (int attempt = 1; attempt <= Tries; ++attempt) {
        // The first try has no number; later tries add "-2" up to "-100" before ".journal".
        const QString aside = stem +
                              (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString()) +
                              QStringLiteral(".journal");
        if (renameWithoutReplacing(QFile::encodeName(journalPath), QFile::encodeName(aside))) {
            syncFolder(journal.absolutePath());
            return aside;
        }
        // Only a taken name leads to another try; any other refusal gives up at once with errno
        // kept.
        if (errno != EEXIST)
            return {};
    }
    return {};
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
    // O_EXCL with mode 0600 creates the file afresh with the mode readOwnJournal insists on;
    // O_APPEND puts every piece after the `kept` bytes.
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
    // Cutting back to `kept` removes any piece written in part, so the next record cannot be read
    // glued to it.
    if (!written && kept > 0 && ::ftruncate(fd, kept) == 0)
        ::fdatasync(fd);
    ::close(fd);
    // A new journal that was not fully written is removed rather than cut to nothing.
    if (!written && kept == 0)
        ::unlink(encoded.constData());
    return written;
}

} // namespace kl::platform::journal
