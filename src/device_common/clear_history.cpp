#include "device_common/clear_history.h"

#include <algorithm>
#include <limits>

namespace kl::device_common {

namespace {

// An event line: the pending record's stamp, the time and the event, with no blank, as no
// identity line is.
constexpr QByteArrayView Stamp = "\\@";
constexpr QByteArrayView HeldMark = ":held";
constexpr QByteArrayView ClearedMark = ":cleared";

constexpr qint64 SecondsADay = 24 * 60 * 60;

QByteArray eventLine(const QDateTime& at, QByteArrayView mark) {
    return Stamp.toByteArray() + QByteArray::number(at.toSecsSinceEpoch()) + mark.toByteArray() +
           '\n';
}

// The time in seconds of the event line `line` ends with `mark`; false when it is not one. The
// time is digits alone (a minus before them at most): an identity line has a blank there.
bool eventTime(QByteArrayView line, QByteArrayView mark, qint64& seconds) {
    if (!line.startsWith(Stamp) || !line.endsWith(mark))
        return false;
    const QByteArrayView time = line.sliced(Stamp.size(), line.size() - Stamp.size() - mark.size());
    const QByteArrayView digits = time.startsWith('-') ? time.sliced(1) : time;
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    bool valid = false;
    seconds = time.toLongLong(&valid);
    return valid;
}

} // namespace

bool ClearHistory::isEvent(QByteArrayView line) {
    qint64 seconds = 0;
    return eventTime(line, HeldMark, seconds) || eventTime(line, ClearedMark, seconds);
}

bool ClearHistory::read(QByteArrayView line) {
    qint64 seconds = 0;
    const bool held = eventTime(line, HeldMark, seconds);
    if (!held && !eventTime(line, ClearedMark, seconds))
        return false;
    // Days before 1970 count as its first, as the pending record counts them.
    m_events.push_back({seconds < 0 ? 0 : seconds / SecondsADay, held});
    return true;
}

QByteArray ClearHistory::heldLine(const QDateTime& at) {
    return eventLine(at, HeldMark);
}

QByteArray ClearHistory::clearedLine(const QDateTime& at) {
    return eventLine(at, ClearedMark);
}

qsizetype ClearHistory::lastHeldBy(qint64 day) const {
    for (qsizetype at = size() - 1; at >= 0; --at) {
        if (m_events[std::size_t(at)].held && m_events[std::size_t(at)].day <= day)
            return at;
    }
    return -1;
}

qsizetype ClearHistory::firstClearedAfter(qsizetype after, qint64 day) const {
    for (qsizetype at = after + 1; at < size(); ++at) {
        if (!m_events[std::size_t(at)].held && m_events[std::size_t(at)].day >= day)
            return at;
    }
    return -1;
}

// The download that last met the record wrote a held event before it met it, or found one
// last: the latest held event of that day or before comes no later than the meeting, and an
// acknowledged clear after it came after the download's end. Days alone cannot tell the order
// of a meeting and a clear of the same day, so an identity's events are taken from there.
std::optional<qint64> ClearHistory::countsFrom(qint64 day) const {
    const qsizetype cleared = firstClearedAfter(lastHeldBy(day), day);
    if (cleared < 0)
        return std::nullopt;
    return m_events[std::size_t(cleared)].day;
}

std::vector<bool> ClearHistory::needed(const std::vector<bool>& days) const {
    std::vector<bool> kept(m_events.size());
    for (qsizetype day = 0; day < qsizetype(days.size()); ++day) {
        if (!days[std::size_t(day)])
            continue;
        const qsizetype held = lastHeldBy(day);
        if (held >= 0)
            kept[std::size_t(held)] = true;
        const qsizetype cleared = firstClearedAfter(held, day);
        if (cleared >= 0)
            kept[std::size_t(cleared)] = true;
    }
    // The identities met from now on count from the latest held event.
    const qsizetype lastHeld = lastHeldBy(std::numeric_limits<qint64>::max());
    if (lastHeld >= 0)
        kept[std::size_t(lastHeld)] = true;
    return kept;
}

} // namespace kl::device_common
