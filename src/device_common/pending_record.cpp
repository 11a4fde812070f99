#include "device_common/pending_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QFile>

#include "model/clock_record.h"
#include "platform/atomic_file.h"
#include "platform/own_file.h"
#include "platform/program_folder.h"
#include "platform/safe_file_name.h"

namespace kl::device_common {

namespace {

using namespace Qt::StringLiterals;

// A clock's number as part of a file name: as it is when it is a safe name part, else its
// bytes in hex, so that no number can choose another folder or collide with a safe one.
QString namePart(const QString& number) {
    if (platform::isSafeNamePart(number))
        return number;
    return u'x' + QString::fromLatin1(number.toUtf8().toHex());
}

// Appends `identity` to `bytes` with its backslashes, line feeds and carriage returns escaped,
// copying the runs between them whole.
void appendEscaped(QByteArray& bytes, const QString& identity) {
    const QByteArray utf8 = identity.toUtf8();
    qsizetype copied = 0;
    for (qsizetype at = 0; at < utf8.size(); ++at) {
        const char c = utf8[at];
        const char* escape = c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
        if (!escape)
            continue;
        bytes += QByteArrayView(utf8).sliced(copied, at - copied);
        bytes += escape;
        copied = at + 1;
    }
    bytes += QByteArrayView(utf8).sliced(copied);
}

QString unescaped(QByteArrayView line) {
    QByteArray bytes;
    bytes.reserve(line.size());
    for (qsizetype at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c != '\\' || at + 1 == line.size()) {
            bytes += c;
            continue;
        }
        const char next = line[++at];
        bytes += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return QString::fromUtf8(bytes);
}

} // namespace

PendingRecord::PendingRecord(const model::ClockRecord& clock)
    : m_path(platform::programPath(u"PendingClockings_%1-%2.txt"_s.arg(
          namePart(clock.SiteNumber), namePart(clock.ClockNumber)))) {}

bool PendingRecord::load(QSet<QString>& identities, QString& failure) const {
    identities.clear();
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        failure = u"%1 cannot be read: %2"_s.arg(m_path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // The record decides which clockings are skipped and cleared: one that is not the
    // program's own plain file could make a download drop clockings it never saved.
    struct stat state {};
    if (::fstat(fd, &state) != 0 ||
        !(failure = platform::notOwnFileReason(m_path, state)).isEmpty()) {
        if (failure.isEmpty())
            failure = u"%1 cannot be read"_s.arg(m_path);
        ::close(fd);
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
        ::close(fd);
        failure = u"%1 cannot be read"_s.arg(m_path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError) {
        failure = u"%1 cannot be read: %2"_s.arg(m_path, file.errorString());
        return false;
    }
    for (const QByteArray& line : bytes.split('\n'))
        if (!line.isEmpty())
            identities.insert(unescaped(line));
    return true;
}

void PendingRecord::appendLine(QByteArray& lines, const QString& identity) {
    // Most identities are plain ASCII with nothing to escape, and are copied as they are.
    const bool plain = std::all_of(identity.begin(), identity.end(), [](QChar c) {
        return c.unicode() < 0x80 && c != u'\\' && c != u'\n' && c != u'\r';
    });
    if (!plain) {
        appendEscaped(lines, identity);
        lines += '\n';
        return;
    }
    const qsizetype at = lines.size();
    lines.resize(at + identity.size() + 1);
    char* out = lines.data() + at;
    for (const QChar c : identity)
        *out++ = char(c.unicode());
    *out = '\n';
}

bool PendingRecord::replace(const QSet<QString>& identities, QString& failure) const {
    qsizetype size = 0;
    for (const QString& identity : identities)
        size += identity.size() + 1;
    QByteArray lines;
    lines.reserve(size);
    for (const QString& identity : identities)
        appendLine(lines, identity);
    return platform::replacePrivateFileAtomically(m_path, lines, failure);
}

} // namespace kl::device_common
