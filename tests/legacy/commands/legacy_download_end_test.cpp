// A legacy clock's download ends by what the clock's blocks bring, whatever equal lines it
// sends between its new ones, and reads whole what the clock really holds; one that keeps
// answering without ending its list ends within the rule's answers, its reason said once.

#include <QDirIterator>
#include <QFile>
#include <QSet>

#include "device_common/clocking_download.h"
#include "device_common/download_verdict.h"
#include "device_common/pending_record.h"
#include "legacy/commands/line_places.h"
#include "legacy/link/transfer_bounds.h"
#include "legacy_branch_fixture.h"
#include "numbered_clockings.h"

namespace {

using kl::test::LegacyBranchTest;

// The bytes of every log file in `folder`'s logs folder.
qint64 logBytesIn(const kl::test::TempProgramFolder& folder) {
    qint64 bytes = 0;
    QDirIterator files(folder.filePath("Logs"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        bytes += files.nextFileInfo().size();
    return bytes;
}
using kl::test::numberedClockings;

constexpr kl::model::CommandCode NoClear = 6;
constexpr kl::model::CommandCode WithClear = 7;

// Where the rule's words `reason` count blocks in a row, they count at least the rule's, and no
// more than the blocks the download's `requests` brought.
void expectBlocksInARowWithin(const QString& reason, const QStringList& requests) {
    const QRegularExpressionMatch row = QRegularExpression("(\\d+) blocks in a row").match(reason);
    if (!row.hasMatch())
        return;
    EXPECT_GE(row.captured(1).toLongLong(), kl::device_common::MaxFruitlessBlocksInARow);
    EXPECT_LE(row.captured(1).toLongLong(),
              requests.filter(QRegularExpression(" (DLC|DLR|NBR) ")).size());
}

// A clock that never sends its EOT and makes up a new clocking now and then among the ones it
// sends round and round: a new line every block, every 2, 5 or 10 blocks with a line it sent
// before in each, a new line every 5 blocks with a line it sent before that went to the reject
// file, or a new line and the same 50 it sent before in every block. Whatever share of new lines it
// mixes in, each download ends within the blocks the rule allows for what it brought, failed,
// without the end transaction, says its reason once, saves each line once, and its logs grow by a
// few megabytes at most and its reject file by the line it keeps aside. (A download still going at
// three times those blocks is stopped.)
TEST_F(LegacyBranchTest, AClockBringingLittleNewAmongWhatItSentEndsItsDownloadByTheRule) {
    const QString oddLine = R"("0001.0002,I,99999,20/09/2024,08:00:00,,,,,,,,odd")";
    // Of every n blocks, n - 1 bring nothing new and one brings a new line beside a line sent
    // before: the download cannot use n answers for each line it saves, and may not use more
    // than its allowance and half as many as the lines it saved. The line sent before is the
    // clock's own the first times it comes again, as a clock may hold equal lines, and those
    // answers cost nothing. A batch of many answers is counted whole, once it is gathered.
    const auto blocksFor = [](qint64 every) {
        using namespace kl::device_common;
        const qint64 lines =
            FreeUnusablePerDownload * UsablePerUnusable / (every * UsablePerUnusable - 1) + 3;
        return every * lines + (kl::legacy::commands::EqualLinesAClockHolds - 1) +
               (every == 1 ? kl::legacy::link::DownloadBatchLines / 2 : 0);
    };
    const QString cannotSave = "the device kept serving what the download cannot save: ";
    const struct {
        const char* name;
        QString knobs;
        qint64 mostRequests;
        QString told;
        // Its copies come close behind their equals, as a clock's own may: its next download
        // reads further. The same 50 lines in every block are the clock going round them.
        bool readsFurther = true;
    } cases[] = {
        {"a new line every block",
         QString(R"("clockingsPerBlock": 1, "newClockingEvery": 1, "clockings": [%1])")
             .arg(numberedClockings(1)),
         blocksFor(1), cannotSave},
        {"a new line every 2 blocks",
         QString(R"("clockingsPerBlock": 1, "newClockingEvery": 2, "clockings": [%1])")
             .arg(numberedClockings(1)),
         blocksFor(2), cannotSave},
        {"a new line every 5 blocks",
         QString(R"("clockingsPerBlock": 1, "newClockingEvery": 5, "clockings": [%1])")
             .arg(numberedClockings(1)),
         blocksFor(5), cannotSave},
        {"a new line every 10 blocks",
         QString(R"("clockingsPerBlock": 1, "newClockingEvery": 10, "clockings": [%1])")
             .arg(numberedClockings(1)),
         blocksFor(10), cannotSave},
        {"a new line every 5 blocks, a line kept aside between",
         QString(R"("clockingsPerBlock": 1, "newClockingEvery": 5, "clockings": [%1])")
             .arg(oddLine),
         blocksFor(5), cannotSave},
        {"a new line and the same 50 in every block",
         QString(R"("clockingsPerBlock": 50, "newClockingEvery": 1, "clockings": [%1])")
             .arg(numberedClockings(50)),
         kl::device_common::MaxFruitlessBlocksInARow + 10,
         "the device kept answering with what it served before: ", false},
    };
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    const auto logBytes = [this] {
        return logBytesIn(folder);
    };
    qint64 replies = 0;
    qint64 stopAt = 0;
    QObject::connect(&details, &kl::legacy::commands::DetailsDispatch::replyReceived, [&] {
        if (++replies == stopAt)
            services.flags.StopRequested = true;
    });
    for (const auto& c : cases) {
        for (const kl::model::CommandCode command : {WithClear, NoClear}) {
            SCOPED_TRACE(std::string(c.name) + (command == WithClear ? ", clearing" : ""));
            ASSERT_TRUE(startSim(("{\"neverEnds\": true, " + c.knobs + "}").toLatin1()));
            QFile::remove(clockings.exportPath());
            QFile::remove(clockings.rejectPath());
            QFile::remove(kl::device_common::PendingRecord(clockTable[0]).path());
            replies = 0;
            stopAt = 3 * c.mostRequests;
            const qint64 logsBefore = logBytes();
            const qsizetype before = received().size();
            const kl::model::CommandOutcome outcome = run(command);
            services.flags.StopRequested = false;

            const QStringList requests = received().mid(before);
            EXPECT_LE(requests.size(), c.mostRequests);
            EXPECT_TRUE(requests.filter(" ETP ").isEmpty());
            EXPECT_FALSE(outcome.carriedOut);
            EXPECT_TRUE(outcome.reason.startsWith(c.told)) << outcome.reason.toStdString();
            EXPECT_EQ(clockLines().filter(c.told).size(), 1)
                << clockLines().filter(c.told).join('\n').toStdString();
            expectBlocksInARowWithin(outcome.reason, requests);
            // The rule's words say how far the download read. Every download of such a clock
            // that does not clear ends so, which they are followed by; a clearing one says where
            // the clockings it saved are, and that the clock's next download reads twice as far
            // before the rule may end it where its copies came close, or that every download
            // ends so; the alarm list has it all.
            const qint64 lines = kl::test::linesReadIn(outcome.reason).second;
            ASSERT_GT(lines, 0) << outcome.reason.toStdString();
            const QString every = command == WithClear && c.readsFurther
                                      ? kl::device_common::readsFurtherText(
                                            kl::device_common::FurtherEachDownload * lines)
                                      : kl::device_common::RuleEndsEveryDownload;
            const QString tail =
                command == WithClear
                    ? "; " + kl::device_common::SavedStayOnClockUnreached + "; " + every
                    : "; " + every;
            EXPECT_TRUE(outcome.reason.endsWith(tail)) << outcome.reason.toStdString();
            ASSERT_TRUE(outcome.download);
            EXPECT_EQ(outcome.download->payrollFault, outcome.reason);
            QString rule = outcome.reason;
            rule.chop(tail.size());
            EXPECT_EQ(clockLines().last(), "Clock # 1.2 -   " + rule + ": Terminated Download");
            const QStringList exported = clockings.exportedLines();
            EXPECT_EQ(QSet<QString>(exported.begin(), exported.end()).size(), exported.size());
            // Each reply is logged with its data, up to 2,048 characters twice: the rule's
            // blocks keep that to a few megabytes, where it ran on for hours.
            EXPECT_LT(logBytes() - logsBefore, 8'000'000);
            EXPECT_LE(clockings.rejectedBytes().count('\n'), 1);
            sim.stop();
        }
    }
}

// A clock holding 30,000 clockings a download saved and could not clear, and 100 new ones,
// ten a block: the whole of it is read, the new ones saved, and the clock cleared.
TEST_F(LegacyBranchTest, ABacklogServedAgainIsReadWholeAndCleared) {
    const QString saved = numberedClockings(30'000);
    const QString fresh = numberedClockings(100, 50'000);
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 10, "clockings": [%1],
        "replies": {"ETP": [{"payload": "NACK"}]}})")
                             .arg(saved)
                             .toLatin1()));
    EXPECT_FALSE(run(WithClear).carriedOut);
    EXPECT_EQ(exportedCount(), 30'000);
    sim.stop();

    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 10, "clockings": [%1,%2]})")
                             .arg(saved, fresh)
                             .toLatin1()));
    const qsizetype before = received().size();
    const kl::model::CommandOutcome outcome = run(WithClear);

    EXPECT_TRUE(outcome.carriedOut) << outcome.reason.toStdString();
    EXPECT_EQ(exportedCount(), 30'100);
    EXPECT_EQ(received().mid(before).filter(" ETP ").size(), 1);
    EXPECT_TRUE(clockLines().contains(
        "Clock # 1.2 -   Received EOT: Clock Memory Cleared  100 clockings saved"))
        << clockLines().join('\n').toStdString();
}

