#include "device_common/pending_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include "device_common/record_identity.h"
#include "model/clock_record.h"
#include "platform/atomic_file.h"
#include "platform/own_file.h"
#include "platform/program_folder.h"
#include "platform/safe_file_name.h"

namespace kl::device_common {

namespace {

using namespace Qt::StringLiterals;

constexpr qint64 SecondsADay = 24 * 3600;
// Bytes read from the file at a time.
constexpr qsizetype ReadChunk = 1 << 20;
// Starts a line that carries its save time: "\@<seconds since 1970> <identity>". No line of
// the older format (the identity alone) starts so, since it escapes every backslash.
constexpr QByteArrayView Stamp = "\\@";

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

QByteArray unescaped(QByteArrayView line) {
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
    return bytes;
}

// One line of the file: the identity as written (escaped) and when it was saved.
struct PendingLine {
    QByteArrayView escapedIdentity;
    qint64 savedAt = 0;
    bool stamped = false;
};

// A line of the older format has no save time of its own: it gets the file's last change,
// which is no earlier than its save, so it is kept at least as long as the window.
PendingLine parseLine(QByteArrayView line, qint64 fileChanged) {
    if (!line.startsWith(Stamp))
        return {line, fileChanged, false};
    const QByteArrayView rest = line.sliced(Stamp.size());
    const qsizetype space = rest.indexOf(' ');
    if (space < 0)
        return {QByteArrayView(), fileChanged, true};
    bool valid = false;
    const qint64 savedAt = rest.first(space).toLongLong(&valid);
    return {rest.sliced(space + 1), valid ? savedAt : fileChanged, true};
}

// Calls `take` with every line of the file open at `fd` but the empty ones, read from its start
// a chunk at a time; false, with the reason, when a read fails.
template <typename Take>
bool forEachLine(int fd, const QString& path, Take&& take, QString& failure) {
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        failure = u"%1 cannot be read: %2"_s.arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    QByteArray chunk(ReadChunk, Qt::Uninitialized);
    QByteArray carried;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), std::size_t(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failure = u"%1 cannot be read: %2"_s.arg(path, QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        if (got == 0)
            break;
        const QByteArrayView read(chunk.constData(), got);
        qsizetype start = 0;
        for (qsizetype end = read.indexOf('\n'); end >= 0; end = read.indexOf('\n', start)) {
            if (carried.isEmpty()) {
                if (end > start)
                    take(read.sliced(start, end - start));
            } else {
                carried += read.sliced(start, end - start);
                take(QByteArrayView(carried));
                carried.clear();
            }
            start = end + 1;
        }
        carried += read.sliced(start);
    }
    if (!carried.isEmpty())
        take(QByteArrayView(carried));
    return true;
}

// The first field of an identity (device_common's recordIdentity): up to its first "|" that
// is not escaped, escapes kept.
QByteArrayView firstField(QByteArrayView identity) {
    for (qsizetype at = 0; at < identity.size(); ++at) {
        if (identity[at] == '\\')
            ++at;
        else if (identity[at] == '|')
            return identity.first(at);
    }
    return identity;
}

// A save time as the table keeps it: seconds since 1970 in 32 bits, which last until 2106.
quint32 heldTime(qint64 seconds) {
    return quint32(std::clamp<qint64>(seconds, 0, std::numeric_limits<quint32>::max()));
}

std::pair<size_t, size_t> keySeeds() {
    static const std::pair<size_t, size_t> seeds{
        size_t(QRandomGenerator::system()->generate64()) | 1,
        size_t(QRandomGenerator::system()->generate64()) | 1};
    return seeds;
}

} // namespace

PendingIdentities::Key PendingIdentities::keyOf(QByteArrayView utf8) {
    const auto [first, second] = keySeeds();
    Key key{quint64(qHash(utf8, first)), quint32(qHash(utf8, second)), 0};
    // The empty key marks a free slot.
    if (key.isEmpty())
        key.low = 1;
    return key;
}

void PendingIdentities::KeyTable::reserve(qsizetype count) {
    // A quarter of the slots stays free, so a look-up meets a free slot within a few steps.
    m_slots.assign(std::size_t(std::max<qsizetype>(8, count + count / 3 + 1)), Key{});
    m_count = 0;
}

qsizetype PendingIdentities::KeyTable::startOf(const Key& key) const {
    // The key is a hash already: its high bits scaled to the table pick the slot.
    return qsizetype((unsigned __int128)key.high * m_slots.size() >> 64);
}

bool PendingIdentities::KeyTable::insert(Key key, quint32 savedAt) {
    for (std::size_t at = std::size_t(startOf(key));; at = (at + 1) % m_slots.size()) {
        Key& slot = m_slots[at];
        if (slot.sameAs(key)) {
            slot.savedAt = std::max(slot.savedAt, savedAt);
            return true;
        }
        if (slot.isEmpty()) {
            key.savedAt = savedAt;
            slot = key;
            ++m_count;
            return false;
        }
    }
}

qsizetype PendingIdentities::KeyTable::find(const Key& key) const {
    if (m_count == 0)
        return -1;
    for (std::size_t at = std::size_t(startOf(key));; at = (at + 1) % m_slots.size()) {
        if (m_slots[at].sameAs(key))
            return qsizetype(at);
        if (m_slots[at].isEmpty())
            return -1;
    }
}

qint64 PendingIdentities::lastSaved(const QString& identity) const {
    const qsizetype slot = m_identities.find(keyOf(identity.toUtf8()));
    return slot < 0 ? -1 : qint64(m_identities.at(slot).savedAt);
}

bool PendingIdentities::holdsName(const QString& name) const {
    return m_names.find(keyOf(recordIdentity({name}).toUtf8())) >= 0;
}

PendingRecord::PendingRecord(const model::ClockRecord& clock)
    : m_path(platform::programPath(u"PendingClockings_%1-%2.txt"_s.arg(
          namePart(clock.SiteNumber), namePart(clock.ClockNumber)))) {}

bool PendingRecord::load(const QDateTime& now, PendingIdentities& identities, QString& failure,
                         QString& rewriteFailure, bool withNames) const {
    identities = {};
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
    const qint64 fileChanged = qint64(state.st_mtim.tv_sec);
    const qint64 oldestKept = now.toSecsSinceEpoch() - RetentionDays * SecondsADay;
    // Calls `take` with each line saved within the window and what it holds; counts the rest.
    qsizetype expired = 0;
    const auto forEachKeptLine = [&](auto&& take) {
        expired = 0;
        return forEachLine(
            fd, m_path,
            [&](QByteArrayView line) {
                const PendingLine pending = parseLine(line, fileChanged);
                if (pending.savedAt < oldestKept)
                    ++expired;
                else
                    take(line, pending);
            },
            failure);
    };
    // The identity of a line, its escapes of the file undone.
    QByteArray unescapedBytes;
    const auto identityOf = [&](const PendingLine& pending) {
        const QByteArrayView identity = pending.escapedIdentity;
        if (!identity.contains('\\'))
            return identity;
        unescapedBytes = unescaped(identity);
        return QByteArrayView(unescapedBytes);
    };
    // The lines are counted first, so that the tables are made once at their size.
    qsizetype lines = 0;
    bool read = forEachLine(
        fd, m_path, [&](QByteArrayView) { ++lines; }, failure);
    // Lines of an identity that a later line renewed.
    qsizetype renewed = 0;
    if (read) {
        identities.m_identities.reserve(lines);
        if (withNames)
            identities.m_names.reserve(lines);
        read = forEachKeptLine([&](QByteArrayView, const PendingLine& pending) {
            const QByteArrayView identity = identityOf(pending);
            const quint32 savedAt = heldTime(pending.savedAt);
            renewed += identities.m_identities.insert(PendingIdentities::keyOf(identity), savedAt);
            if (withNames)
                identities.m_names.insert(PendingIdentities::keyOf(firstField(identity)), savedAt);
        });
    }
    if (read && (expired > 0 || renewed > 0)) {
        // Each identity keeps its latest line alone.
        std::vector<bool> written(std::size_t(identities.m_identities.slotCount()));
        QByteArray kept;
        read = forEachKeptLine([&](QByteArrayView line, const PendingLine& pending) {
            const qsizetype slot =
                identities.m_identities.find(PendingIdentities::keyOf(identityOf(pending)));
            if (slot < 0 || written[std::size_t(slot)] ||
                heldTime(pending.savedAt) < identities.m_identities.at(slot).savedAt)
                return;
            written[std::size_t(slot)] = true;
            if (!pending.stamped) {
                kept += Stamp;
                kept += QByteArray::number(pending.savedAt);
                kept += ' ';
            }
            kept += line;
            kept += '\n';
        });
        if (read && !platform::replacePrivateFileAtomically(m_path, kept, rewriteFailure))
            rewriteFailure = u"%1 keeps lines of clockings saved more than %2 days ago, or "
                             u"saved again since: %3"_s.arg(m_path, QString::number(RetentionDays),
                                                            rewriteFailure);
    }
    ::close(fd);
    if (!read)
        identities = {};
    return read;
}

bool PendingRecord::renewalDue(qint64 lastSaved, const QDateTime& now) {
    return lastSaved < now.toSecsSinceEpoch() - RenewedAfterDays * SecondsADay;
}

QByteArray PendingRecord::savedStamp(const QDateTime& savedAt) {
    return Stamp.toByteArray() + QByteArray::number(savedAt.toSecsSinceEpoch()) + ' ';
}

void PendingRecord::appendLine(QByteArray& lines, const QString& identity,
                               QByteArrayView savedStamp) {
    lines += savedStamp;
    // Most identities are plain ASCII with nothing to escape, and are copied as they are, in
    // the same pass that looks.
    const qsizetype at = lines.size();
    lines.resize(at + identity.size() + 1);
    char* out = lines.data() + at;
    bool plain = true;
    for (const QChar c : identity) {
        const char16_t code = c.unicode();
        plain &= code < 0x80 && code != u'\\' && code != u'\n' && code != u'\r';
        *out++ = char(code);
    }
    *out = '\n';
    if (plain)
        return;
    lines.truncate(at);
    appendEscaped(lines, identity);
    lines += '\n';
}

} // namespace kl::device_common
