/*
 * Keeps a parsed copy of each INI file, keyed by absolute path, and reuses it while the file's
 * stamp from stat is unchanged. Every public read and write goes through current(), which returns
 * the cached entry or rereads and reparses the file when its stamp changed. A batch, or a read
 * pass for reading, makes current() skip the disk. Outside a batch, writes change a copy of the
 * entry, store it atomically, and replace the cached entry only once the file is written; inside
 * one, they change the entry and commitBatch stores it once. ProfileBatch and ProfileReadPass pair
 * the begin and end calls by scope.
 */
#include "platform/profile_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"

namespace kl::platform {

namespace {

// Far beyond any settings file (thousands of zone lines take less than a megabyte), and
// small enough that reading one never stalls the start.
constexpr qint64 MaxProfileBytes = 16 * 1024 * 1024;

// The settings are read key by key with one path: its absolute form is worked out once (a
// relative path's depends on the working folder, so it is worked out every time).
QString absolute(const QString& path) {
    // thread_local gives each thread its own one-path cache, with no lock shared between threads.
    thread_local QString lastPath;
    thread_local QString lastAbsolute;
    // A relative path is resolved anew each time, as a change of working folder would change its
    // answer.
    if (!path.startsWith(QLatin1Char('/')))
        return QFileInfo(path).absoluteFilePath();
    if (path != lastPath) {
        lastAbsolute = QFileInfo(path).absoluteFilePath();
        lastPath = path;
    }
    return lastAbsolute;
}

// The file's bytes, at most one past MaxProfileBytes, in a buffer the size the file had when
// its stamp was taken: a QIODevice::read of MaxProfileBytes would hold twice that for as long
// as the text is kept.
QByteArray readAtMost(QFile& file, qint64 sizeSeen) {
    // One byte beyond the stamped size shows growth. Example: stamped at 1000 bytes, buffer 1001;
    // if the file is now 1500, got is 1001, and the rest is read up to the limit, giving 1500
    // bytes.
    QByteArray bytes(sizeSeen + 1, Qt::Uninitialized);
    const qint64 got = file.read(bytes.data(), bytes.size());
    // A failed read returns -1 and leaves the buffer empty; the caller checks file.error().
    bytes.resize(std::max<qint64>(got, 0));
    // Grown since: the rest up to the limit, for the caller to refuse.
    if (got > sizeSeen)
        bytes += file.read(MaxProfileBytes + 1 - got);
    return bytes;
}

} // namespace

bool ProfileFiles::stampOf(const QString& path, FileStamp& stamp, QString& failure) {
    struct stat info {};
    // A missing file, or a missing folder on the way to it, counts as success with this empty
    // stamp, which current() caches as an empty text.
    stamp = FileStamp{};
    // stat follows links, so a link to a regular file is read through, and a link to anything else
    // is refused below.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        failure = QStringLiteral("cannot read %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // A FIFO or a device (or a link to one) would block the read or never end it.
    if (!S_ISREG(info.st_mode)) {
        failure = QStringLiteral("cannot read %1: it is not a regular file").arg(path);
        return false;
    }
    // Checked before any read, so an oversized file is never loaded.
    if (info.st_size > MaxProfileBytes) {
        failure = QStringLiteral("cannot read %1: it holds %2 bytes, more than a settings file "
                                 "can (%3)")
                      .arg(path)
                      .arg(qint64(info.st_size))
                      .arg(MaxProfileBytes);
        return false;
    }
    stamp = fileStampOf(info);
    return true;
}

ProfileFiles::Entry* ProfileFiles::current(const QString& path, QString& failure, Purpose purpose) {
    auto found = m_files.find(path);
    // With a batch open, the entry holds the collected writes and the disk is not asked. A read
    // pass only skips the disk for reads, so a write still checks the stamp.
    if (found != m_files.end() &&
        (found->batchDepth > 0 || (found->readPassDepth > 0 && purpose == Purpose::Reading)))
        return &*found;
    // A reread entry keeps the read-pass depth, so a write during a pass does not end the pass;
    // batchDepth needs no carrying, as it returned above when above zero.
    const int readPassDepth = found != m_files.end() ? found->readPassDepth : 0;
    FileStamp stamp;
    if (!stampOf(path, stamp, failure))
        return nullptr;
    // An unchanged stamp means the file on disk is the one already parsed.
    if (found != m_files.end() && found->stamp == stamp)
        return &*found;

    Entry entry;
    entry.stamp = stamp;
    entry.readPassDepth = readPassDepth;
    if (stamp.exists) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            failure = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            return nullptr;
        }
        const QByteArray bytes = readAtMost(file, stamp.size);
        // A read error shows only on the device, not in the returned bytes.
        if (file.error() != QFileDevice::NoError) {
            failure = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            return nullptr;
        }
        // More than the limit here means the file grew between stat and read.
        if (bytes.size() > MaxProfileBytes) {
            failure = QStringLiteral("cannot read %1: it grew past %2 bytes while being read")
                          .arg(path)
                          .arg(MaxProfileBytes);
            return nullptr;
        }
        entry.text = ProfileText::parse(bytes);
        entry.bytes = bytes;
    }
    // Replaces any older entry for the path; the returned pointer is into m_files, so callers use
    // it before anything else is inserted.
    return &*m_files.insert(path, std::move(entry));
}