// A clock that goes round its clockings again and never sends its EOT brings more repeats than
// new lines from its first reply on, and nothing new after its first round: its download ends a
// thousand replies on, with that reason. Its repeats wait
// for an EOT that never comes: each of its clockings is saved once, and the clock is not
// cleared.
TEST_F(LegacyBranchTest, AClockThatKeepsSendingWithoutEotSavesEachClockingOnce) {
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 300, "neverEnds": true,
                                     "clockings": [%1]})")
                             .arg(numberedClockings(20))
                             .toLatin1()));
    addClock("2");
    clockTable[0].TimeoutSeconds = 1;
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    const kl::model::CommandOutcome outcome = run(WithClear);

    EXPECT_EQ(clockLines().last(),
              "Clock # 1.2 -   the device kept answering with what it served before: 1000 blocks "
              "in a row brought fewer new clockings than they repeated; the download read 300000 "
              "clocking lines; 299940 clocking lines came again more often than a clock holds "
              "one, more than 4 lines behind the last of their equals (the clock going "
              "round its list?): Terminated Download");
    EXPECT_LE(received().filter(" NBR ").size(), 1'002);
    EXPECT_EQ(exportedCount(), 20);
    const QString exported = exportedText();
    for (int card = 10000; card < 10020; ++card)
        EXPECT_EQ(exported.count(QString::number(card)), 1) << card;
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
    EXPECT_FALSE(outcome.carriedOut);
}

