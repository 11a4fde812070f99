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

#include <QFile>
#include <QFileInfo>

#include "platform/private_folder.h"
#include "platform/wildcard.h"

namespace kl::platform {

namespace {

QString systemError(const QString& path, const char* step, int error) {
    return QStringLiteral("cannot write %1: %2 failed (%3)")
        .arg(path, QLatin1String(step), QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

bool writeAll(int fd, QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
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

namespace {

// The suffix mkostemp() puts after the target's name: "." and six letters or digits.
constexpr qsizetype TemporarySuffixLength = 7;

bool isTemporaryOf(const QString& name, const QStringList& targetPatterns) {
    if (name.size() <= TemporarySuffixLength ||
        name[name.size() - TemporarySuffixLength] != QLatin1Char('.'))
        return false;
    for (qsizetype i = name.size() - TemporarySuffixLength + 1; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 128 || !std::isalnum(int(c)))
            return false;
    }
    const QStringView target = QStringView(name).first(name.size() - TemporarySuffixLength);
    return std::any_of(targetPatterns.begin(), targetPatterns.end(), [&](const QString& pattern) {
        return matchesWildcard(pattern, target, Qt::CaseSensitive);
    });
}

} // namespace

int removeInterruptedReplacements(const QString& folder, const QStringList& targetPatterns) {
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return 0;
    int removed = 0;
    const int fd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        struct stat state {};
        if (!isTemporaryOf(QFile::decodeName(entry->d_name), targetPatterns) ||
            ::fstatat(fd, entry->d_name, &state, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(state.st_mode) || state.st_uid != ::geteuid())
            continue;
        if (::unlinkat(fd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(listing);
    if (removed > 0)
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
    mode_t mode = modeOfNewFile(path, newFileMode);
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0) {
        if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            failure = QStringLiteral("cannot write %1: the file is read-only").arg(path);
            return false;
        }
        // A file that others could change is never written back as such.
        if (existingMode == ExistingMode::Keep)
            mode = existing.st_mode & 07777 & ~mode_t(S_IWGRP | S_IWOTH);
    }

    temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        failure = systemError(path, "creating a temporary file", errno);
        return false;
    }
    const char* step = nullptr;
    int error = 0;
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
    if (step) {
        failure = systemError(path, step, error);
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

bool renameInPlace(const QString& path, const QByteArray& temporary, Durability durability,
                   QString& failure) {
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
    discard();
    if (!writeTemporary(path, bytes, newFileMode, ExistingMode::Keep, Durability::Forced,
                        m_temporary, failure)) {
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
    const QByteArray temporary = std::exchange(m_temporary, QByteArray());
    return renameInPlace(m_path, temporary, Durability::Forced, failure);
}

void PreparedReplacement::discard() {
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

bool replacePrivateFileAtomically(const QString& path, const QByteArray& bytes, QString& failure) {
    return replaceFile(path, bytes, PrivateFileMode, ExistingMode::Replace, Durability::Forced,
                       failure);
}

} // namespace kl::platform