bool ProfileFiles::readValue(const QString& path, const QString& section, const QString& key,
                             std::optional<QString>& value, QString& failure) {
    value.reset();
    const Entry* entry = current(absolute(path), failure);
    if (!entry)
        return false;
    value = entry->text.value(section, key);
    return true;
}

bool ProfileFiles::readText(const QString& path, ProfileText& text, QString& failure) {
    const Entry* entry = current(absolute(path), failure);
    if (!entry)
        return false;
    text = entry->text;
    return true;
}

bool ProfileFiles::readBytes(const QString& path, QByteArray& bytes, QString& failure) {
    bytes.clear();
    const Entry* entry = current(absolute(path), failure);
    if (!entry)
        return false;
    bytes = entry->bytes;
    return true;
}

std::optional<qsizetype> ProfileFiles::keyLineNumber(const QString& path, const QString& section,
                                                     const QString& key) {
    QString ignored;
    const Entry* entry = current(absolute(path), ignored);
    // The reason is dropped: an unreadable file gives no line number, as a missing one does.
    return entry ? entry->text.keyLineNumber(section, key) : std::nullopt;
}

bool ProfileFiles::readSection(const QString& path, const QString& section, QStringList& lines,
                               QString& failure) {
    lines.clear();
    const Entry* entry = current(absolute(path), failure);
    if (!entry)
        return false;
    // A missing section gives an empty list rather than a failure.
    lines = entry->text.sectionLines(section).value_or(QStringList());
    return true;
}

bool ProfileFiles::store(const QString& path, Entry& entry, QString& failure) {
    QByteArray bytes = entry.text.serialize();
    // A save writes every key each time; when none changed, the file is not replaced (and
    // flushed to the disk) for nothing.
    if (entry.stamp.exists && bytes == entry.bytes)
        return true;
    // On failure the entry is untouched; callers pass a copy, so their cached entry still matches
    // the file.
    if (!replacePrivateFileAtomically(path, bytes, failure))
        return false;
    entry.bytes = std::move(bytes);
    QString stampFailure;
    // Restamping makes the next current() see this write as the file's own and skip a reparse. An
    // empty stamp after a failed stat makes the next current() compare unequal while the file
    // exists, and read it again.
    if (!stampOf(path, entry.stamp, stampFailure))
        entry.stamp = FileStamp{};
    return true;
}

bool ProfileFiles::writeValue(const QString& path, const QString& section, const QString& key,
                              const QString& value, QString& failure) {
    const QString file = absolute(path);
    Entry* entry = current(file, failure, Purpose::Writing);
    if (!entry)
        return false;
    if (entry->batchDepth > 0) {
        bool changedLine = false;
        // Only the first failure in a batch is kept, and the commit reports that one.
        if (!entry->text.setValue(section, key, value, failure, &changedLine)) {
            if (entry->batchFailure.isEmpty())
                entry->batchFailure = failure;
            return false;
        }
        // A batch that sets every key to what it holds leaves nothing to build or write.
        entry->changed = entry->changed || changedLine;
        return true;
    }
    // Working on a copy keeps the cached entry equal to the file when the value is refused or the
    // store fails.
    Entry changed = *entry;
    if (!changed.text.setValue(section, key, value, failure))
        return false;
    if (!store(file, changed, failure))
        return false;
    *entry = std::move(changed);
    return true;
}

