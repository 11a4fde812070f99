#include "platform/append_transaction.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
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

// The journal's lines. A file's note: "<created 0/1> <size> <device> <inode> <path>", the path
// percent-encoded so any file name fits on one line; a file about to be created is noted with
// device and inode 0 until it exists. A settling file: "S <device> <inode> <path>". Bytes
// appended: "A <offset> <device> <inode> <path> <bytes in base64>". "C" commits the lines
// before it: their appends are the unit's from then on.
QByteArray encodedPath(const QString& path) {
    return QFile::encodeName(path).toPercentEncoding();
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

QByteArray appendLine(off_t offset, dev_t device, ino_t inode, const QString& path,
                      const QByteArray& bytes) {
    return "A " + QByteArray::number(qint64(offset)) + ' ' + QByteArray::number(quint64(device)) +
           ' ' + QByteArray::number(quint64(inode)) + ' ' + encodedPath(path) + ' ' +
           bytes.toBase64() + '\n';
}

const QByteArray CommitLine = "C\n";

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

std::vector<JournalPart> parseJournal(const QList<QByteArray>& lines) {
    std::vector<JournalPart> parts(1);
    for (const QByteArray& line : lines) {
        JournalPart& part = parts.back();
        const QList<QByteArray> fields = line.split(' ');
        if (line == CommitLine.chopped(1)) {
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
        } else if (fields.size() == 6 && fields[0] == "A") {
            part.appends.push_back(
                {{decodedPath(fields[4]), false, off_t(fields[1].toLongLong()),
                  dev_t(fields[2].toULongLong()), ino_t(fields[3].toULongLong())},
                 QByteArray::fromBase64(fields[5])});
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

// Why the journalled bytes are not completed in their file; empty when the file holds them
// (written again from their offset when it lacked any).
QString redoAppend(const AppendJournal& journal, const Appended& appended) {
    const Noted& noted = appended.file;
    if (!journal.writesTo(noted.path))
        return QStringLiteral("is not a file its writer uses");
    const int fd = ::open(QFile::encodeName(noted.path).constData(),
                          O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat state {};
    QString why;
    if (fd < 0 || ::fstat(fd, &state) != 0 || !noted.isFileIn(state) || !S_ISREG(state.st_mode))
        why = QStringLiteral("is no longer the file the journal noted");
    else if (state.st_size < noted.size)
        why = QStringLiteral("is shorter than before the save");
    else if (!holdsAt(fd, noted.size, appended.bytes) &&
             (::ftruncate(fd, noted.size) != 0 || ::lseek(fd, noted.size, SEEK_SET) < 0 ||
              !writeAll(fd, appended.bytes) || ::fdatasync(fd) != 0))
        why = QStringLiteral("could not take the appends again: ") +
              QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return why;
}

// The journals that units of this program hold now, and the files that units left to flush
// (with the size of their journal), by journal.
struct HeldFile {
    QString path;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};
struct LeftToFlush {
    qint64 journalSize = 0;
    std::vector<HeldFile> files;
};
std::mutex journalsHeldLock;
std::set<QString> journalsHeld;
std::map<QString, LeftToFlush> leftToFlush;

// False when another unit holds `journalPath` already.
bool holdJournal(const QString& journalPath) {
    const std::lock_guard lock(journalsHeldLock);
    return journalsHeld.insert(journalPath).second;
}

void releaseJournal(const QString& journalPath) {
    const std::lock_guard lock(journalsHeldLock);
    journalsHeld.erase(journalPath);
}

void leaveToFlush(const QString& journalPath, LeftToFlush left) {
    const std::lock_guard lock(journalsHeldLock);
    leftToFlush[journalPath] = std::move(left);
}

// What earlier units left to flush on `journalPath`; false when they left nothing.
bool takeLeftToFlush(const QString& journalPath, LeftToFlush& left) {
    const std::lock_guard lock(journalsHeldLock);
    const auto found = leftToFlush.find(journalPath);
    if (found == leftToFlush.end())
        return false;
    left = std::move(found->second);
    leftToFlush.erase(found);
    return true;
}

void removeJournal(const QString& journalPath) {
    if (::unlink(QFile::encodeName(journalPath).constData()) == 0)
        syncFolder(QFileInfo(journalPath).absolutePath());
}

// Cuts the journal back to its first `size` bytes, on the disk; with none, removes it.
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

// Adds `lines` to the journal at `path`, which holds `kept` bytes of the unit already (none:
// the journal is created), and puts them on the disk: one flush of the journal, where a
// replacement through a temporary file took two and a rename. A line that did not reach the disk
// whole is taken off again (with a new journal, the journal goes), so the next line cannot be glued
// to a cut one; a crash part-way leaves at most a cut last line, which a replay passes over,
// since nothing the line names had changed yet.
bool appendToJournal(const QString& path, qsizetype kept, const QByteArray& lines, QString& failure,
                     bool flush = true) {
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
    bool written = writeAll(fd, lines) && (!flush || ::fdatasync(fd) == 0);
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
    if (m_journalHeldElsewhere)
        return;
    LeftToFlush left;
    if (!takeLeftToFlush(m_journalSpec.path, left)) {
        rollBackInterruptedAppends(m_journalSpec);
        return;
    }
    // The journal stands in for the flush of these files: this unit adds to it.
    m_journalSize = m_unitStart = left.journalSize;
    for (const HeldFile& held : left.files) {
        File file;
        file.path = held.path;
        file.fd = held.fd;
        file.device = held.device;
        file.inode = held.inode;
        file.flushed = false;
        m_files.push_back(file);
    }
}

AppendTransaction::~AppendTransaction() {
    if (m_finished)
        return;
    rollBack();
    finish();
}

bool AppendTransaction::addToJournal(const QByteArray& lines, QString& failure) {
    const QByteArray added = m_notes + lines;
    bool journalled = false;
    runWhileEventsTurn(
        [&] { journalled = appendToJournal(m_journalSpec.path, m_journalSize, added, failure); });
    if (journalled) {
        m_journalSize += added.size();
        m_notes.clear();
    }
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
    const QByteArray line = settleLine(state, path);
    if (!addToJournal(line, failure))
        return false;
    m_settlers += line;
    return true;
}

bool AppendTransaction::holds(const QString& path) const {
    return std::any_of(m_files.begin(), m_files.end(),
                       [&](const File& file) { return file.path == path && file.fd >= 0; });
}

bool AppendTransaction::openFile(const QString& path, std::size_t& index, QString& failure) {
    for (index = 0; index < m_files.size(); ++index) {
        File& file = m_files[index];
        if (file.path != path || file.fd < 0)
            continue;
        if (file.noted)
            return true;
        struct stat state {};
        // A file an earlier unit left to flush: noted with what it holds now, unless another
        // file took its name meanwhile (it is still flushed when the unit ends).
        if (::lstat(QFile::encodeName(path).constData(), &state) != 0 ||
            state.st_dev != file.device || state.st_ino != file.inode) {
            file.path.clear();
            continue;
        }
        if (::fstat(file.fd, &state) != 0) {
            failure = systemFailure(QStringLiteral("read the state of"), path);
            return false;
        }
        m_notes += journalLine(false, state.st_size, state.st_dev, state.st_ino, path);
        file.noted = true;
        return true;
    }
    // A file about to be created is journalled, on the disk, before it exists (and at the sync
    // with what it is), so that a crash from here on removes it rather than leave an empty
    // file for the next save to take as begun.
    struct stat state {};
    const bool missing = ::lstat(QFile::encodeName(path).constData(), &state) != 0;
    if (missing && !addToJournal(journalLine(true, 0, 0, 0, path), failure))
        return false;
    bool created = false;
    const int fd = openOwnFileToAppend(path, 0666, created, failure);
    if (fd < 0)
        return false;
    // The unit holds the file's lock until it ends (the descriptor's close releases it): a
    // reader that takes the file away (the database worker's rename of its queue) finds it in
    // use meanwhile, and so does a program that checks before it reads.
    bool opened = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        failure = QStringLiteral("Cannot write %1: the file is in use").arg(path);
    else if (::fstat(fd, &state) != 0)
        failure = systemFailure(QStringLiteral("read the state of"), path);
    else {
        // Until the unit's sync nothing reaches the file, so the note of what it is can wait
        // for that sync: a crash before it finds the created file empty, which the note of
        // its creation is enough to remove.
        m_notes += journalLine(created, state.st_size, state.st_dev, state.st_ino, path);
        opened = true;
    }
    if (opened) {
        File file;
        file.path = path;
        file.fd = fd;
        file.created = created;
        file.device = state.st_dev;
        file.inode = state.st_ino;
        file.noted = true;
        file.folderFlushed = !created;
        m_files.push_back(file);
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
    struct stat state {};
    if (::fstat(m_files[index].fd, &state) != 0) {
        failure = systemFailure(QStringLiteral("read the size of"), path);
        return false;
    }
    // The file grows by the appends still waiting too.
    off_t sizeBefore = state.st_size;
    for (const Append& earlier : m_appends) {
        if (earlier.file == index && earlier.stage != Stage::Written)
            sizeBefore += off_t(earlier.bytes.size());
    }
    m_appends.push_back({index, sizeBefore, bytes.toByteArray(), Stage::Buffered});
    return true;
}

QByteArray AppendTransaction::journalledLines() const {
    QByteArray lines;
    std::vector<bool> noted(m_files.size(), false);
    for (const Append& append : m_appends) {
        if (append.stage == Stage::Buffered)
            continue;
        const File& file = m_files[append.file];
        if (!noted[append.file]) {
            lines +=
                journalLine(file.created, append.sizeBefore, file.device, file.inode, file.path);
            noted[append.file] = true;
        }
        lines += appendLine(append.sizeBefore, file.device, file.inode, file.path, append.bytes);
    }
    return lines.isEmpty() ? lines : lines + CommitLine;
}

bool AppendTransaction::sync(QString& failure) {
    bool synced = false;
    runWhileEventsTurn([&] { synced = commitAndWrite(failure); });
    return synced;
}

bool AppendTransaction::commitAndWrite(QString& failure) {
    // A created file the replay is to complete must still be there after a power cut.
    for (File& file : m_files) {
        if (file.fd < 0 || file.folderFlushed)
            continue;
        if (!syncFolder(QFileInfo(file.path).absolutePath())) {
            failure = systemFailure(QStringLiteral("flush the folder of"), file.path);
            return false;
        }
        file.folderFlushed = true;
    }
    if (!journalBuffered(failure))
        return false;
    for (Append& append : m_appends) {
        if (append.stage != Stage::Journalled)
            continue;
        File& file = m_files[append.file];
        // A write that failed part-way before is begun again from where the append begins.
        struct stat state {};
        if (::fstat(file.fd, &state) != 0 ||
            (state.st_size > append.sizeBefore && ::ftruncate(file.fd, append.sizeBefore) != 0) ||
            !writeAll(file.fd, append.bytes)) {
            failure = systemFailure(QStringLiteral("write"), file.path);
            return false;
        }
        append.stage = Stage::Written;
        file.flushed = false;
    }
    return true;
}

bool AppendTransaction::journalBuffered(QString& failure) {
    const auto buffered = [](const Append& append) {
        return append.stage == Stage::Buffered;
    };
    if (std::none_of(m_appends.begin(), m_appends.end(), buffered))
        return true;
    // An append at a time, so that a large block is not held twice more in memory; only the
    // commit line is flushed, and a crash before it leaves lines the replay rolls back.
    const qint64 recordStart = m_journalSize;
    QByteArray piece = m_notes;
    bool journalled = true;
    for (const Append& append : m_appends) {
        if (!buffered(append))
            continue;
        const File& file = m_files[append.file];
        piece += appendLine(append.sizeBefore, file.device, file.inode, file.path, append.bytes);
        journalled = appendToJournal(m_journalSpec.path, m_journalSize, piece, failure, false);
        if (!journalled)
            break;
        m_journalSize += piece.size();
        piece.clear();
    }
    if (journalled && appendToJournal(m_journalSpec.path, m_journalSize, CommitLine, failure)) {
        m_journalSize += CommitLine.size();
        m_notes.clear();
        for (Append& append : m_appends) {
            if (buffered(append))
                append.stage = Stage::Journalled;
        }
        return true;
    }
    cutJournal(m_journalSpec.path, recordStart);
    m_journalSize = recordStart;
    return false;
}

void AppendTransaction::rollBack(std::size_t mark) {
    bool journalled = false;
    while (m_appends.size() > mark) {
        const Append append = m_appends.back();
        m_appends.pop_back();
        File& file = m_files[append.file];
        if (append.stage != Stage::Buffered) {
            journalled = true;
            if (::ftruncate(file.fd, append.sizeBefore) == 0)
                ::fdatasync(file.fd);
        }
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
    // The files are cut back on the disk before the journal lets the appends go: a crash in
    // between keeps the whole unit.
    if (journalled)
        rewriteJournal();
}

void AppendTransaction::rewriteJournal() {
    // What stays written is put on the disk first, so that it needs no journal while the
    // journal is cut back and written again.
    if (m_journalSize == 0 || !flushFiles())
        return;
    cutJournal(m_journalSpec.path, m_unitStart);
    m_journalSize = m_unitStart;
    const QByteArray kept = m_settlers + journalledLines();
    QString failure;
    if (!kept.isEmpty() && appendToJournal(m_journalSpec.path, m_journalSize, kept, failure))
        m_journalSize += kept.size();
}

bool AppendTransaction::flushFiles() {
    bool flushed = true;
    runWhileEventsTurn([&] {
        for (File& file : m_files) {
            if (file.fd < 0 || file.flushed)
                continue;
            if (::fdatasync(file.fd) == 0)
                file.flushed = true;
            else
                flushed = false;
        }
    });
    return flushed;
}

void AppendTransaction::keepOnCrash() {
    if (m_journalSize == 0 || !flushFiles())
        return;
    removeJournal(m_journalSpec.path);
    m_journalSize = m_unitStart = 0;
}

void AppendTransaction::settleBuffered() {
    const auto buffered = std::find_if(m_appends.begin(), m_appends.end(),
                                       [](const Append& a) { return a.stage != Stage::Written; });
    if (buffered == m_appends.end())
        return;
    const std::size_t first = std::size_t(buffered - m_appends.begin());
    QString failure;
    if (!sync(failure))
        rollBack(first);
}

void AppendTransaction::finish() {
    if (m_finished)
        return;
    settleBuffered();
    // The journal's removal must be durable before anyone acts on the save, and the files
    // before the journal goes: a journal that came back after a power cut would undo
    // clockings the device has already forgotten. A file that cannot be flushed keeps the
    // journal, which the next unit or start replays.
    const bool flushed = flushFiles();
    for (File& file : m_files) {
        if (file.fd >= 0)
            ::close(file.fd);
        file.fd = -1;
    }
    if (m_journalSize > 0 && flushed)
        removeJournal(m_journalSpec.path);
    if (!m_journalHeldElsewhere)
        releaseJournal(m_journalSpec.path);
    m_finished = true;
}

void AppendTransaction::finishLeavingFlush() {
    // A journal this long would make the replay after a crash long, and hold much in memory.
    constexpr qint64 LongestJournalLeft = 16 * 1024 * 1024;
    if (m_finished)
        return;
    settleBuffered();
    if (m_journalHeldElsewhere || m_journalSize == 0 || m_journalSize > LongestJournalLeft) {
        finish();
        return;
    }
    LeftToFlush left;
    left.journalSize = m_journalSize;
    for (File& file : m_files) {
        if (file.fd < 0)
            continue;
        if (file.flushed) {
            ::close(file.fd);
        } else {
            left.files.push_back({file.path, file.fd, file.device, file.inode});
        }
        file.fd = -1;
    }
    leaveToFlush(m_journalSpec.path, std::move(left));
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
    const auto leftAlone = [&](const Noted& noted, const QString& why) {
        if (!why.isEmpty() && journal.leftAlone)
            journal.leftAlone(QStringLiteral("The journal %1 of an interrupted save names "
                                             "%2, which %3: the file was left alone")
                                  .arg(journal.path, noted.path, why));
    };
    for (const JournalPart& part : parseJournal(lines)) {
        if (part.committed && (part.settlers.empty() || settled(part))) {
            for (const Appended& appended : part.appends)
                leftAlone(appended.file, redoAppend(journal, appended));
            continue;
        }
        for (auto noted = part.files.crbegin(); noted != part.files.crend(); ++noted)
            leftAlone(*noted, undoAppends(journal, *noted));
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
