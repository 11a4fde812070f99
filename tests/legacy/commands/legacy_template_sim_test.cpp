// The legacy family's template commands and single requests through its branch, over the
// shared fakes against the legacy clock simulator: what reaches the clock, what the lines say,
// what is kept.

#include "legacy_branch_fixture.h"

namespace {

using kl::test::LegacyBranchTest;

// A template of 348 bytes as the clock keeps it: 696 hex digits.
const QByteArray FirstTemplate = QByteArray(696, '1');

// The audit log shows templates by their length only.
void expectNoTemplateIn(const QByteArray& auditLog) {
    EXPECT_FALSE(auditLog.isEmpty());
    EXPECT_FALSE(auditLog.contains(QByteArray(40, '1')));
}

TEST_F(LegacyBranchTest, TemplateIsSentFromItsFileAsHexDigits) {
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    folder.writeFile("data/BioImages/30_0_ANSI378.tem", QByteArray("\x0F\xA3", 2));
    inputs.templateUserId = 30;
    inputs.templateIndex = 0;
    inputs.templateCount = 2;
    inputs.templateType = "ANSI378";
    const kl::model::CommandOutcome outcome = run(28);

    EXPECT_EQ(received(), QStringList{"0001.0002 UFD 30:1-2,0FA3"});
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(clockLines().last(), "Clock # 1.2 - Sent Biometric Template (ID#30) OK - UFD");
}

// Every single-request command, run on clock 1.2, with the request the clock received and the
// line its answer gave.
TEST_F(LegacyBranchTest, SingleRequestsFromAWindow) {
    ASSERT_TRUE(
        startSim(R"({"templateFormat": "ANSI378", "templates": {"30": [")" + FirstTemplate + R"("]},
                             "replies": {"VER": [{"payload": "FWV:001.001.070~VDT:20240115"}]}})"));
    addClock("2");
    services.settings.RemoteRelayPeriodInMin = "05";
    services.settings.RemoteRelayChannel = "0";
    inputs.newSiteClock = "00010007";
    inputs.templateUserId = 30;
    services.data.employeeList.resize(1);
    services.data.employeeList[0].Status = "1";
    const struct {
        kl::model::CommandCode command;
        QString request;
        QString line;
    } cases[] = {
        {2, "0001.0002 DLS 06/10 02:00 03:00", " Day light saving has been set. "},
        {3, "0001.0002 VER ", "FWV is 001.001.070   Ver Date is 15-01-2024"},
        {5, "0001.0002 RSC ", "Now Reset"},
        {14, "0001.0002 RRO 05", "Activate Remote Relay OK - RRO"},
        {32, "0001.0002 FUR 0", "Firmware Upload Completed"},
        {35, "0001.0002 FIR 30", "(ANSI378)Biometric Images(1) available "},
        {27, "0001.0002 DFT 30:1", " Received Template (348 bytes)"},
        {30, "0001.0002 TAR 30", "Bio Image Available - TAR"},
        {31, "0001.0002 SBS 30,1", "Set Bio Status - SBS"},
        {33, "0001.0002 INA ", "Unavailable Biometric Image OK - INA"},
        {34, "0001.0002 INV 30", "Available Biometric Image OK - INV"},
        {26, "0001.0002 DET 30", "Delete biometric Image OK - DET"},
        {30, "0001.0002 TAR 30", "Bio Image not Available -TAR"},
        {36, "9999.9999 CSC 00010007", "Set New Site.Clock - CSC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const qsizetype before = sim.frames().size();
        const kl::model::CommandOutcome outcome = run(c.command);
        // The program keeps the template type a request learned for the commands after it.
        if (outcome.learned.templateType)
            inputs.templateType = *outcome.learned.templateType;
        EXPECT_EQ(received().mid(before), QStringList{c.request});
        EXPECT_EQ(clockLines(), QStringList{"Clock # 1.2 - " + c.line});
    }
    ASSERT_EQ(services.data.templateFiles.size(), 1u);
    EXPECT_EQ(services.data.templateFiles[0].cardNumber, "30");
    EXPECT_EQ(services.data.templateFiles[0].fingerIndex, 0);
    EXPECT_EQ(services.data.templateFiles[0].templateText, FirstTemplate);
    expectNoTemplateIn(auditLog());
}

// A clock that answers its poll without naming a template format takes templates stored
// without one: an employee who has only ANSI378 templates leaves nothing to send, which the
// command says, carried out. A reply that is no answer to the poll is no success, and says what
// came. A poll that names ANSI378 gets the template.
TEST_F(LegacyBranchTest, APollThatLeavesNothingToSendIsNoSuccess) {
    const QString nothing = "Nothing to send: the clock named no template format when polled, and "
                            "no employee of it has a template without one";
    const QString notPolled = "the poll before the templates was not carried out: the clock "
                              "answered the poll with ";
    const struct {
        const char* poll;
        QStringList sent;
        bool carriedOut;
        QString reason;
        QString nothingToSend;
    } polls[] = {
        {"ACK", {"0001.0002 HYG "}, true, "", nothing},
        {"ZZZ",
         {"0001.0002 HYG "},
         false,
         notPolled + "\"ZZZ\": no acknowledgement and no template format",
         ""},
        {"",
         {"0001.0002 HYG "},
         false,
         notPolled + "nothing: no acknowledgement and no template format",
         ""},
        {"TPF:ANSI378", {"0001.0002 HYG ", "0001.0002 UFD 30:1-1,0FA3"}, true, "", ""},
    };
    ASSERT_TRUE(startSim(R"({"replies": {"HYG": [{"payload": "ACK"}, {"payload": "ZZZ"},
                                                 {"payload": ""}, {"payload": "TPF:ANSI378"}]}})"));
    addClock("2");
    folder.writeFile("data/BioImages/30_0_ANSI378.tem", QByteArray("\x0F\xA3", 2));
    services.data.templateFilesPresent = true;
    services.data.employeeList.resize(1);
    kl::model::EmployeeRecord& employee = services.data.employeeList[0];
    employee.SiteClockMask = "****.****";
    employee.CardId = "30";
    employee.Name = "Ann Lee";
    employee.Ansi378Count = 1;
    for (const auto& poll : polls) {
        SCOPED_TRACE(poll.poll);
        const qsizetype before = sim.frames().size();
        const kl::model::CommandOutcome outcome = run(25);
        EXPECT_EQ(received().mid(before), poll.sent);
        EXPECT_EQ(outcome.carriedOut, poll.carriedOut);
        EXPECT_EQ(outcome.reason, poll.reason);
        EXPECT_EQ(outcome.nothingToSend, poll.nothingToSend);
        if (!poll.nothingToSend.isEmpty()) {
            EXPECT_TRUE(clockLines().contains("Clock # 1.2 - " + poll.nothingToSend))
                << clockLines().join('|').toStdString();
        }
    }
}

} // namespace
