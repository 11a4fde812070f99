#pragma once

#include <vector>

#include <QDateTime>
#include <QStringList>

namespace kl::model {
struct ClockRecord;
struct ExtDbSettingsRecord;
} // namespace kl::model

namespace kl::scheduler {

// The count of Watchdog Mode: each enabled clock's silence runs from its own last answer
// (model::ClockRecord::LastAnswerUtc), and the database link's, while it is down, from when it
// was last seen connected; one that answered no later than the watch's start counts from the
// start. A look names each whose silence has reached the period and the minute it is counted
// in, and again at each further such stretch while it stays silent. However long between two
// looks (a tick held up), a look counts for each only the time since its own last answer, so
// one that answered within the period is never named.
class ClockWatchdog {
public:
    // Starts the watch at `nowUtc`.
    void start(const QDateTime& nowUtc);

    struct Look {
        qint32 periodMinutes = 0;
        // Repeat mode on and not on hold: time that passes otherwise is not counted, and every
        // count starts again when counting resumes.
        bool counting = false;
        // The database link is enabled, unconnected and the mails are on.
        bool linkWatched = false;
        QDateTime nowUtc;
    };
    // The lines of the clocks (and the link) to name at this look, the link first, then the
    // clocks from the last in the table to the first, each saying how long it has been silent,
    // or that it answered but refused or failed the commands, or was sent none.
    // A clock set back starts the watch again (and brings an answer noted after the new time
    // back to it).
    QStringList look(const Look& at, std::vector<model::ClockRecord>& clocks,
                     model::ExtDbSettingsRecord& link);

private:
    // Where a silence since `lastHeard` is counted from: it, or the count's start.
    QDateTime countedFrom(const QDateTime& lastHeard) const;
    // True when the silence counted from `lastHeard` (or from the count's start) has reached a
    // further stretch since the last look.
    bool due(const QDateTime& lastHeard, const Look& at) const;
    // "silent for 12 minutes: last answer at 08:01 05/03/2022", or why the commands it answered
    // failed, or that it was not asked.
    QString clockState(const model::ClockRecord& clock, const QDateTime& nowUtc) const;
    // "silent for 12 minutes: last answer at 08:01 05/03/2022".
    QString silence(const QDateTime& lastHeard, const QDateTime& nowUtc, const QString& heard,
                    const QString& notHeard) const;
    void setBack(const QDateTime& nowUtc, std::vector<model::ClockRecord>& clocks,
                 model::ExtDbSettingsRecord& link);

    // When the watch started: silence with no answer since is said from here.
    QDateTime m_startedUtc;
    // No silence counts from before this: the start, the end of a time not counted.
    QDateTime m_countFromUtc;
    QDateTime m_lastLookUtc;
};

} // namespace kl::scheduler
