#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "command_run/family_branch.h"
#include "legacy/commands/details_dispatch.h"
#include "legacy/link/command_catalogue.h"
#include "legacy/link/frame_sequence.h"
#include "legacy/link/legacy_exchange.h"
#include "legacy/link/legacy_transports.h"
#include "legacy/link/link_services.h"
#include "legacy/link/reply_reception.h"
#include "legacy/link/reply_timeout.h"
#include "legacy/link/settings_clock_table.h"
#include "model/ext_db_settings.h"
#include "platform/io/serial_channel.h"
#include "support/legacy_clock_sim.h"
#include "support/melbourne_zone.h"
#include "support/pinned_clock.h"
#include "support/recording_link_progress.h"
#include "support/recording_result_files.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// The payload of a reply handed to a Details handler (the frame without SOH and EOT): after
// the nineteen header characters, before ETX and the checksum.
inline QString replyPayload(const QByteArray& reply) {
    return QString::fromLatin1(reply.mid(19, reply.size() - 24));
}

// Stand-ins for the Details handlers of the commands these tests run: the result line is the
// reply's payload. The version handler also keeps the firmware version ("FWV:" item); the
// download handler takes every block as the last one, so the end transaction may follow, and
// an acknowledged end transaction ends the exchange; the archive handler takes a poll reply
// "WJR:<user>:<template>" as that user's registration and the template count request as the
// end of the registrations.
inline legacy::commands::DetailsTable payloadEchoHandlers() {
    using legacy::commands::DetailsDirection;
    using legacy::commands::ExchangeParts;
    using legacy::commands::HandlerContext;
    using legacy::commands::plainHandler;
    using legacy::link::ReplyInHand;
    using legacy::link::ReplyMeaning;
    using legacy::link::ReplyReading;
    const auto echo = [](const HandlerContext&, const ReplyInHand& in, DetailsDirection) {
        ReplyReading reading;
        reading.text = replyPayload(in.reply);
        return reading;
    };
    legacy::commands::DetailsTable table;
    for (const model::CommandCode command : {2, 4, 10, 12, 13, 15, 28, 37})
        table[command] = plainHandler(echo);
    table[3] = plainHandler(
        [echo](const HandlerContext& context, const ReplyInHand& in, DetailsDirection direction) {
            ReplyReading reading = echo(context, in, direction);
            reading.firmwareVersion = reading.text.section(QLatin1Char('~'), 0, 0).mid(4);
            return reading;
        });
    table[7] = plainHandler(
        [echo](const HandlerContext& context, const ReplyInHand& in, DetailsDirection direction) {
            ReplyReading reading = echo(context, in, direction);
            reading.endsExchange = in.requestCode != "ETP" || reading.text == "ACK";
            if (in.requestCode != "ETP")
                reading.meaning = ReplyMeaning::End;
            else
                reading.meaning = reading.text == "ACK" ? ReplyMeaning::Ack : ReplyMeaning::Nack;
            return reading;
        });
    table[6] = table[7];
    table[17] = [echo](const HandlerContext& context, const ReplyInHand& in,
                       DetailsDirection direction, const ExchangeParts& parts) {
        const QStringList registration = replyPayload(in.reply).split(QLatin1Char(':'));
        if (in.requestCode == "HYG" && registration.size() == 3 && registration[0] == "WJR")
            parts.archive.registration(registration[1].toInt(), registration[2].toShort());
        if (in.requestCode == "FIR")
            parts.archive.end();
        return echo(context, in, direction);
    };
    return table;
}

// Every clock served as a legacy clock, whose requests another family takes over as the test
// says (`takeover`, with `failure` for one that failed).
class TakeoverFamilies final : public command_run::FamilyBranches,
                               public command_run::FamilyBranch {
public:
    command_run::FamilyBranch& branchOf(model::DeviceFamily) override { return *this; }
    model::CommandOutcome sendCommand(command_run::RunSession&) override { return {}; }
    Takeover takeOverLegacyRequest(qint16, const QString&, QString& why) override {
        why = failure;
        return takeover;
    }

    Takeover takeover = Takeover::NotTaken;
    QString failure;
};

// The legacy link wired as the program wires it, over fakes of what the program lends it, with
// recording result files, against one simulated clock: clock 0 of the table is site "1", clock
// "2", named "Front door", in the zone of table entry 0, Melbourne, whose season runs from
// 06-Oct-2024 to 06-Apr-2025.
class SimLinkFixture : public ::testing::Test {
protected:
    SimLinkFixture() {
        family.settings.AuditLogEnabled = true;
        family.settings.LogGeneralErrors = true;
        family.settings.CommsIntegrityCheckEbabled = true;
        family.settings.EmailNotificationMethod = "1";
        family.flags.CommsBusy = true;
        model::ClockRecord clock;
        clock.Enabled = true;
        clock.SiteNumber = "1";
        clock.ClockNumber = "2";
        clock.ClockName = "Front door";
        clock.ConnectionType = "N";
        clock.IPAddress = "127.0.0.1";
        clock.TimeoutSeconds = 5;
        clockTable.push_back(clock);
        family.timeZones.push_back(melbourneZone());
    }

