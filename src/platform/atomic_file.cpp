/*
 * Replaces files through a temporary file beside them and a rename, so that readers and crashes
 * see the old content or the new content whole, and removes temporaries that interrupted
 * replacements left behind. writeTemporary creates the temporary, sets its mode, fills it and,
 * when asked, flushes it. renameInPlace moves it over the target and, for forced durability,
 * flushes the folder. replaceFile chains the two steps, while PreparedReplacement keeps the
 * temporary between them so the rename can come later. writeAll, readAllAt and syncFolder serve
 * callers elsewhere and report failures through errno.
 */
#include "platform/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/private_folder.h"
#include "platform/program_folder.h"
#include "platform/wildcard.h"

namespace kl::platform {

namespace {

// Built from the errno value captured right after the failing call, since later calls such as
// close or unlink may overwrite errno.
QString systemError(const QString& path, const char* step, int error) {
    return QStringLiteral("cannot write %1: %2 failed (%3)")
        .arg(path, QLatin1String(step), QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

bool writeAll(int fd, QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    // write() may take fewer bytes than asked, so the loop moves on by what each call took. EINTR
    // retries the same chunk, and any other error stops with errno left for the caller.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

bool readAllAt(int fd, qint64 offset, QByteArray& into) {
    qsizetype done = 0;
    while (done < into.size()) {
        // pread leaves the descriptor's offset alone. A read of zero means the file ended before
        // `into` was full, and errno is then set to EIO so callers see a cause as with any other
        // failure.
        const ssize_t read = ::pread(fd, into.data() + done,
                                     static_cast<size_t>(into.size() - done), off_t(offset + done));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0) {
            if (read == 0)
                errno = EIO;
            return false;
        }
        done += read;
    }
    return true;
}

namespace {

// The random part mkostemp() puts at the end of a temporary file's name.
constexpr qsizetype RandomPartLength = 6;

QLatin1StringView temporaryMarker() {
    return QLatin1StringView(TemporaryMarker);
}

// A name matches only when it ends in the marker plus exactly six ASCII letters or digits, and the
// part before that matches a pattern. For "a.ini" followed by the marker and "Ab3dE9", "a.ini" is
// tested against the patterns. A name no longer than that suffix has no target and is refused.
bool isTemporaryOf(const QString& name, const QStringList& targetPatterns) {
    const qsizetype suffixLength = temporaryMarker().size() + RandomPartLength;
    if (name.size() <= suffixLength)
        return false;
    const QStringView suffix = QStringView(name).last(suffixLength);
    if (!suffix.startsWith(temporaryMarker()))
        return false;
    // The ASCII test comes first because std::isalnum accepts only values an unsigned char can
    // hold.
    for (const QChar c : suffix.last(RandomPartLength)) {
        if (c.unicode() >= 128 || !std::isalnum(int(c.unicode())))
            return false;
    }
    const QStringView target = QStringView(name).first(name.size() - suffixLength);
    return std::any_of(targetPatterns.begin(), targetPatterns.end(), [&](const QString& pattern) {
        return matchesWildcard(pattern, target, Qt::CaseSensitive);
    });
}

// Compares the modification time, to the nanosecond, with the run's start. A file changed at or
// after startedAt may belong to a replacement under way, so it is kept.
bool changedBefore(const struct stat& state, std::chrono::system_clock::time_point moment) {
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(state.st_mtim.tv_sec) +
            std::chrono::nanoseconds(state.st_mtim.tv_nsec)));
    return changed < moment;
}

} // namespace

QStringList removeInterruptedReplacements(const QString& folder, const QStringList& targetPatterns,
                                          std::chrono::system_clock::time_point startedAt) {
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return {};
    QStringList removed;
    // fstatat and unlinkat work through the listed folder's own descriptor. AT_SYMLINK_NOFOLLOW
    // makes a link fail the S_ISREG test instead of being followed.
    const int fd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        struct stat state {};
        if (!isTemporaryOf(name, targetPatterns) ||
            ::fstatat(fd, entry->d_name, &state, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(state.st_mode) || state.st_uid != ::geteuid() ||
            !changedBefore(state, startedAt))
            continue;
        // A failed unlink is passed over, so only files actually removed are reported. The folder
        // is synced once after the loop to make the removals durable.
        if (::unlinkat(fd, entry->d_name, 0) == 0)
            removed << QDir(folder).filePath(name);
    }
    ::closedir(listing);
    if (!removed.isEmpty())
        syncFolder(folder);
    return removed;
}

bool syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

namespace {

enum class ExistingMode { Keep, Replace };

// Writes `bytes` to a new temporary file beside `path`, flushed, and names it in `temporary`.
bool writeTemporary(const QString& path, const QByteArray& bytes, mode_t newFileMode,
                    ExistingMode existingMode, Durability durability, QByteArray& temporary,
                    QString& failure) {
    const QByteArray target = QFile::encodeName(path);
    // Starts as what modeOfNewFile gives for `path`. An existing file keeps that mode when it is
    // in the program folder or under ExistingMode::Replace.
    mode_t mode = modeOfNewFile(path, newFileMode);
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0) {
        // A file with no write bit for anyone is refused before any temporary exists, even when
        // the user could still rename over it.
        if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            failure = QStringLiteral("cannot write %1: the file is read-only").arg(path);
            return false;
        }
        // A file that others could change is never written back as such; in the program
        // folder, the user's alone, a file is written back private whatever mode it had.
        if (existingMode == ExistingMode::Keep && !isInProgramFolder(path))
            mode = existing.st_mode & 07777 & ~mode_t(S_IWGRP | S_IWOTH);
    }

