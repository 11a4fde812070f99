// The legacy family's clocking download through its branch, over the shared fakes, against the
// legacy clock simulator: what the clock is asked, what the lines say, what is saved once, and
// when the clock is told to clear.

#include <unistd.h>

#include <algorithm>
#include <random>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QTimer>

#include "device_common/clocking_download.h"
#include "device_common/download_verdict.h"
#include "device_common/pending_record.h"
#include "legacy/link/transfer_bounds.h"
#include "legacy_branch_fixture.h"
#include "numbered_clockings.h"
#include "support/test_seed.h"

namespace {

using kl::test::blockLines;
using kl::test::clockingsScenario;
using kl::test::LegacyBranchTest;

// A clock that answers every request for its clockings with a block, never with its EOT.
const QByteArray EndlessDownload =
    R"({"replies": {"DLC": [{"payload": "0001.0002,I,1001,20/09/2024,08:00:00,,,,,,\r\n"}],
                    "NBR": [{"payload": "0001.0002,I,1001,20/09/2024,08:01:00,,,,,,\r\n"}]}})";

TEST_F(LegacyBranchTest, FailedExportNeverTellsTheClockToClear) {
    ASSERT_TRUE(startSim(clockingsScenario(2)));
    addClock("2");
    services.settings.RepeatEnabled = true;
    // The store's folder is gone: no save can be written.
    ASSERT_TRUE(QDir(storeFolder.path()).removeRecursively());
    run(7);

    const QStringList end{"Clock # 1.2 -   Transmission Fail: Terminated Download"};
    EXPECT_EQ(clockLines(), blockLines(2) + end);
    EXPECT_EQ(received(), (QStringList{"0001.0002 DLC ", "0001.0002 NBR ", "0001.0002 NBR "}));
}

// The clock answers the first end transaction with another EOT: it is asked again, and the
// clockings it sent are written once.
TEST_F(LegacyBranchTest, ClockingsAreExportedOnceEvenWhenTheEndIsRepeated) {
    ASSERT_TRUE(startSim(clockingsScenario(3, R"({"ETP": [{"payload": "EOT"}, {}]})")));
    addClock("2");
    services.settings.RepeatEnabled = true;
    const kl::model::CommandOutcome outcome = run(7);

    const QStringList ends{"Clock # 1.2 -   Received EOT",
                           "Clock # 1.2 -   Received ACK  Download Complete",
                           "Clock # 1.2 -   Received EOT: Clock Memory Cleared  3 clockings saved"};
    EXPECT_EQ(clockLines(), blockLines(3) + ends);
    EXPECT_EQ(received().filter(" ETP ").size(), 2);
    EXPECT_EQ(exportedCount(), 3) << exportedText().toStdString();
    for (const char* time : {"08:00:00", "08:01:00", "08:02:00"})
        EXPECT_EQ(exportedText().count(time), 1) << time;
    EXPECT_EQ(clockings.archivedLines().size(), 3);
    EXPECT_TRUE(outcome.carriedOut);
}

// STOP pressed as the clock's EOT comes: the clockings are saved whole all the same, and no end
// transaction goes out, so the clock keeps them. The rerun leaves them out as saved before and
// sends the end transaction: nothing is written twice.
TEST_F(LegacyBranchTest, StopAsTheClockEndsSavesWithoutTheEndTransaction) {
    ASSERT_TRUE(startSim(clockingsScenario(3)));
    addClock("2");
    services.settings.RepeatEnabled = true;
    // STOP as the clock's EOT, the reply after its three blocks, comes in.
    int replies = 0;
    const QMetaObject::Connection stopAtTheEnd =
        QObject::connect(&details, &kl::legacy::commands::DetailsDispatch::replyReceived,
                         [&] { services.flags.StopRequested = ++replies == 4; });
    run(7);
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
    EXPECT_EQ(exportedCount(), 3);

    QObject::disconnect(stopAtTheEnd);
    services.flags.StopRequested = false;
    run(7);
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
    EXPECT_TRUE(clockLines().contains("Clock # 1.2 -   Received ACK  Download Complete"));
    EXPECT_EQ(exportedCount(), 3) << exportedText().toStdString();
}

// An end transaction that the clock never takes: the run fails, the clock keeps the saved
// clockings and hands them over again, and the rerun leaves them out and clears them.
TEST_F(LegacyBranchTest, ClockingsOfAnUnansweredEndTransactionAreNotWrittenAgain) {
    ASSERT_TRUE(startSim(clockingsScenario(3, R"({"ETP": [{"silent": true, "times": 3}, {}]})")));
    addClock("2");
    clockTable[0].TimeoutSeconds = 1;
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    const kl::model::CommandOutcome first = run(7);
    const kl::model::CommandOutcome rerun = run(7);

    EXPECT_EQ(received().filter(" ETP ").size(), 4);
    EXPECT_EQ(exportedCount(), 3) << exportedText().toStdString();
    EXPECT_FALSE(first.carriedOut);
    EXPECT_TRUE(rerun.carriedOut);
}

