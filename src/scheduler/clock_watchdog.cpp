/*
 * Counts how long each enabled clock and the database link have gone without answering, and names
 * those whose silence reaches a further stretch of the period plus one minute. start() sets the
 * three times. look() is called again and again: it starts the watch anew when time goes back,
 * moves the count's start forward while counting is off, and otherwise asks due() for each clock
 * and the link. due() compares the whole stretches counted at this look with those at the previous
 * one, both from the same point, and clockState() and silence() build the line of each one named.
 */
#include "scheduler/clock_watchdog.h"

#include <algorithm>

#include "model/clock_record.h"
#include "model/ext_db_settings.h"
#include "scheduler/alarm_texts.h"

namespace kl::scheduler {

namespace {

using namespace Qt::StringLiterals;

// The whole stretches of `stretch` seconds in a silence of `seconds`.
qint64 stretchesIn(qint64 seconds, qint64 stretch) {
    // A last answer later than the time looked at gives no stretch; 1300 seconds in stretches of
    // 660 gives 1.
    return seconds < 0 ? 0 : seconds / stretch;
}

} // namespace

// All three times start together; look() needs them set before its first call.
void ClockWatchdog::start(const QDateTime& nowUtc) {
    m_startedUtc = nowUtc;
    m_countFromUtc = nowUtc;
    m_lastLookUtc = nowUtc;
}

QStringList ClockWatchdog::look(const Look& at, std::vector<model::ClockRecord>& clocks,
                                model::ExtDbSettingsRecord& link) {
    // Time going back starts the watch again and names nothing at this look.
    if (at.nowUtc < m_lastLookUtc) {
        setBack(at.nowUtc, clocks, link);
        return {};
    }
    // While not counting, the count's start follows the time looked at, so none of this time is
    // counted once counting resumes.
    if (!at.counting) {
        m_countFromUtc = at.nowUtc;
        m_lastLookUtc = at.nowUtc;
        return {};
    }
    QStringList named;
    for (const model::ClockRecord& clock : clocks) {
        // Each prepend puts its line first, so the clocks come out last to first and the link,
        // prepended after them, heads the list.
        if (clock.Enabled && due(clock.LastAnswerUtc, at))
            named.prepend(u"Clock="_s + clock.SiteNumber + u'.' + clock.ClockNumber + u'(' +
                          clock.ClockName + u") "_s + clockState(clock, at.nowUtc));
    }
    if (at.linkWatched && due(link.OdbcConnectedUtc, at))
        named.prepend(u"ODBC Connection down "_s +
                      silence(link.OdbcConnectedUtc, at.nowUtc, u"last connected at "_s,
                              u"not connected since the watchdog started at "_s));
    // Moved only after the counts, as due() compares against the previous look.
    m_lastLookUtc = at.nowUtc;
    return named;
}

QDateTime ClockWatchdog::countedFrom(const QDateTime& lastHeard) const {
    // An invalid answer, or one from before the count's start, counts from the count's start.
    return lastHeard.isValid() && lastHeard > m_countFromUtc ? lastHeard : m_countFromUtc;
}

bool ClockWatchdog::due(const QDateTime& lastHeard, const Look& at) const {
    const QDateTime from = countedFrom(lastHeard);
    // With periodMinutes 10 a stretch is 660 s. Counting from 08:00, looks at 08:10 and 08:12 give
    // 0 and then 1 stretch, so the clock is named at 08:12 and next at the first look at or after
    // 08:22.
    const qint64 stretch = (qint64(at.periodMinutes) + 1) * 60;
    return stretchesIn(from.secsTo(at.nowUtc), stretch) >
           stretchesIn(from.secsTo(m_lastLookUtc), stretch);
}

// What is known of a clock that has carried out no command for the period: it answered, but
// refused one or failed it, it was sent none (other work held the program), or it was silent.
QString ClockWatchdog::clockState(const model::ClockRecord& clock, const QDateTime& nowUtc) const {
    const QDateTime from = countedFrom(clock.LastAnswerUtc);
    const bool heard = clock.LastAnswerUtc.isValid();
    // With no answer ever, the length and time are given from the watch's start, not from the
    // count's start.
    const QDateTime since = heard ? clock.LastAnswerUtc : m_startedUtc;
    const QString length = lengthOfTime(since.secsTo(nowUtc));
    const QString when = alarmTime(since.toLocalTime());
    // A refusal is named however the clock met the commands after it: the line says when.
    if (clock.LastRefusalUtc.isValid() && clock.LastRefusalUtc > from)
        return u"answering, but refusing or failing commands, for "_s + length +
               (heard ? u": last command carried out at "_s
                      : u": no command carried out since the watchdog started at "_s) +
               when + u"; the last at "_s + alarmTime(clock.LastRefusalUtc.toLocalTime()) +
               u": "_s + clock.LastRefusal;
    // No command was asked of it since the count's start, so it is reported as not asked rather
    // than silent.
    if (!clock.LastAskedUtc.isValid() || clock.LastAskedUtc <= from)
        return u"not asked for "_s + length +
               (heard ? u", since its last answer at "_s : u", since the watchdog started at "_s) +
               when + u": other work held the program, or the schedule sends it no command"_s;
    // It was asked after the count's start and has not answered since.
    return u"silent "_s + silence(clock.LastAnswerUtc, nowUtc, u"last answer at "_s,
                                  u"no answer since the watchdog started at "_s);
}

QString ClockWatchdog::silence(const QDateTime& lastHeard, const QDateTime& nowUtc,
                               const QString& heard, const QString& notHeard) const {
    const QDateTime since = lastHeard.isValid() ? lastHeard : m_startedUtc;
    return u"for "_s + lengthOfTime(since.secsTo(nowUtc)) + u": "_s +
           (lastHeard.isValid() ? heard : notHeard) + alarmTime(since.toLocalTime());
}

void ClockWatchdog::setBack(const QDateTime& nowUtc, std::vector<model::ClockRecord>& clocks,
                            model::ExtDbSettingsRecord& link) {
    // Restarts all three times at the new time, then pulls back any answer or connection noted
    // after it.
    start(nowUtc);
    for (model::ClockRecord& clock : clocks)
        clock.LastAnswerUtc = std::min(clock.LastAnswerUtc, nowUtc);
    link.OdbcConnectedUtc = std::min(link.OdbcConnectedUtc, nowUtc);
}

} // namespace kl::scheduler
