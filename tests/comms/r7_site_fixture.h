#pragma once

#include <functional>

#include <QProcess>
#include <QTimer>

#include "devices/r7/r7_clock_sim.h"
#include "support/dashboard_fixture.h"
#include "support/generous_wait.h"

namespace kl::test {

// A site whose one clock, 1.1, is an R7-series clock on the simulator, reached with an empty
// login, as a new installation leaves it.
class R7SiteTest : public DashboardFixture {
protected:
    bool startR7Clock(const QJsonObject& scenario) {
        if (!r7.start(scenario)) {
            ADD_FAILURE() << r7.failure().toStdString();
            return false;
        }
        TestClock clock;
        clock.name = "Front Door";
        clock.port = r7.port();
        clock.family = model::DeviceFamily::R7;
        site.clocks << clock;
        return true;
    }

    // Starts the program with `arguments` on this site.
    void startProgram(QProcess& program, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KESTRELINK_HOME", folder.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.start(KL_KESTRELINK_PATH, arguments);
    }

    // Runs the program with `arguments` on this site; its exit code, and what it said on
    // standard error in `standardError`.
    int runProgram(const QStringList& arguments) {
        QProcess program;
        startProgram(program, arguments);
        if (!program.waitForFinished(GenerousWaitMs))
            return -1;
        standardError = QString::fromLocal8Bit(program.readAllStandardError());
        return program.exitCode();
    }

    // Starts the clock with its first poll answered only after a delay and loads the dashboard
    // on the poll command, so that a run of it waits with the window's events running.
    bool loadWithAHeldBackPoll() {
        const QJsonObject heldBack{{"delay", 3}, {"times", 1}};
        if (!startR7Clock({{"user", ""},
                           {"password", ""},
                           {"faults", QJsonObject{{"GET /API/Poll", heldBack}}}}))
            return false;
        writeSite();
        if (!load())
            return false;
        dashboard->setHighlightedCommand(0);
        return true;
    }

    // Runs `event` once, as soon as the clock has the poll's request, from the events that a
    // run waiting for its answer lets run. Set up before the run starts.
    void whileThePollWaits(const std::function<void()>& event) {
        whileARequestWaits("/API/Poll", event);
    }

    // The same once the clock has a request for `path` (its query left aside).
    void whileARequestWaits(const QString& path, const std::function<void()>& event) {
        QObject::connect(&m_whileWaiting, &QTimer::timeout, [this, path, event] {
            if (requests(path) == 0)
                return;
            m_whileWaiting.stop();
            eventCameWhileBusy = app.flags.CommsBusy;
            event();
        });
        m_whileWaiting.start(10);
    }

    int polls() const { return requests("/API/Poll"); }

    int requests(const QString& path, const QString& method = {}) const {
        int count = 0;
        for (const R7Request& request : r7.journal())
            count += request.path.section('?', 0, 0) == path &&
                     (method.isEmpty() || request.method == method);
        return count;
    }

    R7ClockSim r7;
    bool eventCameWhileBusy = false;
    QString standardError;

private:
    QTimer m_whileWaiting;
};

} // namespace kl::test
