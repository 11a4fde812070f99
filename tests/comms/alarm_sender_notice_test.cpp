// A stored sender no alarm mail can go out from (one an earlier version took): a run says so
// with its start, on standard error and in ERROR.TXT, with how to mend it, and still runs.

#include <gtest/gtest.h>

#include "command_line_program_fixture.h"

namespace {

using kl::test::tcpClock;

using AlarmSenderNotice = kl::test::CommandLineProgramTest;

TEST_F(AlarmSenderNotice, ASenderNoAlarmMailCanGoOutFromIsSaidWithTheStart) {
    ASSERT_TRUE(startSim());
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    site.emailNotificationEnabled = true;
    site.moreData = {QString::fromUtf8("EmailFrom=Uhr Nord <kl@b\u00fcro.test>")};

    ASSERT_TRUE(runProgram({"STATUS"}));

    const QStringList said = {"No alarm mail can be sent: the sender address \"kl@b",
                              "ro.test\" holds a letter beyond ASCII",
                              "Until the From Address is mended in the Event Notification "
                              "settings, every alarm goes unmailed."};
    for (const QString& part : said) {
        EXPECT_TRUE(standardError().contains(part)) << standardError().toStdString();
        EXPECT_FALSE(dataLines("ERROR.TXT").filter(part).isEmpty())
            << dataLines("ERROR.TXT").join('\n').toStdString();
    }
    EXPECT_TRUE(resultMessages().contains("Success")) << resultMessages().join('\n').toStdString();
}

} // namespace
