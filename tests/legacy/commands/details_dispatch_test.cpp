#include <gtest/gtest.h>

#include <QSignalSpy>

#include "legacy/commands/details_dispatch.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"
#include "support/test_handler_context.h"

using kl::legacy::commands::DetailsDirection;
using kl::legacy::commands::DetailsDispatch;
using kl::legacy::commands::DetailsTable;
using kl::legacy::commands::HandlerContext;
using kl::legacy::commands::plainHandler;
using kl::legacy::link::ReplyMeaning;
using kl::model::CommandCode;
using kl::state::AppContext;

namespace {

const QByteArray FormattingProblem = "Formating problem in setting extra command details";

class Details : public ::testing::Test {
protected:
    Details() {
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        link.ClockLabel = "1.1";
    }

    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20261211.log"); }
    // The payload `dispatch` builds for `command`, with nothing set for it.
    static QString payloadOf(DetailsDispatch& dispatch, CommandCode command) {
        kl::model::ClockFindings learned;
        return dispatch.strGetExtraDetails(command, {}, learned);
    }

    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(14, 5, 9))};
    kl::test::ScriptedDialogs dialogs;
    AppContext app;
    kl::test::TestHandlerContext handlerContext{app};
    kl::legacy::link::LinkSession& link = handlerContext.link();
    kl::legacy::link::ExchangeSession session;
};

TEST_F(Details, CommandWithoutAHandlerGivesAnEmptyPayloadAndOneSilentReport) {
    DetailsDispatch dispatch(handlerContext.context());
    EXPECT_TRUE(payloadOf(dispatch, 20).isEmpty());
    EXPECT_EQ(auditLog(), "02:05:09 PM: " + FormattingProblem + "\r\n");
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(Details, RowsWithoutACatalogueHandlerHaveNone) {
    DetailsDispatch dispatch(handlerContext.context());
    for (const CommandCode command : {18, 19, 21, 22, 23, 24, 25, 29, 38, 52, 100}) {
        SCOPED_TRACE(command);
        QByteArray reply = "00019999000100021A\x02"
                           "ACK\x03"
                           "1234";
        EXPECT_TRUE(payloadOf(dispatch, command).isEmpty());
        EXPECT_TRUE(dispatch.strFormatIncomingDetails(command, reply, session).isEmpty());
    }
    EXPECT_TRUE(dialogs.asked().empty());
}

class PluggedHandlers : public Details {
protected:
    DetailsTable table() {
        return {{5, plainHandler([this](const HandlerContext&, QString& result, QByteArray& reply,
                                        DetailsDirection direction) {
                     seen.append({reply, direction});
                     result += direction == DetailsDirection::Out ? "payload" : "Now Reset";
                     reply = "overwritten";
                     return true;
                 })},
                {13, plainHandler([](const HandlerContext& context, QString&, QByteArray&,
                                     DetailsDirection) {
                     context.services.errors.subReportError(
                         false, "frmComms", "blnDetailsGetStatus()", "", 5, "Bad reply");
                     return false;
                 })}};
    }

    QList<QPair<QByteArray, DetailsDirection>> seen;
};

TEST_F(PluggedHandlers, PayloadComesFromTheHandlerAskedOutWithAnEmptyReply) {
    DetailsDispatch dispatch(handlerContext.context(), table());
    EXPECT_EQ(payloadOf(dispatch, 5), "payload");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].first, QByteArray());
    EXPECT_EQ(seen[0].second, DetailsDirection::Out);
}

TEST_F(PluggedHandlers, ReplyBecomesAResultLineNamingTheClock) {
    DetailsDispatch dispatch(handlerContext.context(), table());
    QSignalSpy lamp(&dispatch, &DetailsDispatch::replyReceived);
    QByteArray reply = "00010001000199991ACK";
    EXPECT_EQ(dispatch.strFormatIncomingDetails(5, reply, session), "Clock # 1.1 - Now Reset");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].first, "00010001000199991ACK");
    EXPECT_EQ(seen[0].second, DetailsDirection::In);
    EXPECT_EQ(session.LastReply, ReplyMeaning::Answer);
    EXPECT_EQ(lamp.count(), 1);
}

TEST_F(PluggedHandlers, HandlerFailureGivesAnEmptyLineTwoReportsAndStillFlashesTheLamp) {
    DetailsDispatch dispatch(handlerContext.context(), table());
    QSignalSpy lamp(&dispatch, &DetailsDispatch::replyReceived);
    QByteArray reply = "reply";
    EXPECT_TRUE(dispatch.strFormatIncomingDetails(13, reply, session).isEmpty());
    EXPECT_EQ(auditLog(), "02:05:09 PM: Error 5 in frmComms:blnDetailsGetStatus()\r\nBad reply\r\n"
                          "02:05:09 PM: " +
                              FormattingProblem + "\r\n");
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(session.LastReply, ReplyMeaning::Failed);
    EXPECT_EQ(lamp.count(), 1);
}

} // namespace
