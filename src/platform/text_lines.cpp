#include "platform/text_lines.h"

#include <cerrno>

#include <sys/file.h>
#include <unistd.h>

#include <QFile>

#include "platform/own_file.h"

namespace kl::platform {

namespace {

// CR LF, LF and a lone CR each end a line, as the line reader of the Windows programs that
// write these files does.
void splitLines(const QByteArray& bytes, QStringList& lines) {
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        lines.append(QString::fromLatin1(data + start, end - start));
        if (end < size && data[end] == '\r')
            ++end;
        if (end < size && data[end] == '\n')
            ++end;
        start = end;
    }
}

} // namespace

namespace {

// Reads the open `file` at `path` whole under a shared lock.
TextReadStatus readLockedLines(QFile& file, const QString& path, QStringList& lines,
                               QString& failure) {
    if (::flock(file.handle(), LOCK_SH | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            failure = QStringLiteral("The file %1 is in use by another program").arg(path);
            return TextReadStatus::InUse;
        }
        // A file system without locks still lets us read.
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        failure = QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString());
        return TextReadStatus::Unreadable;
    }
    splitLines(bytes, lines);
    return TextReadStatus::Read;
}

} // namespace

namespace {

// Opens the file at `path` as openFileToRead does for `trust` and reads it whole.
TextReadStatus readLinesOf(const QString& path, FileTrust trust, QStringList& lines,
                           QString& failure, uid_t& owner) {
    lines.clear();
    const FileToRead opened = openFileToRead(path, trust);
    if (opened.missing) {
        failure = QStringLiteral("The file %1 does not exist").arg(path);
        return TextReadStatus::Missing;
    }
    if (opened.fd < 0) {
        failure = opened.failure;
        return TextReadStatus::Unreadable;
    }
    owner = opened.state.st_uid;
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
        failure = QStringLiteral("Cannot open the file %1: %2").arg(path, file.errorString());
        ::close(opened.fd);
        return TextReadStatus::Unreadable;
    }
    return readLockedLines(file, path, lines, failure);
}

} // namespace

TextReadStatus readLatin1Lines(const QString& path, QStringList& lines, QString& failure) {
    uid_t owner = 0;
    return readLinesOf(path, FileTrust::OwnFile, lines, failure, owner);
}

TextReadStatus readPlainLatin1Lines(const QString& path, QStringList& lines, QString& failure,
                                    uid_t& owner) {
    return readLinesOf(path, FileTrust::AnyOwner, lines, failure, owner);
}

QStringList latin1Lines(const QByteArray& bytes) {
    QStringList lines;
    splitLines(bytes, lines);
    return lines;
}

QByteArray latin1CrlfLines(const QStringList& lines) {
    QByteArray bytes;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    bytes.reserve(size);
    for (const QString& line : lines) {
        bytes += line.toLatin1();
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace kl::platform
