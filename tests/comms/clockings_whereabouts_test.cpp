// Where the clockings of a clearing download are when it ends before the clock let go of them:
// whatever ended it (a clear refused, unanswered, cut off or answered with a damaged reply, a
// failed request after saved batches, the download's own bounds), the run's reason says that
// the clockings saved stay on the clock and are not written twice; no line of the run log is a
// bare code.
#include <signal.h>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "command_line_program_fixture.h"
#include "comms/command_line_exit.h"
#include "device_common/download_verdict.h"
#include "signalled_run.h"
#include "support/dashboard_fixture.h"

namespace {

// More than a batch the download saves before the clock's end of list.
constexpr int MoreThanABatch = 6'000;

// `count` clockings, new to the program: their cards from `firstCard` on.
QString clockings(int firstCard, int count) {
    QStringList quoted;
    for (int card = firstCard; card < firstCard + count; ++card)
        quoted << QString(R"("0001.0001,I,%1,20/09/2024,08:00:00,,,,,,")").arg(card);
    return quoted.join(',');
}

class ClockingsWhereabouts : public kl::test::DashboardFixture {
protected:
    // The reason ERROR.TXT gives for the clock's command.
    QString runLogReason() const {
        const QString marker = " not carried out: ";
        const QStringList found = dataLines("ERROR.TXT").filter(marker);
        return found.isEmpty() ? QString() : found.last().section(marker, 1);
    }
};

TEST_F(ClockingsWhereabouts, EveryDownloadEndedBeforeTheClearSaysTheClockingsStayOnTheClock) {
    using kl::device_common::SavedStayOnClock;
    const struct {
        const char* name;
        const char* scenario;
        int clockings;
        // How the reason begins, before the words of where the clockings are.
        QString why;
        // How it ends: where the clockings are, and for a clock the end rule ends, before how
        // far its next download reads.
        QString stay = SavedStayOnClock;
        bool readsFurther = false;
    } cases[] = {
        {"a refused clear", R"("clockingsPerBlock": 2, "replies": {"ETP": [{"payload": "NACK"}]})",
         3, "the clock did not confirm the clear (End Transaction Not Acknowledged); "},
        {"an unanswered clear", R"("clockingsPerBlock": 2, "replies": {"ETP": [{"silent": true}]})",
         3, "the clock did not confirm the clear (no answer within 1 s); "},
        {"a clear cut off", R"("clockingsPerBlock": 2, "replies": {"ETP": [{"close": true}]})", 3,
         "the clock did not confirm the clear (the connection was closed before an answer "
         "came); "},
        {"a damaged answer to the clear",
         R"("clockingsPerBlock": 2, "replies": {"ETP": [{"badCrc": true}]})", 3,
         "the clock did not confirm the clear (a damaged reply (its check digits do not match "
         "its text)); "},
        {"a request after a saved batch unanswered",
         R"("clockingsPerBlock": 100, "replies": {"NBR": [{"times": 45}, {"silent": true}]})",
         MoreThanABatch, "no answer within 1 s; "},
        {"a clock that never ends its list", R"("clockingsPerBlock": 2, "neverEnds": true)", 3,
         "the device kept answering without new clockings: ",
         kl::device_common::SavedStayOnClockUnreached, true},
    };
    int card = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        card += MoreThanABatch;
        sim.stop();
        site.clocks.clear();
        ASSERT_TRUE(startSim(QString(R"({"clockings": [%1], %2})")
                                 .arg(clockings(card, c.clockings), c.scenario)
                                 .toLatin1()));
        site.clocks[0].timeoutSeconds = 1;
        writeSite();
        ASSERT_TRUE(load());
        EXPECT_EQ(dashboard->runCommandLine("RTVWITHCLEAR"),
                  kl::comms::CommandLineExit::CommandFailed);

        const QString reason = runLogReason();
        EXPECT_TRUE(reason.startsWith(c.why)) << reason.toStdString();
        QString stay = c.stay;
        if (c.readsFurther)
            stay += "; " + kl::device_common::readsFurtherText(
                               kl::device_common::FurtherEachDownload *
                               QRegularExpression("the download read (\\d+) clocking lines")
                                   .match(reason)
                                   .captured(1)
                                   .toLongLong());
        EXPECT_TRUE(reason.endsWith(stay)) << reason.toStdString();
        EXPECT_EQ(reason.count(stay), 1) << reason.toStdString();
        const QStringList results = resultMessages();
        EXPECT_TRUE(results.contains("FAILED!")) << results.join('\n').toStdString();
        EXPECT_TRUE(results.filter(QRegularExpression("^[1-9][0-9]* clockings saved$")).size() +
                        results.filter("left out as saved before").size() >
                    0)
            << results.join('\n').toStdString();
        for (const QString& line :
             dataLines("ERROR.TXT") + QString::fromLatin1(auditLog()).split('\n'))
            EXPECT_FALSE(QRegularExpression("Failed Error Code \\d+\\s*$").match(line).hasMatch())
                << line.toStdString();
    }
}

using StoppedDownload = kl::test::CommandLineProgramTest;

// A signal while the clock holds back a block, after a batch was saved: the run stops before the
// end transaction, and says where the clockings it saved are.
TEST_F(StoppedDownload, SaysTheClockingsSavedStayOnTheClock) {
    ASSERT_TRUE(sim.start(QString(R"({"clockings": [%1], "clockingsPerBlock": 100,
                                      "replies": {"NBR": [{"times": 45}, {"delayMs": 600000}]}})")
                              .arg(clockings(1, MoreThanABatch))
                              .toLatin1()))
        << sim.errorText().toStdString();
    site.clocks = {kl::test::tcpClock("1", "Gate", sim.port())};
    site.clocks[0].timeoutSeconds = 900;
    startProgram({"RTVWITHCLEAR"});
    ASSERT_TRUE(kl::test::waitGenerously([this] {
        qsizetype asked = 0;
        for (const kl::test::SimFrame& frame : sim.frames())
            asked += frame.code == "NBR";
        return asked == 46;
    }));

    EXPECT_LT(kl::test::msToEndAfterSignal(program, SIGTERM), kl::test::SignalEndBoundMs);
    EXPECT_EQ(program.exitCode(), CommandFailed);
    kl::test::expectStoppedBySignal(folder, "RTVWITHCLEAR", "SIGTERM");
    const QStringList reasons = dataLines("ERROR.TXT").filter(" not carried out: ");
    ASSERT_EQ(reasons.size(), 1) << dataLines("ERROR.TXT").join('\n').toStdString();
    EXPECT_TRUE(
        reasons[0].endsWith(" not carried out: Stopped; " + kl::device_common::SavedStayOnClock))
        << reasons[0].toStdString();
    EXPECT_FALSE(
        resultMessages().filter(QRegularExpression("^[1-9][0-9]* clockings saved$")).isEmpty())
        << resultMessages().join('\n').toStdString();
}

} // namespace
