#pragma once

#include <array>
#include <functional>

#include <QObject>
#include <QTimer>

#include "scheduler/repeat_timing.h"

namespace kl::state {
struct AppContext;
}
namespace kl::comms {
class TimeZoneUpdatePort;
}

namespace kl::scheduler {

class AlarmNotification;
class RepeatSequences;

// The repeat banner's captions: repeat mode on, and held (while the settings are open).
inline const QString RepeatEnabledCaption = QStringLiteral("Repeat Enabled");
inline const QString RepeatOnHoldCaption = QStringLiteral("REPEAT ON HOLD");

// How a schedule frame on the dashboard is painted.
enum class FrameColour { Normal, Run, Warning };

// What the schedule's ticks leave for the dashboard and the main window to show.
struct RepeatScheduleView {
    QString statusBarTime;
    QString continuousTime;
    QString periodicTime;
    QString dailyTime;
    FrameColour continuousFrame = FrameColour::Normal;
    FrameColour periodicFrame = FrameColour::Normal;
    FrameColour dailyFrame = FrameColour::Normal;
    bool repeatLabelVisible = false;
    QString repeatLabelCaption;
    bool alarmIconVisible = false;
    // Why no alarm mail can go out as the settings stand (alarm_mailer.h), else why the last one
    // did not reach every recipient; empty when neither.
    QString alarmMailFault;

    bool operator==(const RepeatScheduleView&) const = default;
};

// The repeat schedule's ticks: the timers call them, the decisions come from repeat_timing and
// the sequences run through `sequences`.
class RepeatSchedule final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RepeatSchedule)

public:
    static constexpr int WorkerSlotInterval = 200;
    static constexpr int ContinuousColourDelay = 2000;

    RepeatSchedule(state::AppContext& app, RepeatSequences& sequences,
                   comms::TimeZoneUpdatePort& timeZoneUpdate, AlarmNotification& alarm);

    // 200 ms: status-bar time, worker counters, the hourly time-zone check, the alarm icon,
    // the re-sync pause, the due flags and the daily slots.
    void tmrSystem_Timer();
    // 250 ms: runs the continuous, then the periodic, then one daily sequence that is due.
    void tmrRepeat_Timer();
    // 500 ms: repeat banner blink, next daily time, countdowns, the time-zone tick count.
    void tmrFlash_Timer();
    // 200 ms: the worker's read slots.
    void tmrExternalDBEventTimer_Timer();

    const RepeatScheduleView& view() const { return m_view; }

signals:
    void viewChanged();
    // A daily slot has become due: the dashboard shows it pending.
    void dailyRepeatPending();

private:
    std::optional<qint64> interval(const QString& text, const char* setting, bool& logged);
    void stepIntervals(const QDateTime& now);
    void stepDailySlots(const QDateTime& now);
    void stepResyncPause(const QDateTime& now);
    void runContinuous();
    void runPeriodic();
    void runDaily(const QDateTime& now);
    // Paints the frame and shows the run's start and end around `run`.
    void runFramed(FrameColour& frame, QString& time, const QString& kind,
                   const std::function<void()>& run);

    state::AppContext& m_app;
    RepeatSequences& m_sequences;
    comms::TimeZoneUpdatePort& m_timeZoneUpdate;
    AlarmNotification& m_alarm;
    RepeatScheduleView m_view;
    std::array<QDate, SlotCount> m_dailyTakenOn;
    bool m_flashPhase = false;
    int m_timeZoneTicks = 0;
    bool m_timeZoneDue = false;
    bool m_running = false;
    bool m_badContinuousLogged = false;
    bool m_badPeriodicLogged = false;
    QTimer m_workerSlots;
    QTimer m_continuousColour;
};

} // namespace kl::scheduler
