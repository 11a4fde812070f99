// The template commands in the program's runs against the legacy clock simulator.

#include "handlers_sim_fixture.h"

namespace {

using kl::test::HandlersSimTest;

// Two templates of 348 bytes as the clock keeps them: 696 hex digits each.
const QByteArray FirstTemplate = QByteArray(696, '1');
const QByteArray SecondTemplate = QByteArray(696, '2');

class TemplateSimTest : public HandlersSimTest {
protected:
    // Template files live under data/BioImages, named "<card>_<finger>[_<format>].tem".
    void writeTemplate(const QString& name, const QByteArray& bytes) const {
        folder.writeFile("data/BioImages/" + name, bytes);
    }
    // The audit log shows templates by their length only.
    void expectNoTemplateInTheAuditLog() const {
        const QByteArray log = auditLog();
        EXPECT_FALSE(log.isEmpty());
        EXPECT_FALSE(log.contains(QByteArray(40, '1')));
        EXPECT_FALSE(log.contains(QByteArray(40, '2')));
        EXPECT_FALSE(log.contains(QByteArray(40, '3')));
    }
};

TEST_F(TemplateSimTest, TemplateIsSentFromItsFileAsHexDigits) {
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    // The file bytes 0F A3 reach the clock as the hex digits "0FA3" in the UFD request.
    writeTemplate("30_0_ANSI378.tem", QByteArray("\x0F\xA3", 2));
    app.run.TemplateUserId = 30;
    app.run.TemplateIndex = 0;
    app.run.TemplateCount = 2;
    app.run.TemplateType = "ANSI378";
    const kl::model::CommandOutcome outcome = engine.subNewStartCommsToClkOnList(0, 28, 0);

    EXPECT_EQ(received(), QStringList{"0001.0002 UFD 30:1-2,0FA3"});
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(clockLines().last(), "Clock # 1.2 - Sent Biometric Template (ID#30) OK - UFD");
}

class TemplatePushTest : public TemplateSimTest {
protected:
    TemplatePushTest() {
        // Ann Lee (mask ****.****) belongs to every clock and card 40 only to clock 9. Each of
        // card 30's three files holds 348 bytes, decoded from 696 equal hex digits, so a request
        // shows "111111…" for the first.
        folder.writeFile("data/Employee.txt",
                         "****.****,30,Ann Lee\r\n0001.0009,40,Other Clock\r\n");
        for (const char digit : {'1', '2', '3'})
            writeTemplate(QString("30_%1.tem").arg(digit - '1'),
                          QByteArray::fromHex(QByteArray(696, digit)));
        writeTemplate("40_0.tem", QByteArray(348, '\x44'));
    }
};

// The second of three templates is refused: the push fails, and the third is still sent.
TEST_F(TemplatePushTest, RefusedTemplateFailsThePushButNotTheRest) {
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
TEST_F(TemplatePushTest, AClockThatFailedIsStillCountedAfterTheNextClocksTemplates) {
    ASSERT_TRUE(startSim(R"({"replies": {"UFD": [{}, {"payload": "NACK"}, {}]}})"));
    addClock("2");
    addClock("9");
    engine.subStartComms(25);

    // The failure on clock 2 does not stop clock 9's templates, and only clock 1.2 is listed as
    // not carried out.
    EXPECT_FALSE(received().filter("0001.0009 UFD").isEmpty());
    EXPECT_EQ(app.run.ClocksNotCarriedOut,
              QStringList{"1.2: Not every biometric template was sent"});
}

TEST_F(TemplatePushTest, EveryClockOfTheRunGetsItsEmployeesTemplates) {
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    addClock("9");
    engine.subStartComms(25);

    QStringList sent;
    // 20 characters hold exactly "0001.0002 UFD 30:1-3". Each clock is polled before its
    // templates, and card 40 goes only to clock 9.
    for (const QString& request : received())
        sent << request.left(20);
    EXPECT_EQ(sent, (QStringList{"0001.0002 HYG ", "0001.0002 UFD 30:1-3", "0001.0002 UFD 30:2-3",
                                 "0001.0002 UFD 30:3-3", "0001.0009 HYG ", "0001.0009 UFD 30:1-3",
                                 "0001.0009 UFD 30:2-3", "0001.0009 UFD 30:3-3",
                                 "0001.0009 UFD 40:1-1"}));
    EXPECT_FALSE(app.run.BioUploadFailed);
    EXPECT_FALSE(app.flags.CommsBusy);
}

TEST_F(TemplatePushTest, StopDuringThePushEndsTheRunAfterThatClock) {
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    addClock("9");
    // STOP pressed while the first clock's templates go.
    QObject::connect(&app.messageLog, &kl::base::MessageLog::changed, [this](const QString& text) {
        // The log text carries nine leading characters before the clock line, so the match starts
        // after them.
        if (text.startsWith(text.left(9) + "Clock # 1.2 - Sent Biometric Template"))
            app.flags.StopRequested = true;
    });
    engine.subStartComms(25);
    EXPECT_TRUE(received().filter("0001.0009").isEmpty());
    EXPECT_TRUE(app.run.BioUploadFailed);
}

TEST_F(TemplatePushTest, ClockThatDoesNotAnswerThePollGetsNoTemplate) {
    ASSERT_TRUE(startSim(R"({"replies": {"HYG": [{"silent": true}]}})"));
    addClock("2");
    // With a one-second timeout the silent poll fails fast; no UFD is sent and the upload counts
    // as failed.
    app.ClockTable[0].TimeoutSeconds = 1;
    engine.subStartComms(25);
    EXPECT_TRUE(received().filter(" UFD ").isEmpty());
    EXPECT_TRUE(app.run.BioUploadFailed);
}

TEST_F(TemplatePushTest, ProfileFormatGetsOnlyThePoll) {
    // For ANSI378+ the push stops after the poll, and this is not counted as a failed upload.
    ASSERT_TRUE(startSim(R"({"templateFormat": "ANSI378+"})"));
    addClock("2");
    engine.subStartComms(25);
    EXPECT_EQ(received(), QStringList{"0001.0002 HYG "});
    EXPECT_FALSE(app.run.BioUploadFailed);
}

} // namespace

namespace {

// Every single-request command, run from a window on clock 1.2, with the request the clock
// received and the line its answer gave.
TEST_F(TemplateSimTest, SingleRequestsFromAWindow) {
    ASSERT_TRUE(
        startSim(R"({"templateFormat": "ANSI378", "templates": {"30": [")" + FirstTemplate + R"("]},
                             "replies": {"VER": [{"payload": "FWV:001.001.070~VDT:20240115"}]}})"));
    addClock("2");
    app.settings.RemoteRelayPeriodInMin = "05";
    app.settings.RemoteRelayChannel = "0";
    app.run.NewSiteClock = "00010007";
    app.run.TemplateUserId = 30;
    app.EmployeeTable.resize(1);
    app.EmployeeTable[0].Status = "1";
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
        // The lines and the frame count are reset for each case, so only this command's request
        // and line are compared.
        lines.clear();
        const qsizetype before = sim.frames().size();
        engine.subNewStartCommsToClkOnList(0, c.command, 0);
        EXPECT_EQ(received().mid(before), QStringList{c.request});
        EXPECT_EQ(clockLines(), QStringList{"Clock # 1.2 - " + c.line});
    }
    // The DFT case kept its template under card, finger and the clock's format, as the 348 bytes
    // 0x11 decoded from 696 '1' digits.
    EXPECT_EQ(folder.readFile("data/BioImages/30_0_ANSI378.tem"), QByteArray(348, char(0x11)));
    expectNoTemplateInTheAuditLog();
}

TEST_F(TemplateSimTest, RelayAndFunctionKeyFilesReachTheClock) {
    ASSERT_TRUE(startSim(R"({"replies": {"VER": [{"payload": "FWV:009.009.099~VDT:20240115"}]}})"));
    addClock("2");
    folder.writeFile("data/Relay.txt", "****.****,1,08:00,5\r\n");
    folder.writeFile("data/Functionkeys.txt", "0001.0002,F1,Lunch\r\n");
    engine.subStartComms(4);
    engine.subStartComms(11);
    // The version is asked once before the relay upload. The relay and function-key lines go out
    // with their CRLF line ends kept.
    EXPECT_EQ(received(), (QStringList{"0001.0002 VER ", "0001.0002 SRE 1,08:00,5\r\n",
                                       "0001.0002 UFK F1,Lunch\r\n"}));
    EXPECT_EQ(
        clockLines(),
        (QStringList{"Clock # 1.2 - FWV is 009.009.099   Ver Date is 15-01-2024",
                     "Clock # 1.2 - Relay Upload OK", "Clock # 1.2 - Function Keys Upload OK"}));
}

} // namespace
