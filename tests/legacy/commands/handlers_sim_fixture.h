#pragma once

#include <memory>

#include <QRegularExpression>

#include "comms/command_state.h"
#include "comms/link_program_views.h"
#include "comms/program_clocking_store.h"
#include "comms/program_services.h"
#include "handler_test_support.h"
#include "support/legacy_network_clock.h"
#include "support/melbourne_zone.h"

#include "cloud/tempovant_cloud_api.h"
#include "comms/comms_engine.h"
#include "comms/family_registry.h"
#include "legacy/commands/template_push.h"
#include "legacy/link/legacy_link.h"
#include "legacy/link/sim_link_fixture.h"
#include "support/test_family_services.h"
#include "support/test_run_session.h"

namespace kl::test {

// The program's run of a command, wired as the program wires it, against the legacy clock
// simulator: the comms engine with the real handler table, the export and archive writers
// writing slot 0 ("TXT" into the data folder) and the template push. Clocks are added with
// addClock and all point at the one simulator, which answers each by its own numbers; the
// dashboard's selector shows "All clocks".
class HandlersSimTest : public ::testing::Test {
protected:
    HandlersSimTest() {
        QDir().mkpath(folder.filePath("data"));
        app.settings.ClockImportExportDir[0] = folder.filePath("data");
        app.settings.TransFileFormat[0] = "TXT";
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        app.settings.CommsIntegrityCheckEbabled = true;
        app.TimeZoneTable.push_back(melbourneZone());
        app.settings.LocalTimeZone = "0";
        comms::registerFamilyBranches(app, families, {data, clockings, exchange, cloud, push});
        engine.selection().CommandHighlighted = true;
        QObject::connect(&app.messageLog, &base::MessageLog::changed, [this](const QString& text) {
            // Each new line is put on top, after the time and a blank.
            lines << text.left(text.indexOf(QStringLiteral("\r\n"))).mid(9);
        });
    }

    bool startSim(const QByteArray& scenario) {
        if (!sim.start(scenario)) {
            ADD_FAILURE() << sim.errorText().toStdString();
            return false;
        }
        return true;
    }

    // A legacy clock on the network at the simulator's port, site "1".
    void addClock(const QString& clockNumber) {
        app.ClockTable.push_back(legacyNetworkClock(sim.port(), clockNumber));
    }

    // From here on the pinned clock moves an hour on with every reply the clock sends.
    void anHourPerReply() {
        QObject::connect(&details, &legacy::commands::DetailsDispatch::replyReceived,
                         [this] { pinned.advance(std::chrono::hours(1)); });
    }
    // The pinned clock moves on to `moment`.
    void moveClockTo(const QDateTime& moment) {
        pinned.advance(std::chrono::milliseconds(platform::Clock::nowUtc().msecsTo(moment)));
    }

    // Hands `session` to the legacy branch with its command's payload, as the comms engine and
    // the per-clock dispatch do, at whatever moment after the session began the test chose.
    model::CommandOutcome sendToLegacyBranch(command_run::RunSession& session) {
        app.run.ClockLabel = session.clock.SiteNumber + '.' + session.clock.ClockNumber;
        app.run.CurrentCommand = session.command;
        model::ClockFindings learned;
        app.run.CurrentPayload = details.strGetExtraDetails(
            session.command, comms::commandInputs(app.run), app.run.ClockLabel, learned);
        comms::keepFindings(app.run, learned);
        app.flags.CommsBusy = true;
        return families.branchOf(model::DeviceFamily::Legacy).sendCommand(session);
    }

    // The message lines about clocks, oldest first.
    QStringList clockLines() const { return lines.filter(QRegularExpression("^Clock # ")); }
    // The frames the clock received, as "<site>.<clock> <code> <data>".
    QStringList received() const { return sim.frameTexts(); }
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20240920.log"); }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2024, 9, 20), QTime(9, 0))};
    ScriptedDialogs dialogs;
    state::AppContext app;
    // STOP as the program's waits see it.
    command_run::CancelToken cancel{app.flags};
    LegacyClockSim sim;
    QStringList lines;

    comms::ProgramDataStore data{app};
    comms::ProgramClockingStore clockings{app};
    TestFamilyServices family{app};
    cloud::TempovantCloudApi cloud{family.services(), comms::cloudApiPeers(app)};
    legacy::link::SettingsClockTable clocks = comms::linkClockTable(app);
    comms::LinkProgressLines progress{app};
    legacy::commands::DetailsDispatch details{{family.services(), progress}};
    RecordingResultFiles services;
    comms::FamilyRegistry families{app};
    legacy::link::LegacyLink legacyLink{family.services(), app.flags, progress, clocks, cancel,
                                        details,           families,  services};
    legacy::link::LegacyExchange& exchange = legacyLink.exchange();
    std::unique_ptr<comms::CommsEngine> enginePointer;
    legacy::commands::LegacyTemplatePush push{
        family.services(), clocks,
        [this](qint16 clockIndex, model::CommandCode command, qint32 employee,
               const model::ClockFindings& templateState) {
            comms::keepFindings(app.run, templateState);
            return enginePointer->subStartCommsWithinRun(clockIndex, command, employee);
        }};
    comms::CommsEngine& engine = *(enginePointer = std::make_unique<comms::CommsEngine>(
                                       app, details, comms::DispatchPeers{families, services}));
};

} // namespace kl::test
