/*
 * Decides how a repeated download line stands, and follows runs of equal lines across a download.
 * inFirstRun must be called once for each line, in arrival order, because it advances the run
 * count and the last key. countCopy tallies copies past a clock's own equal lines, and copiesSeen
 * sums them up.
 */
#include "legacy/commands/copy_runs.h"

#include "legacy/commands/line_places.h"

namespace kl::legacy::commands {

CopyStanding copyStanding(quint32 place, bool firstRun, bool runEnded, qint64 ownBeforeRun) {
    if (place <= EqualLinesAClockHolds)
        return CopyStanding::Own;
    if (!firstRun)
        return CopyStanding::Beyond;
    // `place` is above EqualLinesAClockHolds here, so the subtraction cannot wrap. With place
    // EqualLinesAClockHolds + 2 and ownBeforeRun 3: 2 < 3, so the line is the clock's own.
    if (runEnded || qint64(place - EqualLinesAClockHolds) < ownBeforeRun)
        return CopyStanding::Own;
    return CopyStanding::GoingOn;
}

bool CopyRuns::inFirstRun(const device_common::IdentityKey& key, quint32 place) {
    // The m_lines check keeps the default key from matching the first line.
    const bool sameLine = m_lines > 0 && key == m_lastKey;
    if (place == 1)
        m_inFirstRun = true;
    else if (!sameLine)
        m_inFirstRun = false;
    m_run = sameLine ? m_run + 1 : 1;
    ++m_lines;
    if (m_run > m_longest) {
        // Strictly longer only, so the earliest of equal-length runs is kept.
        m_longest = m_run;
        m_longestEnd = m_lines;
    }
    m_lastKey = key;
    return m_inFirstRun;
}

void CopyRuns::countCopy(quint32 place, quint32 since) {
    if (place <= EqualLinesAClockHolds)
        return;
    if (since <= CloseLinesApart)
        ++m_close;
    else
        ++m_goingRound;
}

device_common::CopiesSeen CopyRuns::copiesSeen() const {
    // Any going-round copy outweighs every close one.
    if (m_goingRound > 0)
        return device_common::CopiesSeen::GoingRound;
    return m_close > 0 ? device_common::CopiesSeen::Close : device_common::CopiesSeen::None;
}

} // namespace kl::legacy::commands
