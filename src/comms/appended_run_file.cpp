#include "comms/appended_run_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/file_in_use.h"
#include "platform/own_file.h"
#include "settings/data_paths.h"

namespace kl::comms {

using namespace Qt::StringLiterals;

AppendedRunFile::~AppendedRunFile() {
    close();
}

void AppendedRunFile::restart() {
    close();
    m_written.clear();
}

void AppendedRunFile::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool AppendedRunFile::isHeldByAnotherProgram(const QString& path) const {
    if (m_fd < 0 || path != m_path)
        return platform::isFileInUse(path);
    // The open file answers without a look-up by name.
    return platform::isLockedElsewhere(m_fd);
}

bool AppendedRunFile::appendLine(const QString& path, const QByteArray& line, QString& failure) {
    if (isHeldByAnotherProgram(path)) {
        failure = path + u": the file is in use by another program"_s;
        return false;
    }
    m_locksLookedAt = std::chrono::steady_clock::now();
    if (m_fd >= 0 && path == m_path && openFileInPlace())
        return appendToOpenFile(line, failure);
    return replaceWith(path, line, failure);
}

bool AppendedRunFile::appendFrequentLine(const QString& path, const QByteArray& line,
                                         QString& failure) {
    if (m_fd >= 0 && path == m_path &&
        std::chrono::steady_clock::now() - m_locksLookedAt < LocksLookedAtLeastEvery &&
        openFileInPlace())
        return appendToOpenFile(line, failure);
    return appendLine(path, line, failure);
}

// False once another program removed the open file or put another in its place: lines
// appended to it would reach no reader, so the next line writes the run's lines anew.
// Only the link count is asked for: a look that asks for the file's times makes the system
// stamp the next write with a finer time, which costs more than the look itself.
bool AppendedRunFile::openFileInPlace() const {
    struct statx onDisk {};
    return ::statx(m_fd, "", AT_EMPTY_PATH, STATX_NLINK, &onDisk) == 0 && onDisk.stx_nlink > 0;
}

bool AppendedRunFile::replaceWith(const QString& path, const QByteArray& line, QString& failure) {
    close();
    if (!platform::replaceFileAtomically(path, m_written + line, settings::DataFileMode, failure,
                                         platform::Durability::ForReadersOnly))
        return false;
    m_written += line;
    bool created = false;
    QString refused;
    // A file that cannot be kept open is replaced whole again at the next line.
    m_fd = platform::openOwnFileToAppend(path, settings::DataFileMode, created, refused);
    if (m_fd >= 0)
        m_path = path;
    return true;
}

bool AppendedRunFile::appendToOpenFile(const QByteArray& line, QString& failure) {
    if (platform::writeAll(m_fd, line)) {
        m_written += line;
        return true;
    }
    failure = m_path + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
    // Whatever part of the line went on comes off; the next line replaces the file whole.
    if (::ftruncate(m_fd, m_written.size()) != 0)
        failure += u" (the part written could not be taken back off)"_s;
    close();
    return false;
}

} // namespace kl::comms
