/*
 * RepeatSchedule turns timer ticks into repeat runs. The system tick refreshes the status view,
 * applies a waiting time-zone update, steps the re-sync pause, and marks continuous, periodic and
 * daily work due in the shared app context. The repeat tick consumes those due marks and runs the
 * matching sequence through RepeatSequences. The flash tick blinks the banner and alarm phase,
 * fills the countdowns and counts toward the time-zone check. Timing decisions come from the
 * repeat_timing functions, and every change lands in m_view followed by viewChanged.
 */
#include "scheduler/repeat_schedule.h"

#include "comms/dashboard_neighbours.h"
#include "platform/clock.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/repeat_sequences.h"
#include "settings/last_run_file.h"
#include "state/app_context.h"

using namespace Qt::StringLiterals;

namespace kl::scheduler {

namespace {

const QString Started = u"Started"_s;
const QString Done = u"Done"_s;

// The table is a copy, so callers must write any changed slot state back into the settings
// themselves. The taken-on dates live only in this object, not in the settings.
SlotTable dailySlotsOf(const model::SettingsRecord& settings,
                       const std::array<QDate, SlotCount>& takenOn) {
    SlotTable table;
    for (size_t s = 0; s < SlotCount; ++s) {
        table.enabled[s] = settings.RepeatProfileEnabled[s];
        table.time[s] = settings.RepeatProfileTime[s];
        table.state[s] = settings.RepeatProfileState[s];
        table.takenOn[s] = takenOn[s];
    }
    return table;
}

} // namespace

RepeatSchedule::RepeatSchedule(state::AppContext& app, RepeatSequences& sequences,
                               comms::TimeZoneUpdatePort& timeZoneUpdate, AlarmNotification& alarm)
    : m_app(app), m_sequences(sequences), m_timeZoneUpdate(timeZoneUpdate), m_alarm(alarm) {
    // The worker-slot timer starts here and runs for the object's whole life. No outside call is
    // needed to drive the external database read slots.
    m_workerSlots.setInterval(WorkerSlotInterval);
    connect(&m_workerSlots, &QTimer::timeout, this, &RepeatSchedule::tmrExternalDBEventTimer_Timer);
    m_workerSlots.start();
    // This is single-shot: the continuous frame goes back to Normal 2000 ms after a continuous run
    // ends. runContinuous stops it at the start of a run, so a timer left over from an earlier run
    // cannot repaint the frame in mid-run.
    m_continuousColour.setInterval(ContinuousColourDelay);
    m_continuousColour.setSingleShot(true);
    connect(&m_continuousColour, &QTimer::timeout, this, [this] {
        m_view.continuousFrame = FrameColour::Normal;
        emit viewChanged();
    });
}

void RepeatSchedule::tmrSystem_Timer() {
    const QDateTime now = platform::Clock::now();
    m_view.statusBarTime = statusBarTime(now);
    // The update reads the settings back into the clock table, which a command waiting for its
    // clock still reads: it stays due until a tick with no run or worker step on the stack, and
    // holds the run gate while it runs.
    if (m_timeZoneDue && !m_app.runGate.refusesStart()) {
        const state::RunGate::Hold hold(m_app.runGate);
        m_timeZoneUpdate.subCheckTimeZoneUpdateDue();
        m_timeZoneDue = false;
    }
    const bool notifying = m_app.settings.EmailNotificationEnabled;
    // With notifications on, the icon shows steadily while no alarm is active. While an alarm is
    // active it follows m_flashPhase, which the flash tick toggles, so it blinks.
    m_view.alarmIconVisible = notifying && (!m_app.alarm.AlarmActive || m_flashPhase);
    const QString fault = alarmMailFault(m_app.settings);
    // A fault in the mail settings always wins. The last mail's trouble shows only when the
    // settings are sound and notifications are on.
    m_view.alarmMailFault = fault.isEmpty() && notifying ? m_app.alarm.LastMailTrouble : fault;
    stepResyncPause(now);
    // These steps only set due flags and slot states; the runs themselves happen on the repeat
    // tick.
    if (m_app.settings.RepeatEnabled) {
        stepIntervals(now);
        stepDailySlots(now);
    }
    emit viewChanged();
}

void RepeatSchedule::stepResyncPause(const QDateTime& now) {
    if (!m_app.settings.ResyncPending)
        return;
    // While resyncProgress still returns a pause, each tick holds the schedule and redraws the
    // progress bar.
    if (const auto pause = resyncProgress(m_app.run.ResyncHoldTime, now)) {
        m_app.flags.RepeatOnHold = true;
        m_app.progressWindow().subFormProgressUpdate(u"Time Clock Re-sync"_s, u"Please wait...."_s,
                                                     pause->information, true, false,
                                                     ResyncBarMaximum, pause->barValue);
        return;
    }
    // Settings open or an exit under way hold the schedule for their own reasons.
    if (!m_app.flags.SettingsOpen && !m_app.flags.ExitUnderWay)
        m_app.flags.RepeatOnHold = false;
    // Clearing the pending flag means the progress window is closed exactly once, on the first
    // tick after the pause ends.
    m_app.settings.ResyncPending = false;
    m_app.progressWindow().subFormCloseProgress();
}

std::optional<qint64> RepeatSchedule::interval(const QString& text, const char* setting,
                                               bool& logged) {
    // The logged flag makes a bad value report only once per bad stretch. For example, "5x" is
    // logged once, a later "10" clears the flag, and a later "abc" is logged again.
    const std::optional<qint64> value = wholeInterval(text);
    if (value) {
        logged = false;
    } else if (!logged) {
        logged = true;
        m_app.reporter.subReportError(false, u"frmComms"_s, u"tmrSystem200mS_Timer()"_s, QString(),
                                      0,
                                      QString::fromLatin1(setting) + u" \""_s + text +
                                          u"\" is no whole number: that schedule stays idle"_s);
    }
    return value;
}

void RepeatSchedule::stepIntervals(const QDateTime& now) {
    const model::SettingsRecord& settings = m_app.settings;
    model::RepeatTriggers& repeat = m_app.repeat;
    if (const auto seconds =
            interval(settings.RepeatContMin, "RepeatContMin", m_badContinuousLogged)) {
        const IntervalSchedule next =
            stepIntervalSchedule({repeat.ContinuousDue, repeat.ContinuousLastStart},
                                 settings.RepeatContinuousCommands.isEmpty(), *seconds, true, now);
        repeat.ContinuousDue = next.due;
        repeat.ContinuousLastStart = next.lastStart;
    }
    // The periodic setting is in minutes and the continuous one in seconds. For example, RepeatMin
    // "15" gives 900 seconds.
    if (const auto minutes = interval(settings.RepeatMin, "RepeatMin", m_badPeriodicLogged)) {
        const IntervalSchedule next =
            stepIntervalSchedule({repeat.PeriodicDue, repeat.PeriodicLastStart},
                                 settings.RepeatOptions.isEmpty(), *minutes * 60, false, now);
        repeat.PeriodicDue = next.due;
        repeat.PeriodicLastStart = next.lastStart;
    }
}

void RepeatSchedule::stepDailySlots(const QDateTime& now) {
    model::SettingsRecord& settings = m_app.settings;
    // With no daily events and no maintenance on exit, daily slots are never stepped.
    if (settings.RepeatEvents.isEmpty() && !settings.MaintenanceOnExit)
        return;
    SlotTable table = dailySlotsOf(settings, m_dailyTakenOn);
    const bool becameDue = stepSlots(table, now);
    // Only the state goes back to the settings; enabled and time are read and never changed here.
    for (size_t s = 0; s < SlotCount; ++s)
        settings.RepeatProfileState[s] = table.state[s];
    if (becameDue) {
        m_view.dailyFrame = FrameColour::Warning;
        m_view.dailyTime = u"Pending"_s;
        emit dailyRepeatPending();
    }
}

void RepeatSchedule::tmrRepeat_Timer() {
    // A sequence lets window events run while it waits, so the tick may come again.
    if (m_running)
        return;
    m_running = true;
    // A run-time failure ends this tick's runs with a report; the schedule goes on.
    try {
        // Within one tick the continuous, then the periodic, then one daily run may all run in
        // turn, each only when its own flag or slot is due.
        if (!m_app.flags.RepeatOnHold && m_app.settings.RepeatEnabled) {
            runContinuous();
            runPeriodic();
            runDaily(platform::Clock::now());
        }
    } catch (const std::exception& error) {
        m_app.reporter.subReportError(false, u"frmComms"_s, u"tmrRepeat_Timer()"_s, QString(), 0,
                                      QString::fromLocal8Bit(error.what()));
    }
    m_running = false;
}

void RepeatSchedule::runContinuous() {
    if (!m_app.repeat.ContinuousDue)
        return;
    // The flag is cleared before the run. A due flag the system tick sets while the sequence waits
    // is therefore kept for a later repeat tick.
    m_app.repeat.ContinuousDue = false;
    m_continuousColour.stop();
    m_view.continuousFrame = FrameColour::Run;
    m_view.continuousTime = Started;
    emit viewChanged();
    m_sequences.subRunContinuousSequence();
    // Unlike runFramed, the frame stays Run after Done until the single-shot colour timer repaints
    // it.
    m_view.continuousTime = Done;
    emit viewChanged();
    m_continuousColour.start();
    // The last-run file is written after each run, continuous, periodic or daily, once its
    // sequence returns.
    settings::subWriteLastRunFile(m_app);
}

void RepeatSchedule::runPeriodic() {
    if (!m_app.repeat.PeriodicDue)
        return;
    m_app.repeat.PeriodicDue = false;
    runFramed(m_view.periodicFrame, m_view.periodicTime, u"periodic"_s,
              [this] { m_sequences.subRunPeriodicSequence(); });
}

void RepeatSchedule::runDaily(const QDateTime& now) {
    SlotTable table = dailySlotsOf(m_app.settings, m_dailyTakenOn);
    // At most one slot is taken per tick; any other due slot waits for a later tick.
    const std::optional<int> slot = takeDueSlot(table, now);
    if (!slot)
        return;
    // The slot is marked taken and dated before the run, so the next dailySlotsOf copy sees it as
    // taken even while the sequence is still running.
    m_app.settings.RepeatProfileState[size_t(*slot)] = SlotTaken;
    m_dailyTakenOn[size_t(*slot)] = now.date();
    runFramed(m_view.dailyFrame, m_view.dailyTime, u"daily"_s,
              [this] { m_sequences.subRunDailySequence(); });
}

void RepeatSchedule::runFramed(FrameColour& frame, QString& time, const QString& kind,
                               const std::function<void()>& run) {
    frame = FrameColour::Run;
    time = Started;
    emit viewChanged();
    state::subShowProgressInfo(m_app, u"Starting "_s + kind + u" repeat commands..."_s, false);
    // The frame returns to Normal as soon as the run returns, with no delay.
    run();
    state::subShowProgressInfo(m_app, u"Done..."_s, false);
    time = Done;
    frame = FrameColour::Normal;
    emit viewChanged();
    settings::subWriteLastRunFile(m_app);
}

void RepeatSchedule::tmrFlash_Timer() {
    const QDateTime now = platform::Clock::now();
    const model::SettingsRecord& settings = m_app.settings;
    // This phase drives the alarm icon's blink in the system tick.
    m_flashPhase = !m_flashPhase;
    if (settings.RepeatEnabled) {
        m_view.repeatLabelVisible = !m_view.repeatLabelVisible;
        m_view.repeatLabelCaption =
            m_app.flags.RepeatOnHold ? RepeatOnHoldCaption : RepeatEnabledCaption;
    } else {
        m_view.repeatLabelVisible = false;
        // While repeat is off, the email notification is reset on every flash tick.
        m_alarm.subEmailNotifyReset();
    }
    m_view.dailyTime =
        nextDailyTime(settings.RepeatProfileEnabled, settings.RepeatProfileTime, now);
    model::RepeatTriggers& repeat = m_app.repeat;
    if (const auto minutes = wholeInterval(settings.RepeatMin); minutes && !repeat.PeriodicDue)
        m_view.periodicTime = periodicCountdownText(
            *minutes * 60 - wholeSecondsBetween(repeat.PeriodicLastStart, now));
    if (const auto seconds = wholeInterval(settings.RepeatContMin);
        seconds && !repeat.ContinuousDue) {
        const ContinuousCountdown countdown =
            continuousCountdown(*seconds, repeat.ContinuousLastStart, now);
        m_view.continuousTime = countdown.text;
        // continuousCountdown may hand back a changed last start, and it is written back. The
        // system tick's interval step then works from it.
        repeat.ContinuousLastStart = countdown.lastStart;
    }
    // The tick count builds up in m_timeZoneTicks. The due flag it sets is consumed by the system
    // tick once the run gate allows.
    if (countTimeZoneTick(settings.TimeZoneUpdateMethod, m_timeZoneTicks))
        m_timeZoneDue = true;
    emit viewChanged();
}

void RepeatSchedule::tmrExternalDBEventTimer_Timer() {
    model::ExtDbSettingsRecord& ext = m_app.ExtDbSettings;
    if (!ext.Enabled)
        return;
    // This is the same slot stepping as the daily slots, but with no taken-on dates and with its
    // became-due result ignored. Only the state is written back.
    SlotTable table;
    for (size_t s = 0; s < SlotCount; ++s) {
        table.enabled[s] = ext.ReadProfileEnabled[s];
        table.time[s] = ext.ReadProfileTime[s];
        table.state[s] = ext.ReadProfileState[s];
    }
    stepSlots(table, platform::Clock::now());
    for (size_t s = 0; s < SlotCount; ++s)
        ext.ReadProfileState[s] = table.state[s];
}

} // namespace kl::scheduler
