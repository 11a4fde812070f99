#pragma once

#include <deque>
#include <memory>

#include <QDir>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "command_run/family_branch.h"
#include "command_run/run_session.h"
#include "devices/face_terminal/face_request.h"
#include "devices/face_terminal/face_terminal_sim.h"
#include "model/r7_model_settings.h"
#include "model/r7_version_info.h"
#include "support/folder_clocking_store.h"
#include "support/listening_reporter.h"
#include "support/pinned_clock.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// Clock 1.2, a face terminal with the password "1234" in time zone 0 (GMT+10:00, no daylight
// saving, named "Sydney"), with the audit log on in a program folder of its own, whose "data"
// folder holds the downloads' clockings.
class FaceTerminalTest : public ::testing::Test {
protected:
    FaceTerminalTest() {
        QDir().mkpath(folder.filePath("data"));
        family.settings.AuditLogEnabled = true;
        family.settings.LogGeneralErrors = true;
        family.settings.PaginationSize = "50";
        model::TimeZoneRecord zone;
        zone.ZoneName = "Sydney";
        zone.UtcOffsetMinutes = 600;
        family.timeZones.push_back(zone);
        clock.Enabled = true;
        clock.SiteNumber = "1";
        clock.ClockNumber = "2";
        clock.ClockName = "Front Door";
        clock.Password = "1234";
        clock.TimeoutSeconds = 3;
        clock.TimeZoneIndex = 0;
        clock.DeviceFamily = model::DeviceFamily::FaceTerminal;
    }

    // Starts a fresh simulator with `scenario` (password "1234" unless it says otherwise) and
    // points the clock at it.
    void startTerminal(QJsonObject scenario = {}, quint16 clockPort = 0) {
        if (!scenario.contains("password"))
            scenario["password"] = "1234";
        sim = std::make_unique<FaceTerminalSim>();
        ASSERT_TRUE(sim->start(scenario, clockPort)) << sim->failure().toStdString();
        clock.IPAddress = sim->address();
        clock.RemotePort = QString::number(sim->clockPort());
    }

    // The terminal's call as the family branch makes it, in a session of its own.
    devices::face_terminal::FaceCall call() {
        return {family.services(), facts(), session(model::Command::DownloadWithClear),
                clock.Password, findings.emplace_back()};
    }
    // A session on the clock as the per-clock dispatch makes one: STOP through the flags, its
    // lines to the fixture's reporter.
    command_run::RunSession& session(model::CommandCode command,
                                     command_run::CommandInputs inputs = {}) {
        return sessions.emplace_back(clock, qint16(0), command,
                                     command_run::CancelToken(family.flags), listening,
                                     std::move(inputs));
    }
    // What the windows and clock tools share with the face-terminal commands.
    devices::face_terminal::FaceRunFacts facts() { return {r7Model, r7Version}; }

    // Hands `command` to `branch` in a session of its own, as the per-clock dispatch does.
    model::CommandOutcome sendToBranch(command_run::FamilyBranch& branch,
                                       model::CommandCode command,
                                       command_run::CommandInputs inputs = {}) {
        return branch.sendCommand(session(command, std::move(inputs)));
    }

    // The progress lines said since the last clearLines, oldest first.
    const QStringList& progressLines() const { return reporter.progressLines; }
    void clearLines() { reporter.progressLines.clear(); }

    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20240920.log"); }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2024, 9, 20), QTime(9, 0))};
    StandaloneFamilyServices family;
    model::ClockRecord clock;
    model::R7ModelSettings r7Model;
    model::R7VersionInfo r7Version;
    // Every line the commands said; `listening.onProgress` acts at a step of one.
    RecordingReporter reporter;
    ListeningReporter listening{reporter};
    // The sessions of the calls made, and what each call learned of the terminal, as a
    // command's outcome holds it.
    std::deque<command_run::RunSession> sessions;
    std::deque<model::ClockFindings> findings;
    // Where the downloads keep clockings.
    FolderClockingStore clockings{folder.filePath("data")};
    std::unique_ptr<FaceTerminalSim> sim;
};

} // namespace kl::test
