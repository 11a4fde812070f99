// The poll, status and download handlers in the program's runs against the legacy clock simulator.

#include "handlers_sim_fixture.h"
#include "numbered_clockings.h"

#include <QFile>

namespace {

using kl::test::blockLines;
using kl::test::clockingsScenario;
using kl::test::HandlersSimTest;

// The rows follow the order of the scripted HYG replies, so each subStartComms(0) below meets the
// next reply; moving a row breaks the pairing.
TEST_F(HandlersSimTest, PollRepliesGiveTheirLinesAndPendingValues) {
    ASSERT_TRUE(startSim(R"({"replies": {"HYG": [
        {"payload": "ACK"}, {"payload": "NACK~DLC"}, {"payload": "TPF:ANSI378~UFD:25"},
        {"payload": "WJR:30:2"}, {"payload": "UPS:0"}]}})"));
    addClock("2");
    const struct {
        QString line;
        bool clockings;
        bool templateRequired;
        bool justRegistered;
        QString templateType;
    } polls[] = {
        {"Clock # 1.2 - Poll Request (TCD Idle)", false, false, false, ""},
        {"Clock # 1.2 - Poll Request (NOT SUPPORTED, User Record(s) Available)", true, false, false,
         ""},
        {"Clock # 1.2 - Poll Request (Template Request ID:25 ANSI378)", false, true, false,
         "ANSI378"},
        {"Clock # 1.2 - Poll Request (Template Available ID:30_2)", false, false, true, ""},
        {"Clock # 1.2 - Poll Request (UPS Alarm: No Mains, Battery Low)", false, false, false, ""},
    };
    for (const auto& poll : polls) {
        SCOPED_TRACE(poll.line.toStdString());
        // Cleared each pass so that only this poll's message line is compared.
        lines.clear();
        engine.subStartComms(0);
        EXPECT_EQ(clockLines(), QStringList{poll.line});
        // All four pending values are checked on every poll, so a value one reply set must be
        // cleared by the next: ClockingsPending is true after "NACK~DLC" and false again after
        // "TPF:ANSI378~UFD:25".
        EXPECT_EQ(app.run.ClockingsPending, poll.clockings);
        EXPECT_EQ(app.run.TemplateRequiredPending, poll.templateRequired);
        EXPECT_EQ(app.run.JustRegisteredPending, poll.justRegistered);
        EXPECT_EQ(app.run.TemplateType, poll.templateType);
        EXPECT_TRUE(app.run.LastResultOk);
    }
    // Checked after the loop: "WJR:30:2" gave user 30 and index 2, and the later "UPS:0" poll
    // leaves both as they were.
    EXPECT_EQ(app.run.TemplateUserId, 30);
    EXPECT_EQ(app.run.TemplateIndex, 2);
}

TEST_F(HandlersSimTest, TimeAndStatusReplies) {
    ASSERT_TRUE(startSim(R"({"replies": {"STD": [{"payload": "10:15:00~01/02/2024"}],
                                         "STA": [{"payload": "Online~Idle~MAINS FAIL~Battery OK"}]}})"));
    addClock("2");
    // Commands 1 and 13 are answered by the STD and STA replies; the expected status line is the
    // STA payload with each "~" turned into a space.
    engine.subStartComms(1);
    engine.subStartComms(13);
    EXPECT_EQ(clockLines(), (QStringList{"Clock # 1.2 - Time is 10:15:00   Date is 01/02/2024",
                                         "Clock # 1.2 - Online Idle MAINS FAIL Battery OK"}));
    // The "MAINS FAIL" field of the status reply is what raises this alarm.
    EXPECT_TRUE(app.run.AlarmMainsFail);
    EXPECT_EQ(app.run.CommandSucceeded, 1);
}

TEST_F(HandlersSimTest, LongDownloadWithoutClearEndsWithTheAdvice) {
    // A download of 51 clockings; the test expects it to ask "Slow downloading?" once and to send
    // exactly one ETP frame.
    ASSERT_TRUE(startSim(clockingsScenario(51)));
    addClock("2");
    engine.subStartComms(6);

    const QStringList expected = QStringList{"Clock # 1.2 -  Day light saving has been set. "} +
                                 blockLines(51) +
                                 QStringList{"Clock # 1.2 -   Received EOT  51 clockings saved",
                                             "Clock # 1.2 -   Received ACK  Download Complete"};
    EXPECT_EQ(clockLines(), expected);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Slow downloading?");
    // Counts frames across the whole run, so a second ETP would fail this.
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
}

TEST_F(HandlersSimTest, UnattendedRefusalsAndFailedExportsAreFailures) {
    // The first RSC reply is "NACK" and the next is the default; with unattended mode and a
    // missing export folder, the first two runs must be reported as failures.
    ASSERT_TRUE(startSim(clockingsScenario(1, R"({"RSC": [{"payload": "NACK"}, {}]})")));
    addClock("2");
    app.flags.UnattendedMode = true;
    app.settings.ClockImportExportDir[0] = folder.filePath("no such folder");
    engine.subStartComms(5);
    engine.subStartComms(7);
    engine.subStartComms(5);
    // The filter keeps only result lines ending in Success or FAILED!, one per run, in run order.
    EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
              (QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!",
                           "result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!",
                           "result: 0001.0002,Door 2,IP:127.0.0.1,Success"}));
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
}

} // namespace
