// A stored sender no alarm mail can go out from (one an earlier version took): a run says so
// with its start, on standard error and in ERROR.TXT, with how to mend it, and still runs. The
// sender's letters reach standard error in the character set of the terminal's locale, and
// ERROR.TXT in Latin-1, as every run file the calling program reads.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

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

TEST_F(AlarmSenderNotice, TheSendersLettersReachStandardErrorInTheTerminalsCharacterSet) {
    // A Latin-1 locale of the test's own: the machine may have none installed.
    QTemporaryDir locales;
    ASSERT_TRUE(locales.isValid());
    if (QProcess::execute("localedef", {"-i", "de_DE", "-f", "ISO-8859-1",
                                        locales.filePath("de_DE.ISO-8859-1")}) != 0)
        GTEST_SKIP() << "localedef cannot build a Latin-1 locale here";
    ASSERT_TRUE(startSim());
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    site.emailNotificationEnabled = true;
    site.moreData = {QString::fromUtf8("EmailFrom=Uhr Nord <kl@b\u00fcro.test>")};
    const struct {
        const char* locale;
        QByteArray sender;
    } terminals[] = {{"C.UTF-8", "kl@b\xc3\xbcro.test"}, {"de_DE.ISO-8859-1", "kl@b\xfcro.test"}};
    for (const auto& [locale, sender] : terminals) {
        SCOPED_TRACE(locale);
        extraEnvironment = {{"LC_ALL", locale}};
        // The system's own locales stay where they are for the UTF-8 one.
        if (sender.contains('\xfc'))
            extraEnvironment.insert("LOCPATH", locales.path());
        ASSERT_TRUE(runProgram({"STATUS"}));
        EXPECT_TRUE(standardErrorBytes.contains("sender address \"" + sender + "\" holds"))
            << standardErrorBytes.toStdString();
        EXPECT_TRUE(folder.readFile("Data/ERROR.TXT").contains("kl@b\xfcro.test"));
    }
}

} // namespace