// A clock that keeps answering without ending its transfer and brings nothing new, or too
// little for its answers: every request answered with an empty line, the same line in every
// block, or 999 empty blocks before each new line. Each download ends within about a thousand
// requests, failed, without the end transaction, says its reason once, and the run's lines,
// logs and run files stay within a line or so a request. (A download still going after 3,000
// requests is stopped.)
TEST_F(LegacyBranchTest, AClockThatKeepsAnsweringWithoutNewClockingsEndsItsDownloadSoon) {
    const QString fruitless = "the device kept answering without new clockings: ";
    const struct {
        const char* name;
        QString knobs;
        QString told;
        // The download saved a clocking before the rule ended it.
        bool saves = true;
        // Its copies come close behind their equals: a clearing download's next reads further.
        bool readsFurther = false;
    } cases[] = {
        {"empty blocks",
         QString(R"("emptyBlocks": true, "clockings": [%1])").arg(numberedClockings(20)), fruitless,
         false},
        {"the same line in every block",
         QString(R"("clockingsPerBlock": 1, "neverEnds": true, "clockings": [%1])")
             .arg(numberedClockings(1)),
         fruitless, true, true},
        {"999 empty blocks before each line",
         QString(R"("clockingsPerBlock": 1, "neverEnds": true, "emptyBlocksBefore": 999,
                    "clockings": [%1])")
             .arg(numberedClockings(100)),
         "the device kept serving what the download cannot save: 1001 repeats, records kept "
         "aside or answers with nothing new, against 1 clocking saved"},
    };
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    int replies = 0;
    QObject::connect(&details, &kl::legacy::commands::DetailsDispatch::replyReceived, [&] {
        if (++replies == 3'000)
            services.flags.StopRequested = true;
    });
    for (const auto& c : cases) {
        for (const kl::model::CommandCode command : {WithClear, NoClear}) {
            SCOPED_TRACE(std::string(c.name) + (command == WithClear ? ", clearing" : ""));
            ASSERT_TRUE(startSim(("{" + c.knobs + "}").toLatin1()));
            // Each download meets its clock's lines as new, whatever the case before saved.
            QFile::remove(kl::device_common::PendingRecord(clockTable[0]).path());
            resultFiles.calls.clear();
            replies = 0;
            const qsizetype auditBefore = auditLog().size();
            const qsizetype before = received().size();
            const kl::model::CommandOutcome outcome = run(command);
            services.flags.StopRequested = false;

            const QStringList requests = received().mid(before);
            EXPECT_LE(requests.size(), 1'020);
            EXPECT_TRUE(requests.filter(" ETP ").isEmpty());
            EXPECT_FALSE(outcome.carriedOut);
            // The rule's words say how far the download read (and what waits behind a row of one
            // line). A clearing download adds where the clockings it saved are, and that the
            // clock's next download reads twice as far before the rule may end it, where it read
            // one line in a row; any other, that every download of the clock ends so.
            const auto [readWords, lines] = kl::test::linesReadIn(outcome.reason);
            const QString stay = command == WithClear && c.saves
                                     ? "; " + kl::device_common::SavedStayOnClockUnreached
                                     : QString();
            const QString every = command == WithClear && c.readsFurther
                                      ? kl::device_common::readsFurtherText(
                                            kl::device_common::FurtherEachDownload * lines)
                                      : kl::device_common::RuleEndsEveryDownload;
            const QString tail = stay + "; " + every;
            const QRegularExpression toldAndRead("^" + QRegularExpression::escape(c.told) +
                                                 "(\\d+ blocks in a row brought none)?" +
                                                 QRegularExpression::escape(readWords));
            EXPECT_TRUE(toldAndRead.match(outcome.reason).hasMatch())
                << outcome.reason.toStdString();
            expectBlocksInARowWithin(outcome.reason, requests);
            EXPECT_TRUE(outcome.reason.endsWith(tail)) << outcome.reason.toStdString();
            QString rule = outcome.reason;
            rule.chop(tail.size());
            EXPECT_EQ(clockLines().last(), "Clock # 1.2 -   " + rule + ": Terminated Download");
            // A result line for each request ("Processing..."), and the few of the download's end.
            EXPECT_LE(resultFiles.calls.size(), requests.size() + 10);
            EXPECT_LE(progressLines().size(), 2 * requests.size());
            EXPECT_LT(auditLog().size() - auditBefore, 1'000 * requests.size());
            sim.stop();
        }
    }
}

} // namespace
