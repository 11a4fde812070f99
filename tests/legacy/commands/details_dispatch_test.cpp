/*
 * Checks DetailsDispatch, which builds a command's outgoing payload through `strGetExtraDetails`
 * and reads a reply through `readReply` by looking the command up in a handler table. Tests use
 * either the dispatch's own table or a PluggedHandlers table of two stub handlers. The fixture
 * pins the clock so the audit log's file name and time prefix are fixed. The scripted dialogs must
 * stay unasked, since every failure is reported only to the log.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "legacy/commands/details_dispatch.h"
#include "support/pinned_clock.h"
#include "support/recording_link_progress.h"
#include "support/scripted_dialogs.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"

using kl::legacy::commands::DetailsDirection;
using kl::legacy::commands::DetailsDispatch;
using kl::legacy::commands::DetailsTable;
using kl::legacy::commands::HandlerContext;
using kl::legacy::commands::plainHandler;
using kl::legacy::link::ReplyInHand;
using kl::legacy::link::ReplyMeaning;
using kl::legacy::link::ReplyReading;
using kl::model::CommandCode;

namespace {

// The line the dispatch writes to the audit log when a command has no handler or its handler
// fails.
const QByteArray FormattingProblem = "Formating problem in setting extra command details";

class Details : public ::testing::Test {
protected:
    // Both switches are needed for the reports to reach the log file `auditLog` reads.
    Details() {
        services.settings.AuditLogEnabled = true;
        services.settings.LogGeneralErrors = true;
    }

    // The file's date is the pinned 2026-12-11, and entries start with the pinned 14:05:09 as
    // "02:05:09 PM".
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20261211.log"); }
    // The payload `dispatch` builds for `command`, with nothing set for it.
    static QString payloadOf(DetailsDispatch& dispatch, CommandCode command) {
        // Fresh findings and empty inputs for each call, so no earlier call can supply values.
        kl::model::ClockFindings learned;
        return dispatch.strGetExtraDetails(command, {}, "1.1", learned);
    }
    // What `dispatch` made of `reply` to `command` on clock "1.1".
    ReplyReading readReply(DetailsDispatch& dispatch, CommandCode command,
                           const QByteArray& reply) {
        kl::legacy::link::CommandInHand inHand;
        inHand.command = command;
        inHand.clockLabel = "1.1";
        // Request code "STA" and no inserted request; the reply bytes go in as given.
        return dispatch.readReply({inHand, "STA", kl::legacy::link::InsertedRequest::None, reply},
                                  transfer, archive);
    }

    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(14, 5, 9))};
    kl::test::ScriptedDialogs dialogs;
    kl::test::StandaloneFamilyServices services;
    kl::test::RecordingLinkProgress progress;
    // Declared after `services` and `progress` because members are built in declaration order and
    // the context takes both.
    HandlerContext context{services.services(), progress};
    kl::legacy::link::IncomingTransfer transfer;
    kl::legacy::link::ArchivePlace archive;
};

// Command 20 has no handler: the payload is empty and exactly one report goes to the log.
TEST_F(Details, CommandWithoutAHandlerGivesAnEmptyPayloadAndOneSilentReport) {
    DetailsDispatch dispatch(context);
    EXPECT_TRUE(payloadOf(dispatch, 20).isEmpty());
    EXPECT_EQ(auditLog(), "02:05:09 PM: " + FormattingProblem + "\r\n");
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(Details, RowsWithoutACatalogueHandlerHaveNone) {
    DetailsDispatch dispatch(context);
    for (const CommandCode command : {18, 19, 21, 22, 23, 24, 25, 29, 38, 52, 100}) {
        SCOPED_TRACE(command);
        // Split into separate literals so each hex escape stops after two digits; "\x02ACK" would
        // read the A and C as part of the escape.
        const QByteArray reply = "00019999000100021A\x02"
                                 "ACK\x03"
                                 "1234";
        EXPECT_TRUE(payloadOf(dispatch, command).isEmpty());
        const ReplyReading reading = readReply(dispatch, command, reply);
        EXPECT_TRUE(reading.text.isEmpty());
        EXPECT_EQ(reading.meaning, ReplyMeaning::Failed);
        // With no handler, the reply is a failure that is not carried out.
        EXPECT_EQ(reading.verdict.carriedOut, false);
    }
    EXPECT_TRUE(dialogs.asked().empty());
}

class PluggedHandlers : public Details {
protected:
    DetailsTable table() {
        // Command 5's handler records each call and answers by direction; command 13's reports an
        // error and fails.
        return {{5, plainHandler([this](const HandlerContext&, const ReplyInHand& in,
                                        DetailsDirection direction) {
                     seen.append({in.reply, direction});
                     ReplyReading reading;
                     reading.text = direction == DetailsDirection::Out ? "payload" : "Now Reset";
                     return reading;
                 })},
                {13, plainHandler(
                         [](const HandlerContext& context, const ReplyInHand&, DetailsDirection) {
                             // Gives the first of the two log entries expected in
                             // HandlerFailureGivesAnEmptyLineTwoReportsAndStillFlashesTheLamp.
                             context.services.errors.subReportError(
                                 false, "frmComms", "blnDetailsGetStatus()", "", 5, "Bad reply");
                             ReplyReading reading;
                             reading.meaning = ReplyMeaning::Failed;
                             return reading;
                         })}};
    }

    QList<QPair<QByteArray, DetailsDirection>> seen;
};

// A payload request reaches the handler as direction Out with an empty reply.
TEST_F(PluggedHandlers, PayloadComesFromTheHandlerAskedOutWithAnEmptyReply) {
    DetailsDispatch dispatch(context, table());
    EXPECT_EQ(payloadOf(dispatch, 5), "payload");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].first, QByteArray());
    EXPECT_EQ(seen[0].second, DetailsDirection::Out);
}

// The reply reaches the handler unchanged, and the dispatch prefixes the handler's text with the
// clock label. `replyReceived` fires once per reply.
TEST_F(PluggedHandlers, ReplyBecomesAResultLineNamingTheClock) {
    DetailsDispatch dispatch(context, table());
    QSignalSpy lamp(&dispatch, &DetailsDispatch::replyReceived);
    const ReplyReading reading = readReply(dispatch, 5, "00010001000199991ACK");
    EXPECT_EQ(reading.text, "Clock # 1.1 - Now Reset");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].first, "00010001000199991ACK");
    EXPECT_EQ(seen[0].second, DetailsDirection::In);
    EXPECT_EQ(reading.meaning, ReplyMeaning::Answer);
    EXPECT_EQ(lamp.count(), 1);
}

// A failing handler is followed by the dispatch's own formatting report, and the signal still
// fires.
TEST_F(PluggedHandlers, HandlerFailureGivesAnEmptyLineTwoReportsAndStillFlashesTheLamp) {
    DetailsDispatch dispatch(context, table());
    QSignalSpy lamp(&dispatch, &DetailsDispatch::replyReceived);
    const ReplyReading reading = readReply(dispatch, 13, "reply");
    EXPECT_TRUE(reading.text.isEmpty());
    EXPECT_EQ(auditLog(), "02:05:09 PM: Error 5 in frmComms:blnDetailsGetStatus()\r\nBad reply\r\n"
                          "02:05:09 PM: " +
                              FormattingProblem + "\r\n");
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(reading.meaning, ReplyMeaning::Failed);
    // A reply that cannot be read is no success, whatever came before it.
    EXPECT_EQ(reading.verdict.carriedOut, false);
    EXPECT_EQ(lamp.count(), 1);
}

} // namespace
