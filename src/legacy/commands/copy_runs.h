#pragma once

#include <QtGlobal>

#include "device_common/clocking_download.h"
#include "device_common/record_identity.h"

namespace kl::legacy::commands {

// What a line of a download that repeats one sent before stands as.
enum class CopyStanding {
    // One of the clock's own equal lines: saved at its EOT, and brought by the reply that sent
    // it.
    Own,
    // A copy in a row still going on: the clock may yet go on to another line (a reader that
    // recorded a badge many times), or serve this one for ever. It brings nothing, and costs
    // nothing.
    GoingOn,
    // More copies of a line than a clock records, other lines between: the clock going round
    // what it sent.
    Beyond,
};

// The one rule for copies. A line at `place` among its equals (2 for the first copy) is the
// clock's own when it is one of EqualLinesAClockHolds equal lines, wherever it stands; or when it
// stands in its first run (every equal line before it came one after another, no other line
// between: `firstRun`) and that run is ended by another line (`runEnded`), or its copies past
// EqualLinesAClockHolds are still fewer than the lines of the clock's own the download brought
// before the run began in the batch (`ownBeforeRun`; none for a run begun in an earlier
// batch). A copy in a first run otherwise is going on; any other copy is beyond.
CopyStanding copyStanding(quint32 place, bool firstRun, bool runEnded, qint64 ownBeforeRun);

// Readers interleaving their badges bring each line back within a few lines of the previous of
// its equals; a line that comes back further behind, more often than a clock records one, is the
// clock going round what it sent.
constexpr quint32 CloseLinesApart = 4;

// Follows the lines of a download as they come: whether each stands in its first run, and the
// longest run of one line met, with how many lines came after it, for the words of a download
// the rule ended.
class CopyRuns {
public:
    // Whether the line of `key`, at `place` among its equals, stands in its first run.
    bool inFirstRun(const device_common::IdentityKey& key, quint32 place);
    // The most lines of one line that came one after another, and the lines that came after
    // the last of them.
    qint64 longestRun() const { return m_longest; }
    qint64 linesAfterLongestRun() const { return m_lines - m_longestEnd; }
    // The lines followed so far.
    qint64 lines() const { return m_lines; }
    // Counts a line at `place` among its equals, `since` lines behind the previous of them.
    void countCopy(quint32 place, quint32 since);
    // What the copies past a clock's own equal lines tell: close behind their equals, or some
    // going round.
    device_common::CopiesSeen copiesSeen() const;
    // The copies past a clock's own equal lines that came far behind the previous of theirs.
    qint64 copiesGoingRound() const { return m_goingRound; }

private:
    device_common::IdentityKey m_lastKey;
    bool m_inFirstRun = false;
    qint64 m_lines = 0;
    qint64 m_run = 0;
    qint64 m_longest = 0;
    qint64 m_longestEnd = 0;
    qint64 m_close = 0;
    qint64 m_goingRound = 0;
};

} // namespace kl::legacy::commands
