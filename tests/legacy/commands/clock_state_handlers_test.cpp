/*
 * Checks how the clock-state command handlers turn a clock's reply into the result line "Clock #
 * 1.1 - …" and what they record. They record facts about the clock in `learned`, the command's
 * verdict in `outcome` and the parsed version in `last`. Each test fills the HandlerTest fixture's
 * inputs, settings, `inserted` or `requestCode`. It then calls `payload(command)` for the outgoing
 * text, or `reply`/`rawReply` for the handling of an answer, and reads back the line and the
 * shared state. Poll replies run as named parameterised cases; the other commands are single
 * tests.
 */
#include "handler_test_support.h"

namespace {

using ClockStateHandlers = kl::test::HandlerTest;

// One poll answer and everything it should leave. `line` is the text after the clock prefix, and
// an empty `templateType` means the format learned is an empty string, not an absent one.
struct PollCase {
    const char* name;
    QByteArray payload;
    QString line;
    QString templateType;
    bool templateRequired;
    bool clockings;
    bool justRegistered;
    qint32 userId;
    qint16 index;
};

// Lets gtest name a failing parameter by its case name rather than dumping its bytes.
void PrintTo(const PollCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the ordinary handler fixture with gtest's parameter access, so each PollCase runs against
// a fresh fixture.
class PollReplies : public kl::test::HandlerTest, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollReplies, GiveTheirLineAndPendingValues) {
    const PollCase& c = GetParam();
    // Building the poll's payload first clears what an earlier poll learned, as
    // PollOutClearsWhatAnEarlierClockLeft shows, so each case starts from blank findings.
    EXPECT_TRUE(payload(0).isEmpty());

    EXPECT_EQ(reply(0, c.payload), "Clock # 1.1 - " + c.line);

