#pragma once

#include <array>
#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kl::scheduler {

// The decisions of the repeat schedule's timers, kept free of timers and widgets: each takes
// the settings, the schedule's state and "now", and says what the tick must do.

// States of a daily repeat slot or a worker read slot.
enum RepeatSlotState : qint16 { SlotIdle = 0, SlotDue = 1, SlotTaken = 2 };

constexpr int SlotCount = 6;
// How long after its time a slot may still become due, and after which a taken one rearms.
constexpr int SlotWindowMinutes = 10;

// Minutes since midnight of an "HH:NN" time (also "9:00:00 AM" style texts); a time that
// cannot be read counts as minute 0.
int minuteOfDay(const QString& slotTime);
int minuteOfDay(const QDateTime& at);

// An interval setting read as a whole number (blanks at the ends allowed); nothing for any
// other text, which leaves that schedule idle.
std::optional<qint64> wholeInterval(const QString& text);

// Whole seconds from `from` to `to` (negative when `from` lies ahead).
qint64 wholeSecondsBetween(const QDateTime& from, const QDateTime& to);

// One interval schedule (continuous in seconds, periodic in minutes) at a 200 ms tick.
struct IntervalSchedule {
    bool due = false;
    QDateTime lastStart;
};
// An empty list keeps the schedule clear and pushes its start one interval ahead; otherwise it
// becomes due once more whole seconds than the interval have passed since its start (every
// tick for a zero-second continuous interval), and the interval restarts now.
IntervalSchedule stepIntervalSchedule(IntervalSchedule current, bool listEmpty,
                                      qint64 intervalSeconds, bool zeroMeansEveryTick,
                                      const QDateTime& now);

// The slot table of the daily schedule or of the worker read slots.
struct SlotTable {
    std::array<bool, SlotCount> enabled{};
    std::array<QString, SlotCount> time;
    std::array<qint16, SlotCount> state{};
    // The day each slot was last taken; a slot taken on an earlier day is idle again, so a
    // late slot (23:49 or after, whose window never ends inside the day) still runs daily.
    std::array<QDate, SlotCount> takenOn;
};
// Applies the due and rearm rules to every enabled slot; true when at least one slot became
// due on this tick.
bool stepSlots(SlotTable& table, const QDateTime& now);
// Marks the lowest enabled due slot taken on `now`'s day; its index, or nothing.
std::optional<int> takeDueSlot(SlotTable& table, const QDateTime& now);

// The next daily time to show: the enabled slot with the smallest time after the current
// minute, else tomorrow's first; "Not Set" without an enabled slot.
QString nextDailyTime(const std::array<bool, SlotCount>& enabled,
                      const std::array<QString, SlotCount>& time, const QDateTime& now);

// The periodic countdown for `secondsLeft`: "Now!" when overdue, "45sec" up to a minute,
// whole minutes ("14min") above.
QString periodicCountdownText(qint64 secondsLeft);

// The continuous countdown: "Now!" when overdue; a start that lies in the future restarts
// the interval now.
struct ContinuousCountdown {
    QString text;
    QDateTime lastStart;
};
ContinuousCountdown continuousCountdown(qint64 intervalSeconds, const QDateTime& lastStart,
                                        const QDateTime& now);

// The status-bar date and time: "Sat  Mar 5 2022 08:01:02".
QString statusBarTime(const QDateTime& now);

// The re-sync pause at a tick: while the hold time lies ahead, the seconds left and the
// progress bar value out of `ResyncBarMaximum`; nothing once it has passed.
constexpr int ResyncBarMaximum = 30;
struct ResyncProgress {
    qint64 secondsLeft = 0;
    int barValue = 0;
    QString information;
};
std::optional<ResyncProgress> resyncProgress(const QDateTime& holdUntil, const QDateTime& now);

// Flash ticks towards the hourly time-zone check, counted only for the automatic update
// method "1"; true on the tick that makes the check due.
constexpr int FlashTicksPerHour = 7200;
bool countTimeZoneTick(const QString& updateMethod, int& ticks);

} // namespace kl::scheduler