// Two equal lines in one download are two clockings, as the clock's own writer takes them:
// both are written, and when the clock keeps them for want of the end transaction, the rerun
// writes neither again.
TEST_F(LegacyBranchTest, TwoEqualLinesOfOneDownloadAreBothWrittenOnce) {
    const QString twice = "0001.0002,I,1001,20/09/2024,08:00:00,,,,,,";
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 1,
        "replies": {"ETP": [{"silent": true, "times": 3}, {}]},
        "clockings": ["%1", "%1", "0001.0002,O,1001,20/09/2024,17:00:00,,,,,,"]})")
                             .arg(twice)
                             .toLatin1()));
    addClock("2");
    clockTable[0].TimeoutSeconds = 1;
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    run(7);
    run(7);

    EXPECT_EQ(exportedCount(), 3) << exportedText().toStdString();
    EXPECT_EQ(clockings.exportedLines().count(twice), 2) << exportedText().toStdString();
}

// Run 1 saves the clockings and the clock never takes the end transaction; run 2 finds the
// clock answering EOT at once (just restarted, or busy); run 3 is served the saved clockings
// again: they are left out and cleared, and every clocking is exported once.
TEST_F(LegacyBranchTest, SavedClockingsServedAgainAfterAnEmptyDownloadAreExportedOnce) {
    ASSERT_TRUE(startSim(clockingsScenario(6, R"({"ETP": [{"payload": "NACK", "times": 3}, {}],)"
                                              R"( "DLC": [{}, {"holdsNothing": true}, {}]})")));
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    QList<bool> carriedOut;
    for (int download = 0; download < 3; ++download)
        carriedOut << run(7).carriedOut;

    EXPECT_EQ(exportedCount(), 6) << exportedText().toStdString();
    for (int minute = 0; minute < 6; ++minute)
        EXPECT_EQ(
            exportedText().count(QStringLiteral("08:%1:00").arg(minute, 2, 10, QLatin1Char('0'))),
            1);
    EXPECT_EQ(carriedOut, (QList<bool>{false, true, true}));
}

// A pending record that cannot be read stops the download before anything is saved or
// cleared, and its reason, not a silent clock, is what the run log says.
TEST_F(LegacyBranchTest, AnUnreadablePendingRecordIsTheDownloadsReason) {
    ASSERT_TRUE(startSim(clockingsScenario(2)));
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    const QString pending = kl::device_common::PendingRecord(clockTable[0]).path();
    folder.writeFile(QFileInfo(pending).fileName(), "");
    ASSERT_EQ(::chown(QFile::encodeName(pending).constData(), 65534, 65534), 0);
    const kl::model::CommandOutcome outcome = run(7);

    EXPECT_FALSE(outcome.carriedOut);
    EXPECT_TRUE(outcome.reason.contains(pending)) << outcome.reason.toStdString();
    EXPECT_EQ(exportedCount(), 0);
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
}

// STOP at seeded-random instants of a clearing download whose replies take a while, each
// followed by a rerun: every clocking is in the export once.
TEST_F(LegacyBranchTest, StopAtAnyInstantThenARerunExportsEveryClockingOnce) {
    const unsigned seed = kl::test::testSeed();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    addClock("2");
    services.settings.RepeatEnabled = true;
    for (int round = 0; round < 12; ++round) {
        QStringList served;
        for (int i = 0; i < 20; ++i)
            served << QString("0001.0002,I,%1,20/09/2024,08:%2:00,,,,,,")
                          .arg(100 * (round + 1) + i)
                          .arg(i, 2, 10, QLatin1Char('0'));
        kl::test::LegacyClockSim clock;
        ASSERT_TRUE(clock.start(QString(R"({"clockingsPerBlock": 4, "clockings": ["%1"],
            "replies": {"DLC": [{"delayMs": 10}], "NBR": [{"delayMs": 10}],
                        "ETP": [{"delayMs": 30}]}})")
                                    .arg(served.join("\",\""))
                                    .toLatin1()))
            << clock.errorText().toStdString();
        clockTable[0].RemotePort = QString::number(clock.port());
        const int stopAfterMs = std::uniform_int_distribution<int>(0, 150)(random);
        SCOPED_TRACE(testing::Message()
                     << "round " << round << ", STOP after " << stopAfterMs << " ms");
        QTimer stop;
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [this] { services.flags.StopRequested = true; });
        stop.start(stopAfterMs);
        run(7);
        stop.stop();
        services.flags.StopRequested = false;
        run(7);

        const QStringList exported = clockings.exportedLines();
        for (const QString& line : served)
            EXPECT_EQ(exported.count(line), 1) << line.toStdString();
    }
}

