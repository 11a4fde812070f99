#pragma once

#include <functional>

#include <QSet>
#include <QString>

namespace kl::base {
class ErrorReporter;
} // namespace kl::base
namespace kl::app {
class clsSelection;
} // namespace kl::app

namespace kl::comms {

// What the dashboard asks of the repeat scheduler and the alarm mail, which live in its
// timers.
class RepeatSchedulerPort {
public:
    virtual ~RepeatSchedulerPort() = default;

    // One tick of the 200 ms system timer: status-bar clock, counters, due flags, daily slots.
    virtual void tmrSystem_Timer() = 0;
    // One tick of the 500 ms flash timer: repeat blink, next daily time, countdowns.
    virtual void tmrFlash_Timer() = 0;
    // One tick of the 250 ms repeat timer: runs the sequence that is due.
    virtual void tmrRepeat_Timer() = 0;
    // Arms the clock watchdog of the repeat schedule.
    virtual void subArmWatchDog() = 0;
    // Sends `subject` and `body` as one alarm mail at once; false when it was not sent.
    virtual bool subSendEmailNotification(const QString& subject, const QString& body) = 0;
};

// What the dashboard asks of the external-database worker window.
class ExternalDbPort {
public:
    virtual ~ExternalDbPort() = default;

    // Loads the worker window, which starts its state machines (or, in the cloud pull and
    // API modes, only reports that it booted).
    virtual void loadWorker() = 0;
    // Pauses the worker for Settings: asks both machines to stop, waits until they have or
    // Cancel is pressed, and unloads the window.
    virtual void subShutdownExtDataBase() = 0;
    // Stops both machines for the exit, showing "Pausing Application Connection".
    virtual void subKillExtDataBase() = 0;
    // The exit has begun while work holds the run gate: the machines are asked to stop and,
    // when a step of theirs is that work, the worker says what the exit waits for and ends a
    // statement that outlasts its bound; true then.
    virtual bool beginExitWait() { return false; }
};

// The time-zone definitions update.
class TimeZoneUpdatePort {
public:
    virtual ~TimeZoneUpdatePort() = default;

    // At start and on the hourly flag: runs the update when its period has passed.
    virtual void subCheckTimeZoneUpdateDue() = 0;
    // Command 100: fetches and applies the definitions now, without the due check; true when
    // the time-zone table is now that of the published definitions. The fetch is abandoned once
    // `stopWhen`, when given, answers true.
    virtual bool subAutoTimeZoneUpdate(const std::function<bool()>& stopWhen) = 0;
};

// The windows the dashboard opens over itself. Each reports back through `selection` when
// it closes.
class DashboardWindowsPort {
public:
    virtual ~DashboardWindowsPort() = default;

    // Opens the settings hub and hides the dashboard; false when it could not be opened.
    virtual bool subFormStartMaintenance(app::clsSelection& selection) = 0;
    // Opens the setup wizard and hides the dashboard; false when it could not be opened.
    virtual bool subFormStartWizard(app::clsSelection& selection) = 0;
};

// The neighbours a dashboard works with.
struct DashboardPorts {
    RepeatSchedulerPort& scheduler;
    ExternalDbPort& externalDb;
    TimeZoneUpdatePort& timeZoneUpdate;
    DashboardWindowsPort& windows;
};

// Stand-ins for the subsystems that are not built yet. Each does nothing and says so once
// per operation in the error log (module and procedure of the missing part), and every
// operation with a result reports failure.
class NotBuiltNeighbours final : public RepeatSchedulerPort,
                                 public ExternalDbPort,
                                 public TimeZoneUpdatePort,
                                 public DashboardWindowsPort {
public:
    explicit NotBuiltNeighbours(base::ErrorReporter& reporter) : m_reporter(reporter) {}

    void tmrSystem_Timer() override;
    void tmrFlash_Timer() override;
    void tmrRepeat_Timer() override;
    void subArmWatchDog() override;
    bool subSendEmailNotification(const QString& subject, const QString& body) override;

    void loadWorker() override;
    void subShutdownExtDataBase() override;
    void subKillExtDataBase() override;

    void subCheckTimeZoneUpdateDue() override;
    bool subAutoTimeZoneUpdate(const std::function<bool()>& stopWhen) override;

    bool subFormStartMaintenance(app::clsSelection& selection) override;
    bool subFormStartWizard(app::clsSelection& selection) override;

private:
    void reportOnce(const QString& module, const QString& procedure, const QString& what);

    base::ErrorReporter& m_reporter;
    QSet<QString> m_reported;
};

} // namespace kl::comms
