/*
 * Streams new contents into a private temporary file beside the path and writes them out a
 * megabyte at a time; commit flushes, fsyncs, closes and renames the temporary over the path. The
 * temporary is created on the first write. A failing step records its reason and removes the
 * temporary, and later writes and commits return that same reason. The destructor discards
 * anything not committed.
 */
#include "platform/streamed_replacement.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/private_folder.h"

namespace kl::platform {

namespace {

// The buffer goes to the file once it holds this many bytes (1 MiB); open reserves a quarter more
// for the append that crosses it.
constexpr qsizetype WrittenAtOnce = 1 << 20;

} // namespace

StreamedReplacement::StreamedReplacement(QString path) : m_path(std::move(path)) {}

StreamedReplacement::~StreamedReplacement() {
    discard();
}

QString StreamedReplacement::fail(const char* step) {
    m_failure = QStringLiteral("cannot write %1: %2 failed (%3)")
                    .arg(m_path, QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
    discard();
    return m_failure;
}

bool StreamedReplacement::open(QString& failure) {
    // mkostemp fills in the trailing "XXXXXX" in place, so m_temporary then holds the real name
    // used by rename and unlink.
    m_temporary = QFile::encodeName(m_path) + TemporaryMarker + "XXXXXX";
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0) {
        // Cleared before fail so that discard does not unlink a name that was never created.
        m_temporary.clear();
        failure = fail("creating a temporary file");
        return false;
    }
    if (::fchmod(m_fd, PrivateFileMode) != 0) {
        failure = fail("setting the permissions");
        return false;
    }
    m_buffer.reserve(WrittenAtOnce + WrittenAtOnce / 4);
    return true;
}

bool StreamedReplacement::write(QByteArrayView bytes, QString& failure) {
    if (!m_failure.isEmpty()) {
        failure = m_failure;
        return false;
    }
    if (m_fd < 0 && !open(failure))
        return false;
    m_buffer += bytes;
    return m_buffer.size() < WrittenAtOnce || writeBuffered(failure);
}

bool StreamedReplacement::writeBuffered(QString& failure) {
    if (!writeAll(m_fd, m_buffer)) {
        failure = fail("writing");
        return false;
    }
    m_buffer.clear();
    return true;
}

bool StreamedReplacement::commit(QString& failure) {
    // The empty write reuses the stored-failure check and opens the temporary even when nothing
    // was written before commit.
    if (!write({}, failure) || !writeBuffered(failure))
        return false;
    if (::fsync(m_fd) != 0) {
        failure = fail("flushing");
        return false;
    }
    // m_fd is reset before closing so that discard, which fail calls, never closes the descriptor
    // a second time.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0) {
        failure = fail("closing");
        return false;
    }
    if (::rename(m_temporary.constData(), QFile::encodeName(m_path).constData()) != 0) {
        failure = fail("renaming");
        return false;
    }
    m_temporary.clear();
    // The file is replaced either way; a folder that cannot be synced only loses the guarantee
    // that the rename survives a power cut.
    syncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

void StreamedReplacement::discard() {
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
    m_buffer = QByteArray();
}

} // namespace kl::platform
