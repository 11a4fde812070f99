// The legacy template archive through the family's branch, over the shared fakes, against the
// legacy clock simulator: what the clock is asked, what the message lines say and which
// templates are kept.

#include "legacy_branch_fixture.h"

namespace {

// Two templates of 348 bytes as the clock keeps them: 696 hex digits each.
const QByteArray FirstTemplate = QByteArray(696, '1');
const QByteArray SecondTemplate = QByteArray(696, '2');

class TemplateArchiveTest : public kl::test::LegacyBranchTest {
protected:
    // The audit log shows templates by their length only.
    void expectNoTemplateInTheAuditLog() const {
        const QByteArray log = auditLog();
        EXPECT_FALSE(log.isEmpty());
        EXPECT_FALSE(log.contains(QByteArray(40, '1')));
        EXPECT_FALSE(log.contains(QByteArray(40, '2')));
    }
};

TEST_F(TemplateArchiveTest, ArchiveKeepsEveryTemplateOfANewRegistration) {
    ASSERT_TRUE(startSim(R"({"templates": {"30": [")" + FirstTemplate + R"(", ")" + SecondTemplate +
                         R"("]}, "newRegistrations": [30]})"));
    addClock("2");
    const kl::model::CommandOutcome outcome = run(17);

    EXPECT_EQ(received(),
              (QStringList{"0001.0002 HYG ", "0001.0002 FIR 30", "0001.0002 DFT 30:1",
                           "0001.0002 DFT 30:2", "0001.0002 INV 30", "0001.0002 HYG "}));
    EXPECT_EQ(clockLines(),
              (QStringList{"Clock # 1.2 - Archive Request (Template Available ID:30_2)",
                           "Clock # 1.2 - Biometric Images(2) available - FIR",
                           "Clock # 1.2 -  Received Template (348 bytes)",
                           "Clock # 1.2 -  Received Template (348 bytes)", "Clock # 1.2 - ",
                           "Clock # 1.2 - Archive Request ()"}));
    ASSERT_EQ(services.data.templateFiles.size(), 2u);
    EXPECT_EQ(services.data.templateFiles[0].cardNumber, "30");
    EXPECT_EQ(services.data.templateFiles[0].fingerIndex, 0);
    EXPECT_EQ(services.data.templateFiles[0].templateText, FirstTemplate);
    EXPECT_EQ(services.data.templateFiles[1].fingerIndex, 1);
    EXPECT_EQ(services.data.templateFiles[1].templateText, SecondTemplate);
    EXPECT_TRUE(outcome.carriedOut);
    EXPECT_FALSE(legacyLink.exchange().archive().registered());
    expectNoTemplateInTheAuditLog();
}

TEST_F(TemplateArchiveTest, ClockThatKeepsRefusingATemplateEndsTheArchive) {
    ASSERT_TRUE(
        startSim(R"({"templates": {"30": [")" + FirstTemplate +
                 R"("]}, "newRegistrations": [30], "replies": {"DFT": [{"payload": "NACK"}]}})"));
    addClock("2");
    const kl::model::CommandOutcome outcome = run(17);

    EXPECT_EQ(received(), (QStringList{"0001.0002 HYG ", "0001.0002 FIR 30", "0001.0002 DFT 30:1",
                                       "0001.0002 DFT 30:1", "0001.0002 DFT 30:1"}));
    EXPECT_EQ(clockLines().last(), "Clock # 1.2 -   Received NACK  Archive request abandoned");
    EXPECT_FALSE(legacyLink.exchange().archive().registered());
    EXPECT_FALSE(outcome.carriedOut);
}

// The archive ends at its session's deadline, however long after the session began the clock is
// first asked: a clock that keeps reporting the same new registration is polled at the deadline
// itself, and the archive ends at its next reply.
TEST_F(TemplateArchiveTest, ArchiveEndsAtItsSessionsDeadline) {
    ASSERT_TRUE(startSim(R"({"templates": {"30": [")" + FirstTemplate +
                         R"("]}, "replies": {"HYG": [{"payload": "WJR:30:1"}]}})"));
    addClock("2");
    kl::test::FakeRunSession& archive = session(kl::model::Command::ArchiveNewTemplates);
    moveClockTo(archive->deadline);
    anHourPerReply();
    const kl::model::CommandOutcome outcome = run(archive);

    EXPECT_EQ(received(), (QStringList{"0001.0002 HYG ", "0001.0002 FIR 30"}));
    EXPECT_EQ(clockLines().last(), "Clock # 1.2 - Biometric Images(1) available - FIR  Archive "
                                   "Limit Reached (time): Terminated Archive");
    EXPECT_FALSE(outcome.carriedOut);
}

} // namespace
