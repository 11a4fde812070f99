#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include <QByteArray>
#include <QByteArrayView>

// How a line of a clock's pending record (PendingRecord) is read and written: its stamp, its day
// and its identity with the file's escapes.
namespace kl::device_common {

// Starts a line that carries its save time: "\@<seconds since 1970> <identity>". No line of
// the older format (the identity alone) starts so, since it escapes every backslash.
inline constexpr QByteArrayView SaveStampStart = "\\@";
// Follows the save time of a record that went to the reject file.
inline constexpr QByteArrayView SaveAsideMark = ":aside";

// A day (days since 1970) as the table keeps it: 16 bits last until 2149.
inline quint16 heldDay(qint64 day) {
    return quint16(std::clamp<qint64>(day, 0, std::numeric_limits<quint16>::max()));
}

// The day of a time in seconds since 1970.
inline quint16 dayNumber(qint64 seconds) {
    constexpr qint64 SecondsADay = 24 * 60 * 60;
    return heldDay(seconds / SecondsADay);
}

// One line of the file: the identity as written (escaped), when it was saved or met, and
// whether it went to the reject file. A line of the older format holds the identity alone,
// and counts as written when the file last changed; one of today's "\@<seconds> " before it,
// or "\@<seconds>:aside " for a record kept aside. (A reader of the format before that takes
// the aside mark for an unreadable time, and still knows the identity.) A stamped line without
// a blank holds no identity: it is an event of the clock's clears (ClearHistory), or, from no
// version of the program, the empty identity.
struct PendingLine {
    QByteArrayView escapedIdentity;
    qint64 savedAt = 0;
    bool keptAside = false;
    bool stamped = false;
    bool blankless = false;
    // `savedAt` is the line's own stamp, not the file's time.
    bool timed = false;
};

// Reads `line`: its stamp, up to its first blank, and the identity after it; a line without a
// stamp was written when the file last changed, at `fileChanged`.
PendingLine readPendingLine(QByteArrayView line, qint64 fileChanged);

// `identity` (its UTF-8) as a line writes it: its backslashes, line feeds and carriage returns
// escaped with a backslash.
QByteArray escapedIdentity(QByteArrayView identity);
// `escaped` with the file's escapes undone.
QByteArray unescaped(QByteArrayView escaped);

// The identity of a line, its escapes of the file undone (in `unescapedBytes` when it has any).
inline QByteArrayView identityOf(const PendingLine& line, QByteArray& unescapedBytes) {
    if (!line.escapedIdentity.contains('\\'))
        return line.escapedIdentity;
    unescapedBytes = unescaped(line.escapedIdentity);
    return QByteArrayView(unescapedBytes);
}

// The stamp of the line read before, which reads the next line's at the cost of a comparison
// of two words: the lines of one save share their stamp.
class RepeatedStamp {
public:
    // `line` begins with the stamp remembered: `pending` then reads it.
    bool reads(QByteArrayView line, PendingLine& pending) const {
        if (m_size == 0 || line.size() < Most)
            return false;
        if (((wordAt(line, 0) ^ m_first) | ((wordAt(line, 8) ^ m_second) & m_secondMask)) != 0)
            return false;
        pending = m_line;
        pending.escapedIdentity = line.sliced(m_size);
        return true;
    }
    // Remembers the stamp of `line`, which readPendingLine read as `pending`.
    void remember(QByteArrayView line, const PendingLine& pending) {
        m_line = pending;
        m_day = dayNumber(pending.savedAt);
        const qsizetype size = pending.escapedIdentity.data() - line.data();
        // Today's stamps take 13 bytes; a longer one, a record kept aside, is read anew.
        m_size =
            pending.stamped && !pending.blankless && size > 8 && size <= Most && line.size() >= Most
                ? size
                : 0;
        if (m_size == 0)
            return;
        m_first = wordAt(line, 0);
        m_secondMask = ~quint64(0) >> (8 * (Most - m_size));
        m_second = wordAt(line, 8) & m_secondMask;
    }
    // The day of the last line read.
    quint16 day() const { return m_day; }

private:
    static constexpr qsizetype Most = 16;
    // The mask keeps a word's first bytes as its low ones.
    static_assert(std::endian::native == std::endian::little);
    static quint64 wordAt(QByteArrayView line, qsizetype at) {
        quint64 value;
        std::memcpy(&value, line.data() + at, sizeof value);
        return value;
    }
    qsizetype m_size = 0;
    quint64 m_first = 0;
    quint64 m_second = 0;
    quint64 m_secondMask = 0;
    PendingLine m_line;
    quint16 m_day = 0;
};

} // namespace kl::device_common
