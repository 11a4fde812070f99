#include "device_common/clear_history.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace kl::device_common {

namespace {

// An event line: the pending record's stamp, the time and the event, with no blank, as no
// identity line is.
constexpr QByteArrayView Stamp = "\\@";
constexpr QByteArrayView HeldMark = ":held";
constexpr QByteArrayView ClearedMark = ":cleared";
constexpr QByteArrayView UndoneMark = ":undone";
constexpr QByteArrayView ListedMark = ":listed";
constexpr QByteArrayView RuleEndedMark = ":ruleended:";

constexpr qint64 SecondsADay = 24 * 60 * 60;

QByteArray eventLine(qint64 seconds, QByteArrayView mark) {
    return Stamp.toByteArray() + QByteArray::number(seconds) + mark.toByteArray() + '\n';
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

// Whether `text` is a whole number written as the record writes one: digits, a minus before
// them at most.
bool isNumber(QByteArrayView text) {
    const QByteArrayView digits = text.startsWith('-') ? text.sliced(1) : text;
    return !digits.isEmpty() &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The time of the rule's end `line` notes, and what it read; false when it notes none. The
// lines read stand alone in the form the version before wrote, which promised the next download
// twice as far and held no first download of its row: the row then goes on as though that
// download were its first, at its own time, so the promise holds.
bool ruleEndedEvent(QByteArrayView line, qint64& seconds, ClearHistory::RuleEndedReads& reads) {
    const qsizetype mark = line.indexOf(RuleEndedMark);
    if (mark < 0 || !eventTime(line.first(mark + RuleEndedMark.size()), RuleEndedMark, seconds))
        return false;
    const QList<QByteArray> numbers =
        line.sliced(mark + RuleEndedMark.size()).toByteArray().split(':');
    if ((numbers.size() != 1 && numbers.size() != 3) ||
        !std::all_of(numbers.begin(), numbers.end(), isNumber) || numbers[0].startsWith('-') ||
        (numbers.size() == 3 && numbers[1].startsWith('-')))
        return false;
    reads.latest = numbers[0].toLongLong();
    reads.first = numbers.size() == 3 ? numbers[1].toLongLong() : reads.latest;
    reads.firstAt = numbers.size() == 3 ? numbers[2].toLongLong() : seconds;
    return true;
}

} // namespace

bool ClearHistory::isEvent(QByteArrayView line) {
    return ClearHistory().read(line);
}

bool ClearHistory::read(QByteArrayView line) {
    qint64 ruleEndedAt = 0;
    RuleEndedReads reads;
    if (ruleEndedEvent(line, ruleEndedAt, reads)) {
        m_events.push_back(
            {ruleEndedAt, ruleEndedAt < 0 ? 0 : ruleEndedAt / SecondsADay, Kind::RuleEnded});
        m_events.back().reads = reads;
        return true;
    }
    static constexpr std::array<std::pair<QByteArrayView, Kind>, 4> Marks = {{
        {HeldMark, Kind::Held},
        {ClearedMark, Kind::Cleared},
        {UndoneMark, Kind::Undone},
        {ListedMark, Kind::Listed},
    }};
    for (const auto& [mark, kind] : Marks) {
        qint64 seconds = 0;
        if (!eventTime(line, mark, seconds))
            continue;
        // An undone line follows the clear it undoes.
        if (kind == Kind::Undone)
            undoClearsAt(seconds);
        if (kind == Kind::Cleared)
            m_countingClears[seconds].push_back(m_events.size());
        // A download that listed the clock whole notes it right after its clear.
        if (kind == Kind::Listed && !m_events.empty() && m_events.back().kind == Kind::Cleared)
            m_events.back().listedWhole = true;
        // Days before 1970 count as its first, as the pending record counts them.
        m_events.push_back({seconds, seconds < 0 ? 0 : seconds / SecondsADay, kind});
        return true;
    }
    return false;
}

QByteArray ClearHistory::heldLine(const QDateTime& at) {
    return eventLine(at.toSecsSinceEpoch(), HeldMark);
}

QByteArray ClearHistory::clearedLine(const QDateTime& at) {
    return eventLine(at.toSecsSinceEpoch(), ClearedMark);
}

QByteArray ClearHistory::listedLine(const QDateTime& at) {
    return eventLine(at.toSecsSinceEpoch(), ListedMark);
}

QByteArray ClearHistory::undoneLine(qint64 clearedAt) {
    return eventLine(clearedAt, UndoneMark);
}

QByteArray ClearHistory::ruleEndedLine(const QDateTime& at, const RuleEndedReads& reads) {
    QByteArray line = eventLine(at.toSecsSinceEpoch(), RuleEndedMark);
    line.insert(line.size() - 1, QByteArray::number(reads.latest) + ':' +
                                     QByteArray::number(reads.first) + ':' +
                                     QByteArray::number(reads.firstAt));
    return line;
}

ClearHistory::RuleEndedReads ClearHistory::ruleEndedReads() const {
    const qsizetype ended = lastRuleEnded();
    return ended < 0 ? RuleEndedReads{} : m_events[std::size_t(ended)].reads;
}

qsizetype ClearHistory::lastRuleEnded() const {
    for (qsizetype at = size() - 1; at >= 0; --at) {
        if (m_events[std::size_t(at)].kind == Kind::Listed)
            return -1;
        if (m_events[std::size_t(at)].kind == Kind::RuleEnded)
            return at;
    }
    return -1;
}

std::optional<qint64> ClearHistory::readersPaceFrom() const {
    for (auto event = m_events.rbegin(); event != m_events.rend(); ++event) {
        if (event->kind == Kind::Listed)
            return event->seconds;
    }
    if (m_events.empty())
        return std::nullopt;
    return std::min_element(
               m_events.begin(), m_events.end(),
               [](const Event& one, const Event& other) { return one.seconds < other.seconds; })
        ->seconds;
}

bool ClearHistory::endsHeld() const {
    for (auto event = m_events.rbegin(); event != m_events.rend(); ++event) {
        if (event->kind == Kind::Held)
            return true;
        if (event->counts())
            return false;
    }
    return false;
}

qsizetype ClearHistory::lastHeldBy(qint64 day) const {
    for (qsizetype at = size() - 1; at >= 0; --at) {
        if (m_events[std::size_t(at)].kind == Kind::Held && m_events[std::size_t(at)].day <= day)
            return at;
    }
    return -1;
}

qsizetype ClearHistory::firstClearedAfter(qsizetype after, qint64 day) const {
    for (qsizetype at = after + 1; at < size(); ++at) {
        if (m_events[std::size_t(at)].counts() && m_events[std::size_t(at)].day >= day)
            return at;
    }
    return -1;
}

// The download that last met the record wrote a held event before it met it, or found one
// last: the latest held event of that day or before comes no later than the meeting, and an
// acknowledged clear after it came after the download's end. Days alone cannot tell the order
// of a meeting and a clear of the same day, so an identity's events are taken from there.
std::optional<qint64> ClearHistory::countsFrom(qint64 day) const {
    const qsizetype cleared = clearCounted(day);
    if (cleared < 0)
        return std::nullopt;
    return m_events[std::size_t(cleared)].day;
}

std::optional<ClearHistory::UndoneClear> ClearHistory::undoClearOf(qint64 day) {
    const qsizetype cleared = clearCounted(day);
    if (cleared < 0)
        return std::nullopt;
    const Event& clear = m_events[std::size_t(cleared)];
    const UndoneClear undone{clear.seconds, clear.listedWhole};
    // Every clear of that time is undone, as its line will say.
    undoClearsAt(undone.seconds);
    return undone;
}

// Each clear is undone once and then leaves the clears that count: a record of many undone
// lines is read in time linear in its events.
void ClearHistory::undoClearsAt(qint64 seconds) {
    const auto clears = m_countingClears.find(seconds);
    if (clears == m_countingClears.end())
        return;
    for (const std::size_t at : clears->second)
        m_events[at].undone = true;
    m_countingClears.erase(clears);
}

std::optional<qint64> ClearHistory::listedBefore(qint64 today) const {
    std::optional<qint64> latest;
    for (const Event& event : m_events) {
        if (event.kind == Kind::Listed && event.day < today)
            latest = std::max(latest.value_or(event.day), event.day);
    }
    return latest;
}

std::optional<qint64> ClearHistory::latestTime() const {
    if (m_events.empty())
        return std::nullopt;
    return std::max_element(
               m_events.begin(), m_events.end(),
               [](const Event& one, const Event& other) { return one.seconds < other.seconds; })
        ->seconds;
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
    // The identities met from now on count from the latest held event, and the next listing's
    // forgetting needs the latest one before it.
    const qsizetype lastHeld = lastHeldBy(std::numeric_limits<qint64>::max());
    if (lastHeld >= 0)
        kept[std::size_t(lastHeld)] = true;
    for (qsizetype at = size() - 1; at >= 0; --at) {
        if (m_events[std::size_t(at)].kind == Kind::Listed) {
            kept[std::size_t(at)] = true;
            break;
        }
    }
    // The next download of a clock the rule ended reads on from the latest of its ends.
    if (const qsizetype ended = lastRuleEnded(); ended >= 0)
        kept[std::size_t(ended)] = true;
    return kept;
}

} // namespace kl::device_common