// A clock that answers the end transaction with a block: the end transaction is refused
// three times, the clockings stay exported once, the clock's memory is never said cleared, and
// the clock's result is a failure.
TEST_F(LegacyBranchTest, AClockAnsweringTheEndTransactionWithABlockEndsTheRunAsAFailure) {
    ASSERT_TRUE(startSim(clockingsScenario(
        3, R"({"ETP": [{"payload": "0001.0002,I,1001,20/09/2024,09:00:00,,,,,,\r\n"}]})")));
    addClock("2");
    services.flags.UnattendedMode = true;
    const kl::model::CommandOutcome outcome = run(7);

    EXPECT_EQ(received().filter(" ETP ").size(), 3);
    EXPECT_EQ(received().last(), "0001.0002 ETP ");
    EXPECT_EQ(clockLines().mid(clockLines().size() - 2),
              QStringList({"Clock # 1.2 -  > End Transaction Not Acknowledged",
                           "Clock # 1.2 -   Received EOT  3 clockings saved"}));
    EXPECT_TRUE(clockLines().filter("Cleared").isEmpty()) << clockLines().join('\n').toStdString();
    EXPECT_EQ(exportedCount(), 3) << exportedText().toStdString();
    EXPECT_FALSE(exportedText().contains("09:00:00"));
    EXPECT_FALSE(outcome.carriedOut);
}

// A clock that never ends its download, repeating its second clocking: the run stops at the
// time bound (an hour per second of the clock's five-second time-out; here each reply seems to
// take an hour, the daylight-saving request's included), asks no end transaction, exports the
// two clockings it sent (its repeat ended their batch) and fails, as the end rule ends a download:
// how far it read, the row of one line, that the clock's next download reads further, and to
// check the clock, for the alarm list too. The next run, ended so again, says as much.
TEST_F(LegacyBranchTest, AClockThatNeverEndsItsDownloadIsStoppedAtItsBound) {
    ASSERT_TRUE(startSim(EndlessDownload));
    addClock("2");
    services.flags.UnattendedMode = true;
    anHourPerReply();
    const QRegularExpression stopped("^the device kept serving clockings: stopped at the time "
                                     "limit after \\d+; the download read \\d+ clocking lines; "
                                     "one clocking line came \\d+ times in a row ");
    qint64 promised = 0;
    kl::model::CommandOutcome outcome;
    for (int runNumber = 1; runNumber <= 2; ++runNumber) {
        SCOPED_TRACE(runNumber);
        outcome = run(7);

        EXPECT_TRUE(stopped.match(outcome.reason).hasMatch()) << outcome.reason.toStdString();
        const qint64 lines = kl::test::linesReadIn(outcome.reason).second;
        promised = std::max(promised, kl::device_common::FurtherEachDownload * lines);
        EXPECT_TRUE(outcome.reason.endsWith(kl::device_common::readsFurtherText(promised)))
            << outcome.reason.toStdString();
        ASSERT_TRUE(outcome.download);
        EXPECT_EQ(outcome.download->payrollFault, outcome.reason);
        EXPECT_EQ(clockLines().filter("stopped at the time limit").size(), 1);
    }
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
    EXPECT_EQ(clockings.exportedLines(),
              (QStringList{"0001.0002,I,1001,20/09/2024,08:00:00,,,,,,",
                           "0001.0002,I,1001,20/09/2024,08:01:00,,,,,,"}));
    EXPECT_FALSE(outcome.carriedOut);
}

// A download ends at its session's deadline, however long after the session began the clock is
// first asked: here its first block comes at the deadline itself, and the download ends at the
// next one, uncleared, whatever the clock's time-out would give a download starting then.
TEST_F(LegacyBranchTest, ADownloadEndsAtItsSessionsDeadline) {
    ASSERT_TRUE(startSim(EndlessDownload));
    addClock("2");
    // No daylight-saving request ahead of the download.
    services.settings.RepeatEnabled = true;
    kl::test::FakeRunSession& download = session(kl::model::Command::DownloadWithClear);
    moveClockTo(download->deadline);
    anHourPerReply();
    const kl::model::CommandOutcome outcome = run(download);

    const QString why = "Clock Kept Sending Without Ending The Transfer (past its time limit)";
    EXPECT_EQ(clockLines().filter("Received Block"),
              (QStringList{"Clock # 1.2 -   Received Block 1",
                           "Clock # 1.2 -   Received Block 2  " + why + ": Terminated Download"}));
    EXPECT_FALSE(outcome.carriedOut);
    // Said as the end rule says it: how far the download read, and to check the clock.
    EXPECT_TRUE(outcome.reason.startsWith(why + "; the download read 1 clocking lines; "))
        << outcome.reason.toStdString();
    EXPECT_TRUE(outcome.reason.endsWith(kl::device_common::RuleEndsEveryDownload))
        << outcome.reason.toStdString();
    EXPECT_EQ(received(), (QStringList{"0001.0002 DLC ", "0001.0002 NBR "}));
    EXPECT_FALSE(QFile::exists(clockings.exportPath()));
}