    // Starts the simulator (TCP unless `links` says otherwise) and points clock 0 at it.
    bool startSim(const QByteArray& scenario = {}, const SimLinks& links = {}) {
        if (!sim.start(scenario, links)) {
            ADD_FAILURE() << sim.errorText().toStdString();
            return false;
        }
        clockTable[0].RemotePort = QString::number(sim.port());
        return true;
    }

    legacy::link::LegacyExchange& exchange() {
        if (!m_exchange) {
            m_transports = std::make_unique<legacy::link::LegacyTransports>(
                family.services(), progress, cancel, clocks, comTimeClock, reception, timeout,
                services, options);
            m_exchange = std::make_unique<legacy::link::LegacyExchange>(
                family.services(), family.flags, progress, cancel, clocks, services, *m_transports,
                sequence, details, families);
        }
        return *m_exchange;
    }

    // Catalogue row `command` on clock 0 as its branch hands it to the exchange, with
    // `payload` in `packets` requests a pass.
    legacy::link::CommandInHand inHand(model::CommandCode command, const QString& payload = {},
                                       qint32 packets = 1) const {
        legacy::link::CommandInHand made;
        made.command = command;
        made.clockLabel = clockLabel;
        made.inputs = inputs;
        made.inputs.payload = payload;
        made.packets = packets;
        made.clockSettingsText = clockSettingsText;
        return made;
    }
    // Runs catalogue row `command` on clock 0 addressed as 0001.0002.
    bool run(model::CommandCode command, const QString& payload = {}, qint32 packets = 1) {
        const legacy::link::CatalogueRow* row = legacy::link::catalogueRow(command);
        return exchange().blnSendCommand(inHand(command, payload, packets), row->Direction,
                                         row->WireCode, row->FollowOnCode, "0001", "0002");
    }
    // What the latest command's replies learned of the clock.
    model::ClockFindings learned() { return exchange().outcome().learned; }
    // Runs a clocking download (catalogue row `command`) on clock 0 as far as the clock's last
    // block, then its end transaction.
    bool download(model::CommandCode command) {
        const legacy::link::CatalogueRow* row = legacy::link::catalogueRow(command);
        // The stand-in download handler ends at no deadline.
        exchange().startDownload(inHand(command), row->Direction, row->WireCode, row->FollowOnCode,
                                 "0001", "0002", {});
        legacy::link::ClockingBatch batch;
        do
            batch = exchange().nextBatch();
        while (batch.kind == legacy::link::ClockingBatch::Kind::Lines);
        return batch.kind == legacy::link::ClockingBatch::Kind::End &&
               exchange().sendEndTransaction();
    }

    QList<SimFrame> framesAfter(qsizetype count) {
        EXPECT_TRUE(sim.waitForFrames(count));
        return sim.frames();
    }
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20240920.log"); }
    // Every line the link showed so far, one after the other.
    QString shown() const { return progress.lines.join("\r\n"); }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2024, 9, 20), QTime(9, 0))};
    StandaloneFamilyServices family;
    std::vector<model::ClockRecord> clockTable;
    model::ExtDbSettingsRecord extDb;
    // STOP as the program's waits see it.
    command_run::CancelToken cancel{family.flags};
    // What the program set for the commands run next, the label their lines name the clock by,
    // and what a settings write sends.
    command_run::CommandInputs inputs;
    QString clockLabel = "1.2";
    QString clockSettingsText;
    // The lines the link shows.
    RecordingLinkProgress progress;
    legacy::commands::DetailsDispatch details{{family.services(), progress}, payloadEchoHandlers()};
    TakeoverFamilies families;
    platform::io::SerialChannel comTimeClock;
    legacy::link::SettingsClockTable clocks{clockTable, extDb, family.errors};
    RecordingResultFiles services{&comTimeClock};
    legacy::link::ReplyTimeout timeout{family.services(), progress, clocks, services};
    legacy::link::FrameSequence sequence;
    legacy::link::ReplyReception reception{family.services(), clocks, timeout, sequence};
    legacy::link::TransportOptions options;
    LegacyClockSim sim;

private:
    std::unique_ptr<legacy::link::LegacyTransports> m_transports;
    std::unique_ptr<legacy::link::LegacyExchange> m_exchange;
};

} // namespace kl::test
