/*
 * A test double for all four of the dashboard's neighbour ports at once: ports() hands this one
 * object out as each port, so every call the dashboard makes lands here. Timer callbacks only
 * count their ticks, and the other calls append their name to calls in the order made, so a test
 * can compare the sequence. What the dashboard gets back is set by the test beforehand in
 * timeZoneUpdateRuns and windowsOpen, while mail always reports success.
 */
#pragma once

#include <QStringList>

#include "app/clsSelection.h"
#include "comms/dashboard_neighbours.h"

namespace kl::test {

// The dashboard's neighbours as a test sees them: every call is recorded by its name (the
// alarm mail with its subject), and the windows open or not as the test says.
class RecordingNeighbours final : public comms::RepeatSchedulerPort,
                                  public comms::ExternalDbPort,
                                  public comms::TimeZoneUpdatePort,
                                  public comms::DashboardWindowsPort {
public:
    // All four references are this same object, so it must outlive whatever holds the returned
    // ports.
    comms::DashboardPorts ports() { return {*this, *this, *this, *this}; }

    void tmrSystem_Timer() override { ++systemTicks; }
    void tmrFlash_Timer() override { ++flashTicks; }
    void tmrRepeat_Timer() override { ++repeatTicks; }
    void subArmWatchDog() override { calls << "subArmWatchDog"; }
    bool subSendEmailNotification(const QString& subject, const QString& body) override {
        calls << "subSendEmailNotification: " + subject;
        mailBody = body;
        return true;
    }
    void loadWorker() override { calls << "loadWorker"; }
    void subShutdownExtDataBase() override { calls << "subShutdownExtDataBase"; }
    void subKillExtDataBase() override { calls << "subKillExtDataBase"; }
    void subCheckTimeZoneUpdateDue() override { calls << "subCheckTimeZoneUpdateDue"; }
    // The callback is never invoked; the result is only whatever timeZoneUpdateRuns holds.
    bool subAutoTimeZoneUpdate(const std::function<bool()>&) override {
        calls << "subAutoTimeZoneUpdate";
        return timeZoneUpdateRuns;
    }
    bool subFormStartMaintenance(app::clsSelection& selection) override {
        calls << "subFormStartMaintenance";
        // Keeps the address of the caller's selection, not a copy, so it dangles once that
        // selection is gone.
        openSelection = &selection;
        return windowsOpen;
    }
    bool subFormStartWizard(app::clsSelection& selection) override {
        calls << "subFormStartWizard";
        openSelection = &selection;
        return windowsOpen;
    }

    QStringList calls;
    QString mailBody;
    int systemTicks = 0;
    int flashTicks = 0;
    int repeatTicks = 0;
    bool timeZoneUpdateRuns = false;
    bool windowsOpen = false;
    app::clsSelection* openSelection = nullptr;
};

} // namespace kl::test