    EXPECT_EQ(learned.templateType.value_or(QString()), c.templateType);
    EXPECT_EQ(learned.templateRequired, c.templateRequired);
    EXPECT_EQ(learned.clockingsPending, c.clockings);
    EXPECT_EQ(learned.justRegistered, c.justRegistered);
    // value_or(0) lets cases without an ID expect 0, whether the handler leaves the ID unset or
    // sets it to zero.
    EXPECT_EQ(learned.templateUserId.value_or(0), c.userId);
    EXPECT_EQ(learned.templateIndex.value_or(0), c.index);
    // What the template push reads of an answered poll: the format, if only that it has none.
    EXPECT_TRUE(learned.templateType.has_value());
    // Every answered poll counts as carried out, even a NACK or a UPS alarm.
    EXPECT_TRUE(outcome.carriedOut);
}

// The lambda names each instantiation after its case, e.g.
// "Examples/PollReplies.GiveTheirLineAndPendingValues/Idle". "RequestHidesRegistration" shows a
// template request (UFD) winning over a registration (WJR) in the same reply, and a WJR without
// its index learns nothing.
INSTANTIATE_TEST_SUITE_P(
    Examples, PollReplies,
    ::testing::Values(
        PollCase{"Idle", "ACK", "Poll Request (TCD Idle)", "", false, false, false, 0, 0},
        PollCase{"NotSupportedThenClockings", "NACK~DLC",
                 "Poll Request (NOT SUPPORTED, User Record(s) Available)", "", false, true, false,
                 0, 0},
        PollCase{"TemplateRequest", "TPF:ANSI378~UFD:25",
                 "Poll Request (Template Request ID:25 ANSI378)", "ANSI378", true, false, false, 25,
                 0},
        PollCase{"RequestHidesRegistration", "UFD:25~WJR:30:2",
                 "Poll Request (Template Request ID:25)", "", true, false, false, 25, 0},
        PollCase{"Registration", "WJR:30:2", "Poll Request (Template Available ID:30_2)", "", false,
                 false, true, 30, 2},
        PollCase{"RegistrationWithoutIndex", "WJR:30", "Poll Request (Template Error ID:30)", "",
                 false, false, false, 0, 0},
        PollCase{"UpsBatteryLow", "UPS:0", "Poll Request (UPS Alarm: No Mains, Battery Low)", "",
                 false, false, false, 0, 0},
        PollCase{"UpsOnBattery", "UPS:1", "Poll Request (UPS Alarm: No Mains)", "", false, false,
                 false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The format is compared with an empty QString, which holds only if the optional is set to empty,
// not left unset.
TEST_F(ClockStateHandlers, PollOutClearsWhatAnEarlierClockLeft) {
    inputs.templateType = "ANSI378";
    EXPECT_TRUE(payload(0).isEmpty());
    EXPECT_EQ(learned.templateRequired, false);
    EXPECT_EQ(learned.clockingsPending, false);
    EXPECT_EQ(learned.justRegistered, false);
    EXPECT_EQ(learned.templateType, QString());
}

// Both a null and an all-blank reply give the fixed failure line with its trailing blank.
TEST_F(ClockStateHandlers, EmptyOrBlankPollReplyFailsAndLeavesTheOutcome) {
    for (const QByteArray& text : {QByteArray(), QByteArray("   ")}) {
        EXPECT_EQ(rawReply(0, text), "Clock # 1.1 - Poll request failed. ");
        EXPECT_FALSE(outcome.carriedOut);
        EXPECT_FALSE(learned.templateType.has_value());
    }
}

// A non-numeric ID or index gives no result line but an audit entry naming the failing routine.
TEST_F(ClockStateHandlers, PollItemsThatAreNoNumbersAreReportedFailures) {
    for (const QByteArray& payload : {QByteArray("UFD:x"), QByteArray("WJR:30:x")}) {
        SCOPED_TRACE(payload.constData());
        EXPECT_TRUE(reply(0, payload).isEmpty());
        EXPECT_TRUE(auditLog().contains("blnDetailsHowYouGoing()"));
    }
}

TEST_F(ClockStateHandlers, SetTimeShowsTheTimeTheClockKeeps) {
    EXPECT_EQ(reply(1, "10:15:00~01/02/2024"),
              "Clock # 1.1 - Time is 10:15:00   Date is 01/02/2024");
    EXPECT_TRUE(outcome.accepted);
}

TEST_F(ClockStateHandlers, SetTimeAnsweredWithoutADateIsNotSet) {
    // Primed true so the test can see the unset time clear it.
    outcome.carriedOut = true;
    // The frame characters the window runs into are dropped from the line.
    EXPECT_EQ(reply(1, "ACK"), "Clock # 1.1 - Time is ACK1234Time & Date has not been set. ");
    EXPECT_FALSE(outcome.accepted);
    EXPECT_FALSE(outcome.carriedOut);
}

// With this inserted request, commands 6 and 7 are answered by the daylight-saving handler instead
// of the download handlers.
TEST_F(ClockStateHandlers, DaylightSavingReplyAheadOfADownloadGoesToItsOwnHandler) {
    inserted = kl::legacy::link::InsertedRequest::DaylightSavingForDownload;
    // Primed true so the test can see that neither reply changes it.
    outcome.carriedOut = true;
    EXPECT_EQ(reply(6, "ACK"), "Clock # 1.1 -  Day light saving has been set. ");
    EXPECT_EQ(reply(7, "NACK"), "Clock # 1.1 -  Day light saving has not been set. ");
    // The download's own outcome decides.
    EXPECT_TRUE(outcome.carriedOut);
}

// The date is reordered from YYYYMMDD to DD-MM-YYYY (20240115 → 15-01-2024), and any further
// fields are appended one blank apart.
TEST_F(ClockStateHandlers, VersionReplyGivesTheFirmwareAndItsDate) {
    const struct {
        QByteArray payload;
        QString line;
    } cases[] = {
        {"FWV:001.001.070~VDT:20240115", "FWV is 001.001.070   Ver Date is 15-01-2024"},
        {"FWV:001.001.070~VDT:20240115~R7", "FWV is 001.001.070   Ver Date is 15-01-2024 R7"},
        {"FWV:001.001.070~VDT:20240115~R7~FP", "FWV is 001.001.070   Ver Date is 15-01-2024 R7 FP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.constData());
        // Reset each round so the check at the end sees this reply set it.
        outcome.accepted = false;
        EXPECT_EQ(reply(3, c.payload), "Clock # 1.1 - " + c.line);
        // `last` keeps only the version field, while `learned` keeps the whole payload.
        EXPECT_EQ(last.firmwareVersion.value_or(QString()), "001.001.070");
        EXPECT_EQ(learned.firmwareVersion.value_or(QString()), c.payload);
        EXPECT_TRUE(outcome.accepted);
    }
}

// A blank value is no value: an answer whose version or date is blank is no version.
TEST_F(ClockStateHandlers, AVersionAnswerWithBlankValuesIsNoVersion) {
    for (const QByteArray& payload : {QByteArray("FWV:~VDT:"), QByteArray("FWV:  ~VDT:20240115"),
                                      QByteArray("FWV:1.0~VDT: ")}) {
        SCOPED_TRACE(payload.constData());
        // Cleared, then primed, so each payload's verdict and reason come from this reply alone.
        outcome = {};
        outcome.carriedOut = true;
        reply(3, payload);
        EXPECT_FALSE(outcome.carriedOut);
        EXPECT_FALSE(outcome.accepted);
        EXPECT_EQ(outcome.reason, "the clock's version answer \"" + QString::fromLatin1(payload) +
                                      "\" holds no version or no date");
        EXPECT_FALSE(learned.firmwareVersion.has_value());
    }
}

// Command 4 is answered as a version while the relay upload's inserted version request is in hand,
// and as the relay upload otherwise.
TEST_F(ClockStateHandlers, VersionAheadOfARelayUploadAnswersAsAVersion) {
    inserted = kl::legacy::link::InsertedRequest::VersionForRelay;
    EXPECT_EQ(reply(4, "FWV:001.001.070~VDT:20240115"),
              "Clock # 1.1 - FWV is 001.001.070   Ver Date is 15-01-2024");
    inserted = kl::legacy::link::InsertedRequest::None;
    EXPECT_EQ(reply(4, "ACK"), "Clock # 1.1 - Relay Upload OK");
}

// Three characters are too few for the version parser, which then reports through the audit log
// instead of giving a line.
TEST_F(ClockStateHandlers, VersionReplyTooShortIsAReportedFailure) {
    EXPECT_TRUE(reply(3, "FWV").isEmpty());
    EXPECT_TRUE(auditLog().contains("blnDetailsGetVer()"));
}

TEST_F(ClockStateHandlers, ResetRefusalQuotesTheWholeReply) {
    EXPECT_EQ(reply(5, "ACK"), "Clock # 1.1 - Now Reset");
    // Without the frame's control characters, which would break the message line.
    EXPECT_EQ(reply(5, "NACK"), "Clock # 1.1 - Reset Problem ans was 0001999900010002A1NACK1234");
}

// Fields are joined with single blanks as if there were always four. "A~B" gives "A B" plus two
// blanks for the empty third and fourth, and a reply without any "~" gives no line.
TEST_F(ClockStateHandlers, StatusJoinsItsFieldsAndRaisesTheMainsAlarm) {
    EXPECT_EQ(reply(13, "A~B~MAINS FAIL~D"), "Clock # 1.1 - A B MAINS FAIL D");
    EXPECT_TRUE(learned.mainsFailed.value_or(false));
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(reply(13, "A~B"), "Clock # 1.1 - A B  ");
    EXPECT_FALSE(learned.mainsFailed.value_or(false));
    EXPECT_TRUE(reply(13, "AB").isEmpty());
}

// Channel "0" leaves the payload as the period alone; any other channel is appended after a comma.
TEST_F(ClockStateHandlers, RemoteRelayPayloadNamesTheChannelOnlyWhenChosen) {
    services.settings.RemoteRelayPeriodInMin = "05";
    services.settings.RemoteRelayChannel = "0";
    EXPECT_EQ(payload(14), "05");
    services.settings.RemoteRelayPeriodInMin = "10";
    services.settings.RemoteRelayChannel = "2";
    EXPECT_EQ(payload(14), "10,2");
}

// The request code ends both lines. A reply that is neither ACK nor NACK leaves only the prefix.
TEST_F(ClockStateHandlers, RemoteRelayAnswers) {
    requestCode = "RRO";
    EXPECT_EQ(reply(14, "NACK"), "Clock # 1.1 - Activate Remote Relay FAILED! - RRO");
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(reply(14, "ACK"), "Clock # 1.1 - Activate Remote Relay OK - RRO");
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(reply(14, "BUSY"), "Clock # 1.1 - ");
}

// The payload and the ACK line both follow `firmwareUploadStart`; a NACK quotes the whole reply.
TEST_F(ClockStateHandlers, FirmwareNoticeSaysWhetherTheUploadStartsOrEnds) {
    inputs.firmwareUploadStart = true;
    EXPECT_EQ(payload(32), "1");
    EXPECT_EQ(reply(32, "ACK"), "Clock # 1.1 - Firmware Upload Initiated");
    inputs.firmwareUploadStart = false;
    EXPECT_EQ(payload(32), "0");
    EXPECT_EQ(reply(32, "ACK"), "Clock # 1.1 - Firmware Upload Completed");
    EXPECT_EQ(reply(32, "NACK"),
              "Clock # 1.1 - Firmware Problem (Possible in Use) 0001999900010002A1NACK1234");
    EXPECT_FALSE(outcome.accepted);
}

// The new site and clock go out as given, and only a refusal sets `endsRun`.
TEST_F(ClockStateHandlers, RefusedSiteAndClockChangeEndsTheRun) {
    inputs.newSiteClock = "00020003";
    requestCode = "CSC";
    EXPECT_EQ(payload(36), "00020003");
    EXPECT_EQ(reply(36, "ACK"), "Clock # 1.1 - Set New Site.Clock - CSC");
    EXPECT_FALSE(outcome.endsRun);
    EXPECT_EQ(reply(36, "NACK"), "Clock # 1.1 - Set New Site.Clock not Available -CSC");
    EXPECT_TRUE(outcome.endsRun);
    EXPECT_FALSE(outcome.accepted);
}

// A clock that refuses leaves a failed outcome behind, so that an unattended run writes
// "FAILED!" for it and never "Success"; an accepting reply leaves the outcome as it was.
TEST_F(ClockStateHandlers, EveryRefusalLeavesAFailedOutcome) {
    // Command codes whose handlers treat NACK as a refusal.
    const kl::model::CommandCode refusable[] = {1,  2,  4,  5,  8,  10, 11, 12, 14, 15,
                                                16, 26, 28, 30, 31, 32, 33, 34, 36, 37};
    for (const auto command : refusable) {
        SCOPED_TRACE(command);
        outcome.carriedOut = true;
        reply(command, "ACK");
        // Command 1 is set time, where a bare ACK lacks the date and is itself a failure, as
        // SetTimeAnsweredWithoutADateIsNotSet shows.
        EXPECT_EQ(outcome.carriedOut, command != 1) << "accepted";
        outcome.carriedOut = true;
        reply(command, "NACK");
        // Only command 12 keeps its outcome through a NACK.
        EXPECT_EQ(outcome.carriedOut, command == 12) << "refused";
    }
}

} // namespace
