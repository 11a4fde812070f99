#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QStringList>

#include "cloud/cloud_service.h"
#include "comms/comms_engine.h"
#include "comms/family_registry.h"
#include "comms/link_program_views.h"
#include "comms/program_clocking_store.h"
#include "comms/program_services.h"
#include "legacy/commands/details_dispatch.h"
#include "legacy/commands/template_push.h"
#include "legacy/link/legacy_link.h"
#include "legacy/link/link_test_support.h"
#include "state/app_context.h"
#include "support/legacy_clock_sim.h"
#include "support/pinned_clock.h"
#include "support/qt_text_printers.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"
#include "support/test_family_services.h"

namespace kl::test {

// The reply's payload as a Details handler sees it: after the nineteen header characters,
// before ETX and the checksum.
inline QString payloadOf(const QByteArray& reply) {
    return QString::fromLatin1(reply.mid(19, reply.size() - 24));
}

// A cloud service that answers every command as scripted.
class ScriptedCloud final : public cloud::CloudService {
public:
    cloud::CloudCommandResult runCommand(model::CommandCode command, QString& result, QString&,
                                         const command_run::RunSession*) override {
        commands << command;
        result = answer;
        return {.succeeded = succeeds,
                .statusText = statusText,
                .failureReason = statusText,
                .answered = answered,
                .learned = learned};
    }

    bool succeeds = false;
    // The service answered the command's last request.
    bool answered = false;
    QString answer;
    QString statusText = "Error Code401 Unauthorised. Check API Credentials";
    model::ClockFindings learned;
    QList<model::CommandCode> commands;
};

// The comms engine wired to the real legacy link, with the program's family branches, a
// scripted cloud and recording result files, in a temporary program folder with the clock
// pinned. Clocks are added with addClock() and reach the simulator over TCP on 127.0.0.1.
class CommsFixture : public ::testing::Test {
protected:
    CommsFixture() {
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        app.settings.CommsIntegrityCheckEbabled = true;
        app.settings.LocalTimeZone = "0";
        model::TimeZoneRecord zone;
        zone.ZoneName = "Local";
        app.TimeZoneTable.push_back(zone);
        comms::registerFamilyBranches(app, families,
                                      {data, clockings, exchange, cloud, details, templates});
        engine.selection().CommandHighlighted = true;
        QObject::connect(&engine.progress(), &comms::DashboardProgress::changed,
                         [this] { progressLabels << engine.progress().display().Label; });
    }

    // Adds an enabled (or disabled) clock reached over TCP at the simulator's port.
    model::ClockRecord& addClock(const QString& site, const QString& clock, const QString& name,
                                 bool enabled = true) {
        model::ClockRecord record;
        record.Enabled = enabled;
        record.SiteNumber = site;
        record.ClockNumber = clock;
        record.ClockName = name;
        record.ConnectionType = "N";
        record.IPAddress = "127.0.0.1";
        record.RemotePort = QString::number(sim.port());
        record.TimeoutSeconds = 2;
        app.ClockTable.push_back(record);
        return app.ClockTable.back();
    }

    legacy::commands::DetailsTable forwardingTable() {
        using legacy::commands::DetailsDirection;
        legacy::commands::DetailsTable table;
        for (model::CommandCode command = 0; command < 76; ++command)
            table[command] = legacy::commands::plainHandler(
                [this, command](const legacy::commands::HandlerContext& context,
                                const legacy::link::ReplyInHand& in, DetailsDirection direction) {
                    const auto handler = handlers.find(command);
                    if (handler != handlers.end())
                        return handler->second(context, in, direction);
                    legacy::link::ReplyReading reading;
                    if (direction == DetailsDirection::In)
                        reading.text = payloadOf(in.reply);
                    return reading;
                });
        return table;
    }

    bool startSim(const QByteArray& scenario = {}) {
        if (sim.start(scenario))
            return true;
        ADD_FAILURE() << sim.errorText().toStdString();
        return false;
    }

    // The site and clock of every frame the simulator received, as "0001.0002".
    QStringList addressesSeen() const {
        QStringList seen;
        for (const SimFrame& frame : sim.frames())
            seen << QString::fromLatin1(frame.site + '.' + frame.clock);
        return seen;
    }
    QStringList codesSeen() const {
        QStringList seen;
        for (const SimFrame& frame : sim.frames())
            seen << QString::fromLatin1(frame.code);
        return seen;
    }
    QStringList messageLines() const {
        QStringList lines;
        for (const QString& line : app.messageLog.text().split("\r\n", Qt::SkipEmptyParts))
            lines << line.mid(9); // without the time
        return lines;
    }
    QByteArray auditLog() const {
        return folder.readFile("Logs/General Logs/Audit_" +
                               platform::Clock::today().toString("yyyyMMdd") + ".log");
    }
    // The message of every result-file line, in order.
    QStringList resultMessages() const {
        QStringList messages;
        for (const QString& call : resultFiles.calls)
            if (call.startsWith("result: "))
                messages << call.section(',', 5);
        return messages;
    }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2022, 3, 5), QTime(8, 1, 2))};
    ScriptedDialogs dialogs;
    state::AppContext app;
    // STOP as the program's waits see it.
    command_run::CancelToken cancel{app.flags};
    // The Details handlers of the test, by command; a command without one gets an empty
    // payload and the reply's payload as its result text.
    std::map<model::CommandCode, legacy::commands::PlainDetailsHandler> handlers;
    ScriptedCloud cloud;
    comms::ProgramDataStore data{app};
    comms::ProgramClockingStore clockings{app};
    legacy::link::SettingsClockTable clocks = comms::linkClockTable(app);
    comms::LinkProgressLines progress{app};
    TestFamilyServices family{app};
    legacy::commands::DetailsDispatch details{{family.services(), progress}, forwardingTable()};
    RecordingServices resultFiles;
    comms::FamilyRegistry families{app};
    legacy::link::LegacyLink legacyLink{family.services(), app.flags, progress,   clocks, cancel,
                                        details,           families,  resultFiles};
    legacy::link::LegacyExchange& exchange = legacyLink.exchange();
    legacy::commands::LegacyTemplatePush templates{family.services(), clocks};
    comms::CommsEngine engine{app, details, comms::DispatchPeers{families, resultFiles}};
    QStringList progressLabels;
    LegacyClockSim sim;
};

} // namespace kl::test
