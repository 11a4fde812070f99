// The program's template push to legacy clocks against the legacy clock simulator: each
// employee's templates go to every clock of the run by runs of their own through the comms
// engine, after the clock answers its poll.

#include "support/legacy_program_fixture.h"

namespace {

class LegacyTemplatePushTest : public kl::test::LegacyProgramTest {
protected:
    LegacyTemplatePushTest() {
        folder.writeFile("data/Employee.txt",
                         "****.****,30,Ann Lee\r\n0001.0009,40,Other Clock\r\n");
        for (const char digit : {'1', '2', '3'})
            writeTemplate(QString("30_%1.tem").arg(digit - '1'),
                          QByteArray::fromHex(QByteArray(696, digit)));
        writeTemplate("40_0.tem", QByteArray(348, '\x44'));
    }
    void writeTemplate(const QString& name, const QByteArray& bytes) const {
        folder.writeFile("data/BioImages/" + name, bytes);
    }
    // The audit log shows templates by their length only.
    void expectNoTemplateInTheAuditLog() const {
        const QByteArray log = auditLog();
        EXPECT_FALSE(log.isEmpty());
        for (const char digit : {'1', '2', '3'})
            EXPECT_FALSE(log.contains(QByteArray(40, digit))) << digit;
    }
};

// The second of three templates is refused: the push fails, and the third is still sent.
TEST_F(LegacyTemplatePushTest, RefusedTemplateFailsThePushButNotTheRest) {
    ASSERT_TRUE(startSim(R"({"replies": {"UFD": [{}, {"payload": "NACK"}, {}]}})"));
    addClock("2");
    engine.subStartComms(25);

    QStringList sent;
    for (const QString& request : received())
        sent << request.left(27);
    EXPECT_EQ(sent, (QStringList{"0001.0002 HYG ", "0001.0002 UFD 30:1-3,111111",
                                 "0001.0002 UFD 30:2-3,222222", "0001.0002 UFD 30:3-3,333333"}));
    EXPECT_TRUE(app.run.BioUploadFailed);
    const QByteArray log = auditLog();
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(
            log.contains("Sending Ann Lee ID:30 template " + QByteArray::number(n) + " of 3"));
    expectNoTemplateInTheAuditLog();
}

// The templates go to each clock by runs of their own: a clock before them that failed is
// still counted by the run in hand.
TEST_F(LegacyTemplatePushTest, AClockThatFailedIsStillCountedAfterTheNextClocksTemplates) {
    ASSERT_TRUE(startSim(R"({"replies": {"UFD": [{}, {"payload": "NACK"}, {}]}})"));
    addClock("2");
    addClock("9");
    engine.subStartComms(25);

    EXPECT_FALSE(received().filter("0001.0009 UFD").isEmpty());
    EXPECT_EQ(app.run.ClocksNotCarriedOut,
              QStringList{"1.2: Not every biometric template was sent"});
}

TEST_F(LegacyTemplatePushTest, EveryClockOfTheRunGetsItsEmployeesTemplates) {
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    addClock("9");
    engine.subStartComms(25);

    QStringList sent;
    for (const QString& request : received())
        sent << request.left(20);
    EXPECT_EQ(sent, (QStringList{"0001.0002 HYG ", "0001.0002 UFD 30:1-3", "0001.0002 UFD 30:2-3",
                                 "0001.0002 UFD 30:3-3", "0001.0009 HYG ", "0001.0009 UFD 30:1-3",
                                 "0001.0009 UFD 30:2-3", "0001.0009 UFD 30:3-3",
                                 "0001.0009 UFD 40:1-1"}));
    EXPECT_FALSE(app.run.BioUploadFailed);
    EXPECT_FALSE(app.flags.CommsBusy);
}

TEST_F(LegacyTemplatePushTest, StopDuringThePushEndsTheRunAfterThatClock) {
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    addClock("9");
    // STOP pressed while the first clock's templates go.
    QObject::connect(&app.messageLog, &kl::base::MessageLog::changed, [this](const QString& text) {
        if (text.startsWith(text.left(9) + "Clock # 1.2 - Sent Biometric Template"))
            app.flags.StopRequested = true;
    });
    engine.subStartComms(25);
    EXPECT_TRUE(received().filter("0001.0009").isEmpty());
    EXPECT_TRUE(app.run.BioUploadFailed);
}

TEST_F(LegacyTemplatePushTest, ClockThatDoesNotAnswerThePollGetsNoTemplate) {
    ASSERT_TRUE(startSim(R"({"replies": {"HYG": [{"silent": true}]}})"));
    addClock("2");
    app.ClockTable[0].TimeoutSeconds = 1;
    engine.subStartComms(25);
    EXPECT_TRUE(received().filter(" UFD ").isEmpty());
    EXPECT_TRUE(app.run.BioUploadFailed);
}

TEST_F(LegacyTemplatePushTest, ProfileFormatGetsOnlyThePoll) {
    ASSERT_TRUE(startSim(R"({"templateFormat": "ANSI378+"})"));
    addClock("2");
    engine.subStartComms(25);
    EXPECT_EQ(received(), QStringList{"0001.0002 HYG "});
    EXPECT_FALSE(app.run.BioUploadFailed);
}

} // namespace
