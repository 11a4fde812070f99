/*
 * Turns the repeat schedule's settings, state and current time into what its timers must do:
 * interval schedules, the daily and worker slot tables, countdown and status texts, the re-sync
 * bar and the time-zone tick. Only the slot and tick functions change what they are handed; times
 * of day are compared as minutes since midnight.
 */
#include "scheduler/repeat_timing.h"

#include <algorithm>

#include <QLocale>
#include <QTime>

#include "base/time_of_day.h"
#include "base/value_helpers.h"

using namespace Qt::StringLiterals;

namespace kl::scheduler {

namespace {

// Slot times are "HH:NN" as the settings hold them; a clock time in another form counts too.
QTime readSlotTime(const QString& text) {
    // A text the time-of-day reader accepts wins; otherwise the trimmed text goes through
    // subTimeValidate, and a failure gives midnight.
    if (const std::optional<QTime> time = base::timeOfDayFromText(text))
        return *time;
    const QString trimmed = base::trimBlanks(text);
    bool valid = false;
    qint32 minutes = 0;
    base::subTimeValidate(trimmed, true, false, valid, minutes);
    // A minute count of 545 gives 09:05.
    return valid ? QTime(minutes / 60, minutes % 60) : QTime(0, 0);
}

} // namespace

int minuteOfDay(const QString& slotTime) {
    const QTime time = readSlotTime(slotTime);
    return time.hour() * 60 + time.minute();
}

int minuteOfDay(const QDateTime& at) {
    return at.time().hour() * 60 + at.time().minute();
}

std::optional<qint64> wholeInterval(const QString& text) {
    const QString trimmed = base::trimBlanks(text);
    // Nine digits at most keep the value below a billion; signs, decimals and inner blanks all
    // fail the digit check below.
    if (trimmed.isEmpty() || trimmed.size() > 9)
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return trimmed.toLongLong();
}

qint64 wholeSecondsBetween(const QDateTime& from, const QDateTime& to) {
    return from.secsTo(to);
}

IntervalSchedule stepIntervalSchedule(IntervalSchedule current, bool listEmpty,
                                      qint64 intervalSeconds, bool zeroMeansEveryTick,
                                      const QDateTime& now) {
    // An empty list is never due, and its start stays one interval ahead of now, so filling the
    // list does not make it due at once.
    if (listEmpty)
        return {false, now.addSecs(intervalSeconds)};
    // A zero-second continuous interval is due on every tick and leaves the start where it was.
    if (zeroMeansEveryTick && intervalSeconds == 0)
        return {true, current.lastStart};
    // Strictly more: with a 60 s interval, 60 elapsed seconds are not yet due and 61 are.
    if (wholeSecondsBetween(current.lastStart, now) > intervalSeconds)
        return {true, now};
    return current;
}

bool stepSlots(SlotTable& table, const QDateTime& now) {
    const int minute = minuteOfDay(now);
    bool becameDue = false;
    for (size_t s = 0; s < SlotCount; ++s) {
        if (!table.enabled[s])
            continue;
        const int t = minuteOfDay(table.time[s]);
        qint16& state = table.state[s];
        // A taken slot at 08:00 rearms from 08:11, when the minute passes its window, or on any
        // later day.
        if (state == SlotTaken && (minute > t + SlotWindowMinutes ||
                                   (table.takenOn[s].isValid() && table.takenOn[s] < now.date())))
            state = SlotIdle;
        // An idle slot becomes due only from its minute up to nine minutes after: 08:00 through
        // 08:09. A slot rearmed at 08:11 cannot fire again that day.
        if (state == SlotIdle && t <= minute && minute < t + SlotWindowMinutes) {
            state = SlotDue;
            becameDue = true;
        }
    }
    return becameDue;
}

std::optional<int> takeDueSlot(SlotTable& table, const QDateTime& now) {
    for (size_t s = 0; s < SlotCount; ++s) {
        // Lowest index first and one slot per call; other due slots wait for later calls.
        if (table.enabled[s] && table.state[s] == SlotDue) {
            table.state[s] = SlotTaken;
            table.takenOn[s] = now.date();
            return int(s);
        }
    }
    return std::nullopt;
}

QString nextDailyTime(const std::array<bool, SlotCount>& enabled,
                      const std::array<QString, SlotCount>& time, const QDateTime& now) {
    const int minute = minuteOfDay(now);
    std::optional<int> later;
    std::optional<int> first;
    for (size_t s = 0; s < SlotCount; ++s) {
        if (!enabled[s])
            continue;
        const int t = minuteOfDay(time[s]);
        if (!first || t < *first)
            first = t;
        // Strictly later, so a slot at the current minute is not shown as next; the earliest
        // enabled time stands for tomorrow's first run.
        if (t > minute && (!later || t < *later))
            later = t;
    }
    const std::optional<int> shown = later ? later : first;
    if (!shown)
        return u"Not Set"_s;
    // Minute 1390 shows as "23:10".
    return QTime(*shown / 60, *shown % 60).toString(u"HH:mm"_s);
}

QString periodicCountdownText(qint64 secondsLeft) {
    if (secondsLeft < 0)
        return u"Now!"_s;
    // Whole minutes round down: 119 seconds show as "1min".
    if (secondsLeft <= 60)
        return QString::number(secondsLeft) + u"sec"_s;
    return QString::number(secondsLeft / 60) + u"min"_s;
}

ContinuousCountdown continuousCountdown(qint64 intervalSeconds, const QDateTime& lastStart,
                                        const QDateTime& now) {
    qint64 left = intervalSeconds - wholeSecondsBetween(lastStart, now);
    if (left < 0)
        return {u"Now!"_s, lastStart};
    // More left than the interval means the start lies ahead of now; the full interval is shown
    // and now becomes the start.
    if (left > intervalSeconds)
        return {QString::number(intervalSeconds) + u"sec"_s, now};
    return {QString::number(left) + u"sec"_s, lastStart};
}

QString statusBarTime(const QDateTime& now) {
    return QLocale::c().toString(now, u"ddd  MMM d yyyy HH:mm:ss"_s);
}

std::optional<ResyncProgress> resyncProgress(const QDateTime& holdUntil, const QDateTime& now) {
    if (!(now < holdUntil))
        return std::nullopt;
    const qint64 left = wholeSecondsBetween(now, holdUntil);
    // The bar fills as the hold runs out: 30 s left gives 0, 5 s gives 25, and more than 30 s
    // stays at 0.
    const int bar = int(std::clamp<qint64>(ResyncBarMaximum - left, 0, ResyncBarMaximum));
    return ResyncProgress{left, bar,
                          u"Re-enabling Comms in "_s + QString::number(left) + u" seconds"_s};
}

bool countTimeZoneTick(const QString& updateMethod, int& ticks) {
    // Any other method counts nothing and leaves the counter as it is; " 1 " counts, since the
    // text is trimmed.
    if (wholeInterval(updateMethod) != 1)
        return false;
    // The counter reaches 7201 on the tick that makes the check due, then restarts at 0.
    if (++ticks <= FlashTicksPerHour)
        return false;
    ticks = 0;
    return true;
}

} // namespace kl::scheduler