bool ProfileFiles::removeLines(const QString& path, QString& failure,
                               const std::function<bool(ProfileText&)>& remove) {
    const QString file = absolute(path);
    Entry* entry = current(file, failure, Purpose::Writing);
    if (!entry)
        return false;
    if (entry->batchDepth > 0) {
        if (remove(entry->text))
            entry->changed = true;
        return true;
    }
    Entry changed = *entry;
    // Nothing removed means nothing to write, and counts as success.
    if (!remove(changed.text))
        return true;
    if (!store(file, changed, failure))
        return false;
    *entry = std::move(changed);
    return true;
}

bool ProfileFiles::removeValue(const QString& path, const QString& section, const QString& key,
                               QString& failure) {
    return removeLines(path, failure,
                       [&](ProfileText& text) { return text.removeKey(section, key); });
}

bool ProfileFiles::removeSectionKeys(const QString& path, const QString& section, QString& failure,
                                     const ProfileText::LineFilter& remove) {
    return removeLines(path, failure,
                       [&](ProfileText& text) { return text.removeSectionKeys(section, remove); });
}

void ProfileFiles::beginBatch(const QString& path) {
    const QString file = absolute(path);
    QString failure;
    Entry* entry = current(file, failure);
    // An unreadable file still gets an entry, so the depth is counted and the commit reports the
    // read failure instead of writing over the file.
    if (!entry) {
        entry = &*m_files.insert(file, Entry{});
        entry->batchFailure = failure;
    }
    ++entry->batchDepth;
}

bool ProfileFiles::commitBatch(const QString& path, QString& failure) {
    const QString file = absolute(path);
    auto found = m_files.find(file);
    // A commit with no batch open on the file fails instead of writing.
    if (found == m_files.end() || found->batchDepth == 0) {
        failure = QStringLiteral("no batch is open on %1").arg(file);
        return false;
    }
    // An inner level only closes itself; the outermost commit writes.
    if (--found->batchDepth > 0)
        return true;
    bool stored = true;
    if (!found->batchFailure.isEmpty()) {
        failure = found->batchFailure;
        stored = false;
    } else if (found->changed) {
        stored = store(file, *found, failure);
    }
    // After a success the entry stays, with its new stamp and bytes. After a failure it is
    // dropped, so the next read parses the disk again.
    if (stored)
        found->changed = false;
    else
        m_files.erase(found);
    return stored;
}

void ProfileFiles::discardBatch(const QString& path) {
    auto found = m_files.find(absolute(path));
    if (found == m_files.end() || found->batchDepth == 0)
        return;
    // Only the outermost discard drops the entry and the writes collected in it; inner levels
    // leave them for the outer one.
    if (--found->batchDepth == 0)
        m_files.erase(found);
}

void ProfileFiles::beginReadPass(const QString& path) {
    // Reading now, with the failure ignored, fills the cache before the depth is raised.
    QString ignored;
    // A file that cannot be read now is simply read, and fails, key by key.
    if (Entry* entry = current(absolute(path), ignored))
        ++entry->readPassDepth;
}

void ProfileFiles::endReadPass(const QString& path) {
    auto found = m_files.find(absolute(path));
    // An end with no matching begin, or for a file no longer cached, is ignored.
    if (found != m_files.end() && found->readPassDepth > 0)
        --found->readPassDepth;
}

ProfileBatch::ProfileBatch(ProfileFiles& files, QString path)
    : m_files(files), m_path(std::move(path)) {
    m_files.beginBatch(m_path);
}

ProfileBatch::~ProfileBatch() {
    // An uncommitted batch is discarded when the guard goes out of scope.
    if (m_open)
        m_files.discardBatch(m_path);
}

bool ProfileBatch::commit(QString& failure) {
    // Cleared before committing, since commitBatch closes this level even when it fails, and the
    // destructor must not close it twice.
    m_open = false;
    return m_files.commitBatch(m_path, failure);
}

ProfileReadPass::ProfileReadPass(ProfileFiles& files, QString path)
    : m_files(files), m_path(std::move(path)) {
    m_files.beginReadPass(m_path);
}

ProfileReadPass::~ProfileReadPass() {
    m_files.endReadPass(m_path);
}

} // namespace kl::platform
