#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

namespace kl::device_common {

// What a clock did with the clears of the downloads that met its records, and when its records
// were last listed whole, as its pending record keeps it among the identities, in the order it
// happened: "\@<seconds>:held" when a download first saved what the clock served (the clock
// holds it until it acknowledges a clear of it), "\@<seconds>:cleared" when a download ended
// with every clear it sent acknowledged, "\@<seconds>:undone" when the clock served again a
// record such a clear at <seconds> took (it acknowledged that clear and did not carry it out,
// so it counts for no record it took), "\@<seconds>:listed" when a download listed everything
// the clock holds. A refused or unanswered clear, or a download that ended before its clear,
// adds nothing: the clock still holds what it served. (The reader of the format before this
// one takes such a line, which has no blank, for the empty identity, which no record has, and
// so changes nothing.) Beside them, "\@<seconds>:ruleended:<lines>:<first>:<firstSeconds>" when
// the end rule ended a download of a clock that lets go of nothing before the end of its list,
// after it read <lines> lines of that list (0 where what it read gave no cause to read further),
// the first download of the row of them having read <first> lines, readers' pace counting from
// <firstSeconds> (readersPaceFrom, as it stood then; a version before this one wrote the time of
// that first download there): the next download of the clock reads further (ruleEndedReads). An
// earlier version wrote "\@<seconds>:ruleended:<lines>", which holds no first, and reads the line
// of this form as no event, which leaves the next download reading no further than the first.
class ClearHistory {
public:
    // Adds the event `line` holds; false, adding nothing, when it is no event line.
    bool read(QByteArrayView line);
    static bool isEvent(QByteArrayView line);

    // The lines of the events, at `at`; an undone clear names the time of the clear.
    static QByteArray heldLine(const QDateTime& at);
    static QByteArray clearedLine(const QDateTime& at);
    static QByteArray listedLine(const QDateTime& at);
    static QByteArray undoneLine(qint64 clearedAt);
    // How far the downloads the end rule ended read: the latest, and the first of the row of them
    // the latest goes on, with its time in seconds.
    struct RuleEndedReads {
        qint64 latest = 0;
        qint64 first = 0;
        qint64 firstAt = 0;
    };
    static QByteArray ruleEndedLine(const QDateTime& at, const RuleEndedReads& reads);

    // What the latest download the end rule ended noted, unless a later download listed the clock
    // whole; all 0 when there is none. A note of the form without a first counts as the first of
    // its row, so that the next download reads twice as far, as that note promised.
    RuleEndedReads ruleEndedReads() const;
    // Since when readers could have added lines to what the clock holds, as far as its record
    // knows: the latest whole listing of the clock (its list ended there, and a clearing download
    // that got there emptied it), else the earliest event kept, when this program first met the
    // clock or soon after; none for a record without events.
    std::optional<qint64> readersPaceFrom() const;

    // The latest event of the clock's clears says that the clock holds what a download served:
    // a download that serves more need not say it again until a clear is acknowledged.
    bool endsHeld() const;

    // The day (days since 1970) from which an identity last saved or met on `day` counts the
    // days a whole listing may leave it out before it is forgotten: that of the first clear
    // the clock acknowledged after the download that last met it, and did not undo. None while
    // the clock acknowledged none since: it holds the record. An identity written before the
    // clock's events were kept counts from the first such clear on its day or later.
    std::optional<qint64> countsFrom(qint64 day) const;
    // A clear undone: its time, for its undone line, and whether the download that sent it
    // listed everything the clock held (its listed event came right after it), so that every
    // record the clock held then was one the clear took.
    struct UndoneClear {
        qint64 seconds = 0;
        bool listedWhole = false;
    };
    // The clock served again a record last saved or met on `day`: the clear it counts from
    // (countsFrom) was not carried out, and counts for no record. That clear when it counted
    // until now; none otherwise.
    std::optional<UndoneClear> undoClearOf(qint64 day);
    // The day of the latest whole listing before `today`; none when there was none.
    std::optional<qint64> listedBefore(qint64 today) const;
    // The latest time of an event, in seconds; none when there is none.
    std::optional<qint64> latestTime() const;

    // Of the events, in the order read, those the identities last saved or met on the days
    // `days` holds true for need, the latest held one, which the identities met from now on
    // need, and the latest listing.
    std::vector<bool> needed(const std::vector<bool>& days) const;
    qsizetype size() const { return qsizetype(m_events.size()); }

private:
    enum class Kind { Held, Cleared, Undone, Listed, RuleEnded };
    struct Event {
        qint64 seconds = 0;
        qint64 day = 0;
        Kind kind = Kind::Held;
        // A clear the clock acknowledged and then served again something it took.
        bool undone = false;
        // A clear whose download listed everything the clock held.
        bool listedWhole = false;
        // What a download the end rule ended noted.
        RuleEndedReads reads = {};
        bool counts() const { return kind == Kind::Cleared && !undone; }
    };
    // The latest held event of `day` or before; -1 when there is none.
    qsizetype lastHeldBy(qint64 day) const;
    // The latest rule's end after the latest whole listing; -1 when there is none.
    qsizetype lastRuleEnded() const;
    // The first acknowledged clear after `after` that was not undone, on `day` or later; -1
    // when there is none.
    qsizetype firstClearedAfter(qsizetype after, qint64 day) const;
    qsizetype clearCounted(qint64 day) const { return firstClearedAfter(lastHeldBy(day), day); }

    // Marks every clear at `seconds` undone.
    void undoClearsAt(qint64 seconds);

    std::vector<Event> m_events;
    // The places in m_events of the clears not undone, by their time.
    std::unordered_map<qint64, std::vector<std::size_t>> m_countingClears;
};

} // namespace kl::device_common
