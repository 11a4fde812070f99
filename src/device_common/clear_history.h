#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

namespace kl::device_common {

// What a clock did with the clears of the downloads that met its records, as its pending record
// keeps it among the identities, in the order it happened: "\@<seconds>:held" when a download
// first saved what the clock served (the clock holds it until it acknowledges a clear of it),
// "\@<seconds>:cleared" when a download ended with every clear it sent acknowledged. A refused
// or unanswered clear, or a download that ended before its clear, adds nothing: the clock
// still holds what it served. (The reader of the format before this one takes such a line,
// which has no blank, for the empty identity, which no record has, and so changes nothing.)
class ClearHistory {
public:
    // Adds the event `line` holds; false, adding nothing, when it is no event line.
    bool read(QByteArrayView line);
    static bool isEvent(QByteArrayView line);

    // The lines of the events, at `at`.
    static QByteArray heldLine(const QDateTime& at);
    static QByteArray clearedLine(const QDateTime& at);

    // The latest event says that the clock holds what a download served: a download that
    // serves more need not say it again until a clear is acknowledged.
    bool endsHeld() const { return !m_events.empty() && m_events.back().held; }

    // The day (days since 1970) from which an identity last saved or met on `day` counts the
    // days a whole listing may leave it out before it is forgotten: that of the first clear
    // the clock acknowledged after the download that last met it. None while the clock
    // acknowledged none since: it holds the record. An identity written before the clock's
    // events were kept counts from the first acknowledged clear on its day or later.
    std::optional<qint64> countsFrom(qint64 day) const;

    // Of the events, in the order read, those the identities last saved or met on the days
    // `days` holds true for need, and the latest held one, which the identities met from now on
    // need.
    std::vector<bool> needed(const std::vector<bool>& days) const;
    qsizetype size() const { return qsizetype(m_events.size()); }

private:
    struct Event {
        qint64 day = 0;
        bool held = false;
    };
    // The latest held event of `day` or before; -1 when there is none.
    qsizetype lastHeldBy(qint64 day) const;
    // The first acknowledged clear after `after`, on `day` or later; -1 when there is none.
    qsizetype firstClearedAfter(qsizetype after, qint64 day) const;

    std::vector<Event> m_events;
};

} // namespace kl::device_common