    // mkostemp overwrites the trailing XXXXXX in place, so `temporary` ends up holding the real
    // name, in the form isTemporaryOf recognises. O_CLOEXEC keeps the descriptor out of child
    // processes.
    temporary = target + TemporaryMarker + "XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        failure = systemError(path, "creating a temporary file", errno);
        return false;
    }
    const char* step = nullptr;
    int error = 0;
    // Records the first failing step with its errno. The chain below stops there, and close still
    // runs so the descriptor is never leaked; close's own error is reported only when nothing
    // failed before it.
    auto fail = [&](const char* what) {
        step = what;
        error = errno;
    };
    if (::fchmod(fd, mode) != 0)
        fail("setting the permissions");
    else if (!writeAll(fd, bytes))
        fail("writing");
    else if (durability == Durability::Forced && ::fsync(fd) != 0)
        fail("flushing");
    if (::close(fd) != 0 && !step)
        fail("closing");
    // On any failure the temporary is unlinked, so nothing is left beside the target.
    if (step) {
        failure = systemError(path, step, error);
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

bool renameInPlace(const QString& path, const QByteArray& temporary, Durability durability,
                   QString& failure) {
    // A rename over an existing path replaces it in one step only within one filesystem, which is
    // why the temporary is made in the target's folder. On failure the temporary is removed and
    // the target stays as it was.
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        failure = systemError(path, "renaming", errno);
        ::unlink(temporary.constData());
        return false;
    }
    // The file is replaced either way; a folder that cannot be synced only loses the
    // guarantee that the rename survives a power cut.
    if (durability == Durability::Forced)
        syncFolder(QFileInfo(path).absolutePath());
    return true;
}

bool replaceFile(const QString& path, const QByteArray& bytes, mode_t newFileMode,
                 ExistingMode existingMode, Durability durability, QString& failure) {
    QByteArray temporary;
    // The rename runs only once the temporary was fully written and closed.
    return writeTemporary(path, bytes, newFileMode, existingMode, durability, temporary, failure) &&
           renameInPlace(path, temporary, durability, failure);
}

} // namespace

bool replaceFileAtomically(const QString& path, const QByteArray& bytes, mode_t newFileMode,
                           QString& failure, Durability durability) {
    return replaceFile(path, bytes, newFileMode, ExistingMode::Keep, durability, failure);
}

PreparedReplacement::~PreparedReplacement() {
    discard();
}

bool PreparedReplacement::prepare(const QString& path, const QByteArray& bytes, mode_t newFileMode,
                                  QString& failure) {
    // Preparing again first drops an earlier temporary that was never committed.
    discard();
    if (!writeTemporary(path, bytes, newFileMode, ExistingMode::Keep, Durability::Forced,
                        m_temporary, failure)) {
        // writeTemporary may have put a name here and then unlinked it. Clearing it keeps
        // discard() from unlinking that name again and commit() from renaming it.
        m_temporary.clear();
        return false;
    }
    m_path = path;
    return true;
}

bool PreparedReplacement::commit(QString& failure) {
    if (m_temporary.isEmpty()) {
        failure = QStringLiteral("nothing was prepared to replace %1").arg(m_path);
        return false;
    }
    // Taking the name out first leaves nothing for the destructor's discard(): after success the
    // name no longer exists, and after failure renameInPlace has already unlinked it.
    const QByteArray temporary = std::exchange(m_temporary, QByteArray());
    return renameInPlace(m_path, temporary, Durability::Forced, failure);
}

void PreparedReplacement::discard() {
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

// ExistingMode::Replace skips taking over the old file's mode bits, so the result gets the mode
// derived from PrivateFileMode whatever the file had before.
bool replacePrivateFileAtomically(const QString& path, const QByteArray& bytes, QString& failure) {
    return replaceFile(path, bytes, PrivateFileMode, ExistingMode::Replace, Durability::Forced,
                       failure);
}

} // namespace kl::platform
