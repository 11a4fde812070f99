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
#include <QTimeZone>

#include "device_common/narrowed_units.h"
#include "device_common/pending_keeping.h"
#include "device_common/pending_line.h"
#include "device_common/record_identity.h"
#include "model/clock_record.h"
#include "platform/own_file.h"
#include "platform/program_folder.h"
#include "platform/safe_file_name.h"
#include "platform/streamed_replacement.h"

namespace kl::device_common {

namespace {

using namespace Qt::StringLiterals;

// Bytes read from the file at a time.
constexpr qsizetype ReadChunk = 1 << 20;
// A clock's number as part of a file name: as it is when it is a safe name part, else its
// bytes in hex, so that no number can choose another folder or collide with a safe one.
QString namePart(const QString& number) {
    if (platform::isSafeNamePart(number))
        return number;
    return u'x' + QString::fromLatin1(number.toUtf8().toHex());
}

// Where `c` first stands in `text` from `from` on; -1 when it does not.
qsizetype findByte(QByteArrayView text, char c, qsizetype from = 0) {
    if (from >= text.size())
        return -1;
    const void* found = std::memchr(text.data() + from, c, std::size_t(text.size() - from));
    return found ? static_cast<const char*>(found) - text.data() : -1;
}

// Calls `take` with each chunk of the file open at `fd`, read from its start; false, with the
// reason, when a read fails.
template <typename Take>
bool forEachChunk(int fd, const QString& path, Take&& take, QString& failure) {
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        failure = u"%1 cannot be read: %2"_s.arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    QByteArray chunk(ReadChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), std::size_t(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failure = u"%1 cannot be read: %2"_s.arg(path, QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        if (got == 0)
            return true;
        take(QByteArrayView(chunk.constData(), got));
    }
}

// Calls `take` with every line of the file open at `fd` but the empty ones, read from its start
// a chunk at a time; false, with the reason, when a read fails. `take` is called from one place,
// where the compiler can lay it out in the loop rather than call it for every line.
template <typename Take>
bool forEachLine(int fd, const QString& path, Take&& take, QString& failure) {
    QByteArray carried;
    const auto takeLines = [&](QByteArrayView read) {
        qsizetype start = 0;
        for (qsizetype end = findByte(read, '\n'); end >= 0; end = findByte(read, '\n', start)) {
            QByteArrayView line = read.sliced(start, end - start);
            // The line began in the chunk before.
            const bool begunBefore = !carried.isEmpty();
            if (begunBefore)
                line = QByteArrayView(carried += line);
            if (!line.isEmpty())
                take(line);
            if (begunBefore)
                carried.clear();
            start = end + 1;
        }
        carried += read.sliced(start);
    };
    if (!forEachChunk(fd, path, takeLines, failure))
        return false;
    // A last line without its line feed is ended as if it had one.
    if (!carried.isEmpty())
        takeLines("\n");
    return true;
}

// The lines of the file open at `fd` that may hold an identity at most: its line feeds, and
// one more for a last line without one, but for the empty lines among short ones. An empty
// line holds no identity, and a record of them costs no room in the tables; lines as long as
// an identity's are counted at the cost of one comparison a byte.
bool countLines(int fd, const QString& path, qsizetype& lines, QString& failure) {
    lines = 1;
    // The byte before the chunk: none before the file's first.
    char before = '\n';
    // The line feeds of `count` bytes from `at` that end a line holding something.
    const auto endsOfLines = [&](QByteArrayView chunk, qsizetype at, qsizetype count) {
        qsizetype ends = 0;
        for (char previous = at == 0 ? before : chunk[at - 1]; count > 0; --count, ++at) {
            ends += chunk[at] == '\n' && previous != '\n';
            previous = chunk[at];
        }
        return ends;
    };
    return forEachChunk(
        fd, path,
        [&](QByteArrayView chunk) {
            // Counted a block at a time in a byte, a loop the compiler turns into vector code.
            constexpr qsizetype Block = 240;
            // Lines shorter than this on average are looked at one by one.
            constexpr qsizetype ShortLine = 8;
            qsizetype at = 0;
            for (; at + Block <= chunk.size(); at += Block) {
                quint8 feeds = 0;
                for (qsizetype next = 0; next < Block; ++next)
                    feeds += chunk[at + next] == '\n';
                lines += feeds > Block / ShortLine ? endsOfLines(chunk, at, Block) : feeds;
            }
            lines += endsOfLines(chunk, at, chunk.size() - at);
            before = chunk.back();
        },
        failure);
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

} // namespace

void PendingIdentities::KeyTable::reserve(qsizetype count) {
    // A quarter of the slots stays free, so a look-up meets a free slot within a few steps.
    m_slots.assign(std::size_t(std::max<qsizetype>(8, count + count / 3 + 1)), Key{});
    m_count = 0;
}

// Inline: the load calls it for every line of the record.
inline bool PendingIdentities::KeyTable::insert(Key key) {
    for (std::size_t at = std::size_t(startOf(key));; at = at + 1 == m_slots.size() ? 0 : at + 1) {
        Key& slot = m_slots[at];
        if (slot.sameAs(key)) {
            // The first line of the identity's latest day tells what became of it, as the
            // rewrite keeps that line.
            if (key.day > slot.day) {
                slot.flags = key.flags;
                slot.day = key.day;
            }
            return true;
        }
        if (slot.isEmpty()) {
            slot = key;
            ++m_count;
            return false;
        }
    }
}

qsizetype PendingIdentities::KeyTable::find(const Key& key) const {
    if (m_count == 0)
        return -1;
    for (std::size_t at = std::size_t(startOf(key));; at = at + 1 == m_slots.size() ? 0 : at + 1) {
        if (m_slots[at].sameAs(key))
            return qsizetype(at);
        if (m_slots[at].isEmpty())
            return -1;
    }
}

Held PendingIdentities::heldAs(quint16 flags) {
    return flags & KeptAsideFlag ? Held::KeptAside : Held::Saved;
}

Held PendingIdentities::held(const QString& identity) const {
    const qsizetype slot = m_identities.find(keyOf(identityKey(identity)));
    return slot < 0 ? Held::No : heldAs(m_identities.at(slot).flags);
}

PendingIdentities::Met PendingIdentities::meet(const IdentityKey& identity, qint64 day) {
    const qsizetype slot = m_identities.find(keyOf(identity));
    if (slot < 0)
        return {};
    Key& key = m_identities.at(slot);
    key.flags |= ServedFlag;
    const quint16 met = heldDay(day);
    const quint16 lastDay = key.day;
    key.day = std::max(key.day, met);
    return {heldAs(key.flags), met > lastDay, lastDay};
}

bool PendingIdentities::holdsName(const QString& name) const {
    return m_names.find(keyOf(identityKey(recordIdentity({name})))) >= 0;
}

PendingRecord::PendingRecord(const model::ClockRecord& clock)
    : m_path(platform::programPath(u"PendingClockings_%1-%2.txt"_s.arg(
          namePart(clock.SiteNumber), namePart(clock.ClockNumber)))) {}

namespace {

// The file at `path` opened for reading; -1, with the reason (none for a missing file), when
// it cannot be, or when it is not the program's own plain file: the record decides which
// clockings are skipped and cleared, and one written by someone else could make a download
// drop clockings it never saved.
int openOwnFile(const QString& path, QString& failure, qint64& changedAt) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            failure = u"%1 cannot be read: %2"_s.arg(path, QString::fromLocal8Bit(strerror(errno)));
        return -1;
    }
    struct stat state {};
    if (::fstat(fd, &state) != 0 ||
        !(failure = platform::notOwnFileReason(path, state)).isEmpty()) {
        if (failure.isEmpty())
            failure = u"%1 cannot be read"_s.arg(path);
        ::close(fd);
        return -1;
    }
    changedAt = qint64(state.st_mtim.tv_sec);
    return fd;
}

} // namespace

bool PendingRecord::load(PendingIdentities& identities, QString& failure, bool withNames) const {
    identities = {};
    qint64 fileChanged = 0;
    const int fd = openOwnFile(m_path, failure, fileChanged);
    if (fd < 0)
        return failure.isEmpty();
    // The lines are counted first, so that the tables are made once at their size.
    qsizetype lines = 0;
    bool read = countLines(fd, m_path, lines, failure);
    if (read) {
        identities.m_identities.reserve(lines);
        if (withNames)
            identities.m_names.reserve(lines);
        QByteArray unescapedBytes;
        RepeatedStamp stamp;
        const KeySeeds seeds = keySeeds();
        read = forEachLine(
            fd, m_path,
            [&](QByteArrayView line) {
                PendingLine pending;
                if (!stamp.reads(line, pending)) {
                    pending = readPendingLine(line, fileChanged);
                    stamp.remember(line, pending);
                    if (pending.timed)
                        identities.noteStamp(pending.savedAt);
                }
                if (pending.blankless && identities.m_clears.read(line))
                    return;
                PendingIdentities::Key key =
                    PendingIdentities::keyOf(writtenIdentityKey(pending.escapedIdentity, seeds));
                key.flags = pending.keptAside ? quint16(PendingIdentities::KeptAsideFlag) : 0;
                key.day = stamp.day();
                identities.m_renewedLines += identities.m_identities.insert(key);
                if (withNames)
                    identities.m_names.insert(PendingIdentities::keyOf(
                        identityKey(firstField(identityOf(pending, unescapedBytes)))));
            },
            failure);
    }
    ::close(fd);
    if (!read)
        identities = {};
    else if (const std::optional<qint64> latest = identities.m_clears.latestTime())
        identities.noteStamp(*latest);
    return read;
}

qint64 PendingRecord::dayOf(const QDateTime& at) {
    return dayNumber(at.toSecsSinceEpoch());
}

bool PendingRecord::forgetUnmet(const PendingIdentities& identities, const QDateTime& now,
                                QString& failure) const {
    if (identities.stampedAfter(now))
        return true;
    const PendingKeeping keeping(identities, dayOf(now));
    if (!keeping.worthRewriting())
        return true;
    qint64 fileChanged = 0;
    const int fd = openOwnFile(m_path, failure, fileChanged);
    if (fd < 0)
        return failure.isEmpty();
    const PendingIdentities::KeyTable& loaded = identities.m_identities;
    // Each identity kept keeps one line alone: restamped when the download met it, else its
    // latest.
    std::vector<bool> written(std::size_t(loaded.slotCount()));
    platform::StreamedReplacement replacement(m_path);
    const QByteArray metStamp = savedStamp(now);
    const QByteArray metAsideStamp = savedStamp(now, true);
    const KeySeeds seeds = keySeeds();
    bool kept = true;
    const auto keep = [&](QByteArrayView stamp, QByteArrayView rest) {
        kept = kept && replacement.write(stamp, failure) && replacement.write(rest, failure) &&
               replacement.write("\n", failure);
    };
    std::size_t events = 0;
    const bool read = forEachLine(
        fd, m_path,
        [&](QByteArrayView line) {
            if (ClearHistory::isEvent(line)) {
                // An event the load did not read was added by this download.
                if (keeping.keepsEvent(events++))
                    keep({}, line);
                return;
            }
            const PendingLine pending = readPendingLine(line, fileChanged);
            const qsizetype slot = loaded.find(
                PendingIdentities::keyOf(writtenIdentityKey(pending.escapedIdentity, seeds)));
            // A line the load did not meet was added by this download.
            if (slot < 0)
                return keep({}, line);
            const PendingIdentities::Key& key = loaded.at(slot);
            if (written[std::size_t(slot)] || keeping.forgets(key))
                return;
            if (key.flags & PendingIdentities::ServedFlag) {
                written[std::size_t(slot)] = true;
                const bool aside = key.flags & PendingIdentities::KeptAsideFlag;
                return keep(aside ? metAsideStamp : metStamp, pending.escapedIdentity);
            }
            if (dayNumber(pending.savedAt) < key.day)
                return;
            written[std::size_t(slot)] = true;
            if (pending.stamped)
                return keep({}, line);
            // A line of the older format would take the new file's time: it keeps its own.
            keep(savedStamp(QDateTime::fromSecsSinceEpoch(pending.savedAt, QTimeZone::utc())),
                 line);
        },
        failure);
    ::close(fd);
    return read && kept && replacement.commit(failure);
}

QByteArray PendingRecord::savedStamp(const QDateTime& savedAt, bool keptAside) {
    return SaveStampStart.toByteArray() + QByteArray::number(savedAt.toSecsSinceEpoch()) +
           (keptAside ? SaveAsideMark.toByteArray() : QByteArray()) + ' ';
}

void PendingRecord::appendLine(QByteArray& lines, const QString& identity,
                               QByteArrayView savedStamp) {
    const qsizetype start = lines.size();
    lines.resize(start + savedStamp.size() + mostLineBytes(identity));
    lines.truncate(writeLine(lines.data() + start, identity, savedStamp) - lines.constData());
}

char* PendingRecord::writeLine(char* out, const QString& identity, QByteArrayView savedStamp) {
    out = std::copy_n(savedStamp.data(), savedStamp.size(), out);
    // Most identities are plain ASCII with nothing to escape: copied as they are in the pass that
    // looks, and only the others written again with their escapes.
    if (narrowUnits(identity, out)) {
        out += identity.size();
    } else {
        const QByteArray escaped = escapedIdentity(identity.toUtf8());
        out = std::copy(escaped.cbegin(), escaped.cend(), out);
    }
    *out++ = '\n';
    return out;
}

} // namespace kl::device_common
