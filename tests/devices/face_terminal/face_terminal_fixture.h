#pragma once

#include <deque>
#include <memory>

#include <QDir>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "devices/face_terminal/face_request.h"
#include "devices/face_terminal/face_terminal_sim.h"
#include "settings/clock_lines.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"
#include "support/test_family_services.h"
#include "support/test_run_session.h"

namespace kl::test {

// Clock 1.2, a face terminal with the password "1234" in time zone 0 (GMT+10:00, no daylight
// saving, named "Sydney"), in a program folder of its own whose "data" folder is export
// destination 0 ("TXT"), with the audit log on.
class FaceTerminalTest : public ::testing::Test {
protected:
    FaceTerminalTest() {
        QDir().mkpath(folder.filePath("data"));
        app.settings.ClockImportExportDir[0] = folder.filePath("data");
        app.settings.TransFileFormat[0] = "TXT";
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        app.settings.PaginationSize = "50";
        model::TimeZoneRecord zone;
        zone.ZoneName = "Sydney";
        zone.UtcOffsetMinutes = 600;
        app.TimeZoneTable.push_back(zone);
        model::ClockRecord clock;
        clock.Enabled = true;
        clock.SiteNumber = "1";
        clock.ClockNumber = "2";
        clock.ClockName = "Front Door";
        clock.Password = "1234";
        clock.TimeoutSeconds = 3;
        clock.TimeZoneIndex = 0;
        clock.DeviceFamily = model::DeviceFamily::FaceTerminal;
        app.ClockTable.push_back(clock);
        app.run.ClockLabel = "1.2";
    }

    // Starts a fresh simulator with `scenario` (password "1234" unless it says otherwise) and
    // points the clock at it.
    void startTerminal(QJsonObject scenario = {}, quint16 clockPort = 0) {
        if (!scenario.contains("password"))
            scenario["password"] = "1234";
        sim = std::make_unique<FaceTerminalSim>();
        ASSERT_TRUE(sim->start(scenario, clockPort)) << sim->failure().toStdString();
        app.ClockTable[0].IPAddress = sim->address();
        app.ClockTable[0].RemotePort = QString::number(sim->clockPort());
    }

    // The terminal's call as the family branch makes it: the stored password opened for
    // sending.
    devices::face_terminal::FaceCall call() {
        const command_run::RunSession& session = *sessions.emplace_back(app);
        model::ClockRecord opened = session.clock;
        settings::openWebCredentials(app, opened);
        return {familyServices.services(), facts(), session, opened.Password};
    }
    // What the windows and clock tools share with the face-terminal commands, as the registry
    // lends it.
    devices::face_terminal::FaceRunFacts facts() { return {app.R7Model, app.R7Version}; }

    // The sessions of the calls made, each as the dispatch would make it for the clock, and
    // where their downloads keep clockings.
    std::deque<TestRunSession> sessions;
    comms::ProgramClockingStore clockings{app};

    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20240920.log"); }
    QByteArray dataFile(const QString& name) const { return folder.readFile("data/" + name); }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2024, 9, 20), QTime(9, 0))};
    state::AppContext app;
    TestFamilyServices familyServices{app};
    std::unique_ptr<FaceTerminalSim> sim;
};

} // namespace kl::test