// A clock serving one line for ever, whose first download the rule ends after a row of it (its
// next reads twice as far), and whose next download its deadline ends at its second block, before
// it met any copy: that download keeps the first one's note, and says that the next reads as far
// as the first promised.
TEST_F(LegacyBranchTest, ADownloadItsDeadlineEndsEarlyKeepsTheNoteBeforeIt) {
    ASSERT_TRUE(startSim(EndlessDownload));
    addClock("2");
    services.settings.RepeatEnabled = true;
    const kl::model::CommandOutcome first = run(7);
    const qint64 promised =
        kl::device_common::FurtherEachDownload * kl::test::linesReadIn(first.reason).second;
    ASSERT_TRUE(first.reason.endsWith(kl::device_common::readsFurtherText(promised)))
        << first.reason.toStdString();

    kl::test::FakeRunSession& download = session(kl::model::Command::DownloadWithClear);
    moveClockTo(download->deadline);
    anHourPerReply();
    const kl::model::CommandOutcome ended = run(download);

    EXPECT_TRUE(ended.reason.startsWith(
        "Clock Kept Sending Without Ending The Transfer (past its time limit); the download read "
        "1 clocking lines; "))
        << ended.reason.toStdString();
    EXPECT_TRUE(ended.reason.endsWith(kl::device_common::readsFurtherText(promised)))
        << ended.reason.toStdString();
}

// A clock serving one line for ever, whose pending record an earlier version noted, a quarter of
// an hour ago, after a download of 3,000 lines: the next download reads twice as far, as that
// version promised, and says how far the one after it reads, as this version counts it: no
// further than twice that, nor than twice the first of the row and what readers could have added
// since the program first met the clock, 2 lines a second.
TEST_F(LegacyBranchTest, ANoteAnEarlierVersionWroteTakesTheNextAsFarAsItPromised) {
    ASSERT_TRUE(startSim(EndlessDownload));
    addClock("2");
    services.settings.RepeatEnabled = true;
    const QString record = kl::device_common::PendingRecord(clockTable[0]).path();
    const qint64 notedAt = kl::platform::Clock::nowUtc().toSecsSinceEpoch() - 900;
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\\@" + QByteArray::number(notedAt) + ":ruleended:3000\n");
    file.close();

    const qsizetype before = received().size();
    const kl::model::CommandOutcome outcome = run(7);

    constexpr qint64 Promised = kl::device_common::FurtherEachDownload * 3'000;
    const qint64 lines = kl::test::linesReadIn(outcome.reason).second;
    EXPECT_GE(lines, Promised);
    EXPECT_LE(lines, Promised + kl::legacy::link::DownloadBatchLines);
    EXPECT_LE(received().size() - before, lines + 10);
    const qint64 readersCouldAdd = Promised + kl::device_common::ReaderLinesASecond * 900;
    EXPECT_TRUE(outcome.reason.endsWith(kl::device_common::readsAtReadersPaceText(
        readersCouldAdd, QDateTime::fromSecsSinceEpoch(notedAt, QTimeZone::utc()))))
        << outcome.reason.toStdString();
}

// A clock whose time-out reads 0 gets the deadline of a one-second time-out, not one at the
// session's start: its download, a second a reply, completes.
TEST_F(LegacyBranchTest, AClockWithATimeOutOfNoSecondsStillCompletesItsDownload) {
    ASSERT_TRUE(startSim(clockingsScenario(3)));
    addClock("2");
    clockTable[0].TimeoutSeconds = 0;
    services.flags.UnattendedMode = true;
    QObject::connect(&details, &kl::legacy::commands::DetailsDispatch::replyReceived,
                     [this] { pinned.advance(std::chrono::seconds(1)); });
    const kl::model::CommandOutcome outcome = run(7);

    EXPECT_EQ(exportedCount(), 3);
    EXPECT_TRUE(outcome.carriedOut);
}

} // namespace
