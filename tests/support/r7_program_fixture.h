#pragma once

#include <deque>
#include <memory>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "devices/r7/r7_clock_sim.h"
#include "devices/r7/r7_request.h"
#include "settings/clock_lines.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"
#include "support/test_family_services.h"
#include "support/test_run_session.h"

namespace kl::test {

// Clock 1.2, an R7-series clock with the login "admin"/"1234", in a program of its own whose
// "data" folder is export destination 0 ("TXT"), with the audit log on: for the tests of what
// the program around the R7 commands does with them (the clock tools, the program's files).
class R7ProgramTest : public ::testing::Test {
protected:
    R7ProgramTest() {
        QDir().mkpath(folder.filePath("data"));
        app.settings.ClockImportExportDir[0] = folder.filePath("data");
        app.settings.TransFileFormat[0] = "TXT";
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        app.ClockTable.push_back(r7TestClock());
        app.run.ClockLabel = "1.2";
    }

    // Starts a fresh simulator with `scenario` (login "admin"/"1234" unless it says
    // otherwise) and points the clock at it.
    void startClock(const QJsonObject& scenario = {}) {
        sim = std::make_unique<R7ClockSim>();
        ASSERT_TRUE(startWithTestLogin(*sim, scenario)) << sim->failure().toStdString();
        app.ClockTable[0].RemotePort = QString::number(sim->port());
    }

    // The clock's call as the family branch makes it: the stored web credentials opened for
    // sending, so a test that reads KVDClock.ini again still logs in.
    devices::r7::R7Call call() {
        settings::openWebCredentials(app, app.ClockTable[0]);
        const model::ClockRecord& clock = app.ClockTable[0];
        return {familyServices.services(),
                facts(),
                *sessions.emplace_back(app, 0, model::Command::DownloadWithClear, inputs),
                {clock.UserName, clock.Password},
                findings.emplace_back()};
    }
    // What the windows and clock tools share with the R7 commands, as the registry lends it.
    devices::r7::R7RunFacts facts() { return {app.R7Model, app.R7Version, app.FirmwareCrc}; }

    // What the program sets for the commands of the calls made.
    command_run::CommandInputs inputs;
    // The sessions of the calls made, each as the dispatch would make it for the clock, and
    // where their downloads keep clockings.
    std::deque<TestRunSession> sessions;
    comms::ProgramClockingStore clockings{app};
    // What each call made learned of the clock, as a command's outcome holds it.
    std::deque<model::ClockFindings> findings;

    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20240920.log"); }
    QByteArray dataFile(const QString& name) const { return folder.readFile("data/" + name); }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2024, 9, 20), QTime(9, 0))};
    state::AppContext app;
    TestFamilyServices familyServices{app};
    std::unique_ptr<R7ClockSim> sim;
};

} // namespace kl::test
