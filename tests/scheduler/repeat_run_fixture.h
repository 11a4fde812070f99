#pragma once

#include <optional>

#include <QMap>
#include <QTest>

#include "legacy/link/link_services.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/alarm_scheduler_port.h"
#include "scheduler/engine_repeat_run.h"
#include "scheduler/quiet_doubles.h"
#include "scheduler/repeat_schedule.h"
#include "scheduler/repeat_sequence_runner.h"
#include "support/dashboard_fixture.h"
#include "support/generous_wait.h"
#include "support/pinned_clock.h"

namespace kl::test {

// The dashboard needs its scheduler before the schedule can be built on the dashboard's own
// comms engine: it ticks this one, which passes the ticks on once the schedule exists.
// It counts the ticks it has passed on, so that a test can wait for the schedule's turns.
class LaterScheduler final : public comms::RepeatSchedulerPort {
public:
    void tmrSystem_Timer() override {
        if (port)
            port->tmrSystem_Timer();
        ++systemTicks;
    }
    void tmrFlash_Timer() override {
        if (port)
            port->tmrFlash_Timer();
    }
    void tmrRepeat_Timer() override {
        if (port)
            port->tmrRepeat_Timer();
        ++repeatTicks;
    }
    void subArmWatchDog() override {}
    bool subSendEmailNotification(const QString&, const QString&) override { return false; }

    comms::RepeatSchedulerPort* port = nullptr;
    int systemTicks = 0;
    int repeatTicks = 0;
};

// The program's repeat schedule with real timers over clocks on the legacy clock simulator,
// with the clock pinned at 12:59:58.
class RepeatRunTest : public DashboardFixture {
protected:
    // `clocks` clocks on the simulator, then `moreClocks` (on simulators of the test's own).
    bool start(const QStringList& data, const QByteArray& scenario = {}, int clocks = 2,
               const QList<TestClock>& moreClocks = {}) {
        site.repeatEnabled = true;
        site.moreData = data;
        if (!startSim(scenario, clocks))
            return false;
        site.clocks << moreClocks;
        writeSite();
        if (!load(&later))
            return false;
        run.emplace(*comms);
        run->attach(*dashboard);
        sequences.emplace(app, *run, alarm);
        schedule.emplace(app, *sequences, neighbours, alarm);
        port.emplace(app, alarm, *schedule);
        later.port = &*port;
        return true;
    }
    // Builds the schedule anew, as the next start of the program does: what the last one held
    // in memory is gone.
    void startScheduleAgain() {
        later.port = nullptr;
        port.reset();
        schedule.reset();
        sequences.reset();
        sequences.emplace(app, *run, alarm);
        schedule.emplace(app, *sequences, neighbours, alarm);
        port.emplace(app, alarm, *schedule);
        later.port = &*port;
    }
    // The frames of `code` each clock of `from` has received, by clock number.
    QMap<QByteArray, int> framesByClock(const QByteArray& code) const {
        return framesByClock(code, sim);
    }
    static QMap<QByteArray, int> framesByClock(const QByteArray& code, const LegacyClockSim& from) {
        QMap<QByteArray, int> counts;
        for (const SimFrame& frame : from.frames()) {
            if (frame.code == code)
                ++counts[frame.clock];
        }
        return counts;
    }
    bool waitForFinishedRuns(const QByteArray& finishLine, qsizetype count) {
        return QTest::qWaitFor([&] { return folder.auditLog().count(finishLine) >= count; },
                               kl::test::GenerousWaitMs);
    }
    // Waits for a whole turn of the schedule: a system tick, which marks what is due, then a
    // repeat tick, which runs it. A tick runs whole while the wait lets events run, so a run
    // the schedule starts wrongly has been sent when this returns.
    bool waitForScheduleTurn() {
        const int systemTicks = later.systemTicks;
        if (!waitGenerously([&] { return later.systemTicks > systemTicks; }))
            return false;
        const int repeatTicks = later.repeatTicks;
        return waitGenerously([&] { return later.repeatTicks > repeatTicks; });
    }

    PinnedClock clock{QDateTime(QDate(2022, 3, 5), QTime(12, 59, 58))};
    LaterScheduler later;
    NoRunLog runLog;
    scheduler::AlarmMailer mailer{app};
    scheduler::AlarmNotification alarm{app, mailer, runLog};
    std::optional<scheduler::EngineRepeatRun> run;
    std::optional<scheduler::RepeatSequenceRunner> sequences;
    std::optional<scheduler::RepeatSchedule> schedule;
    std::optional<scheduler::AlarmSchedulerPort> port;
};

} // namespace kl::test
