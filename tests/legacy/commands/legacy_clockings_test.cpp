// A legacy clock's clocking download through the download driver, against the legacy clock
// simulator: what the message log says of the save, and whether the end transaction follows.

#include "device_common/clocking_download.h"
#include "device_common/download_verdict.h"
#include "device_common/pending_record.h"
#include "legacy_branch_fixture.h"
#include "numbered_clockings.h"
#include "support/pinned_clock.h"

#include <QDir>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

using kl::test::expectEachOfTheBatchesExportedOnce;
using kl::test::LegacyBranchTest;
using kl::test::numberedClockings;
using kl::test::oneClockingABlock;

constexpr kl::model::CommandCode NoClear = 6;
constexpr kl::model::CommandCode WithClear = 7;

// A clocking of card 1001 at 08:<minute>.
QString clocking(int minute) {
    return QString("0001.0002,I,1001,20/09/2024,08:%1:00,,,,,,").arg(minute, 2, 10, QChar('0'));
}
const QString Clocking = clocking(0);
// A whole line of more fields than a clocking has.
const QString ThirteenFields = "0001.0002,I,1002,20/09/2024,08:01:00,,,,,,,,";

// `line` as a text of the simulator's scenario, in quotes, its control characters escaped.
QString scenarioText(const QString& line) {
    const QByteArray array = QJsonDocument(QJsonArray{line}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

// The save is told once the clock answered the end transaction: how many clockings it saved,
// how many it kept aside, and for a clearing download that the clock's memory is cleared, which
// only the clock's acknowledgement makes true.
TEST_F(LegacyBranchTest, TheSaveIsToldOnceTheClockAcknowledgedTheEnd) {
    const struct {
        const char* name;
        kl::model::CommandCode command;
        QStringList clockings;
        QString saved;
    } cases[] = {
        {"clearing",
         WithClear,
         {Clocking},
         "Clock # 1.2 -   Received EOT: Clock Memory Cleared  1 clocking saved"},
        {"keeping", NoClear, {clocking(2)}, "Clock # 1.2 -   Received EOT  1 clocking saved"},
        {"nothing held",
         WithClear,
         {},
         "Clock # 1.2 -   Received EOT: Clock Memory Cleared  0 clockings saved"},
        {"one kept aside",
         WithClear,
         {clocking(3), ThirteenFields},
         "Clock # 1.2 -   Received EOT: Clock Memory Cleared  1 clocking saved  1 clocking "
         "line(s) rejected, kept in Rejected_Transactions.txt"},
    };
    addClock("2");
    services.settings.RepeatEnabled = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startSim(oneClockingABlock(c.clockings)));
        const qsizetype before = received().size();
        run(c.command);

        // The end transaction's answer, then the save; what the dispatch says of the clock's
        // counts may follow.
        const QStringList shown = clockLines();
        const qsizetype done = shown.lastIndexOf("Clock # 1.2 -   Received ACK  Download Complete");
        ASSERT_GE(done, 0) << shown.join('\n').toStdString();
        ASSERT_LT(done + 1, shown.size()) << shown.join('\n').toStdString();
        EXPECT_EQ(shown[done + 1], c.saved);
        EXPECT_EQ(received().mid(before).filter(" ETP "), QStringList{"0001.0002 ETP "});
        EXPECT_EQ(received().last(), "0001.0002 ETP ");
        sim.stop();
    }
}

// A download whose save fails ends without the end transaction, so the clock keeps its
// clockings, and says so in the line of the clock's EOT.
TEST_F(LegacyBranchTest, AnUnsavedDownloadWithoutClearSendsNoEndTransaction) {
    ASSERT_TRUE(startSim(oneClockingABlock({Clocking})));
    addClock("2");
    services.settings.RepeatEnabled = true;
    // The store's folder is gone: no save can be written.
    ASSERT_TRUE(QDir(storeFolder.path()).removeRecursively());
    run(NoClear);

    EXPECT_EQ(clockLines().last(),
              "Clock # 1.2 -   Received EOT  Transmission Fail: Terminated Download");
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
}

// STOP between two blocks ends the download before its save: the clock keeps its clockings,
// and its result is a failure, not a success.
TEST_F(LegacyBranchTest, AStoppedDownloadIsNotCarriedOut) {
    ASSERT_TRUE(startSim(oneClockingABlock({clocking(4), clocking(5)})));
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    // STOP as block 1 comes in.
    QObject::connect(&details, &kl::legacy::commands::DetailsDispatch::replyReceived,
                     [this] { services.flags.StopRequested = true; });
    const kl::model::CommandOutcome outcome = run(WithClear);

    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
    EXPECT_FALSE(QFile::exists(clockings.exportPath()));
    EXPECT_FALSE(outcome.carriedOut);
}

// A download of many blocks is saved a batch at a time as the clock sends it: when the clock
// stops answering halfway, the batches it sent are saved (the clock not cleared, as no end
// transaction went), and the rerun saves the rest and none of them twice.
TEST_F(LegacyBranchTest, ALongDownloadIsSavedAsTheClockSendsIt) {
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 300, "clockings": [%1],
        "replies": {"NBR": [{"times": 13}, {"close": true, "times": 3}, {}]}})")
                             .arg(numberedClockings(6'000))
                             .toLatin1()));
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    kl::model::CommandOutcome outcome = run(WithClear);

    // Fourteen blocks make a batch; the fifteenth never came.
    EXPECT_EQ(exportedCount(), 4'200);
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
    EXPECT_FALSE(outcome.carriedOut);

    outcome = run(WithClear);
    expectEachOfTheBatchesExportedOnce(exportedText());
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
    EXPECT_TRUE(outcome.carriedOut);
}

// STOP between two batches ends either download uncleared: the batch saved stays saved, no end
// transaction goes (to a clock downloaded without clear it would only end the transfer), and
// the result is a failure.
TEST_F(LegacyBranchTest, StopBetweenTwoBatchesSendsNoEndTransaction) {
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    for (const kl::model::CommandCode command : {NoClear, WithClear}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 300, "clockings": [%1]})")
                                 .arg(numberedClockings(6'000))
                                 .toLatin1()));
        QFile::remove(clockings.exportPath());
        const qsizetype before = received().size();
        // The first batch is the first 14 blocks.
        int replies = 0;
        const QMetaObject::Connection stopAt16 =
            QObject::connect(&details, &kl::legacy::commands::DetailsDispatch::replyReceived,
                             [&] { services.flags.StopRequested = ++replies >= 16; });
        const kl::model::CommandOutcome outcome = run(command);
        QObject::disconnect(stopAt16);
        services.flags.StopRequested = false;

        EXPECT_EQ(exportedCount(), 4'200);
        EXPECT_EQ(received().mid(before).size(), 16);
        EXPECT_TRUE(received().mid(before).filter(" ETP ").isEmpty());
        EXPECT_FALSE(outcome.carriedOut);
        sim.stop();
    }
}

// A clock that holds its clockings twice over and stops answering halfway: what it sent first
// is saved as it came, its repeats wait for its EOT; the rerun saves each repeat once, after
// the EOT, and nothing twice.
TEST_F(LegacyBranchTest, RepeatedLinesAreSavedOnceTheClocksEotCame) {
    const QString twice = numberedClockings(3'000) + ',' + numberedClockings(3'000);
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 300, "clockings": [%1],
        "replies": {"NBR": [{"times": 13}, {"close": true, "times": 3}, {}]}})")
                             .arg(twice)
                             .toLatin1()));
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    const kl::model::CommandOutcome first = run(WithClear);

    // Fourteen blocks made a batch of 3,000 first lines and 1,200 repeats.
    EXPECT_EQ(exportedCount(), 3'000);
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());

    const kl::model::CommandOutcome rerun = run(WithClear);
    EXPECT_EQ(exportedCount(), 6'000);
    const QString exported = exportedText();
    for (int card : {10000, 11199, 11200, 12999})
        EXPECT_EQ(exported.count(QString::number(card)), 2) << card;
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
    EXPECT_FALSE(first.carriedOut);
    EXPECT_TRUE(rerun.carriedOut);
}

// Equal lines are told apart by their place in the whole download, whatever batch they come
// in: a clock that kept them after a lost end transaction has none of them written twice.
TEST_F(LegacyBranchTest, EqualLinesAcrossBatchesAreEachWrittenOnce) {
    QStringList equal;
    for (int i = 0; i < 5'000; ++i)
        equal << '"' + Clocking + '"';
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 300, "clockings": [%1],
        "replies": {"ETP": [{"payload": "NACK"}]}})")
                             .arg(equal.join(','))
                             .toLatin1()));
    addClock("2");
    services.settings.RepeatEnabled = true;
    run(WithClear);
    run(WithClear);

    EXPECT_EQ(exportedCount(), 5'000);
    EXPECT_EQ(received().filter(" DLC ").size(), 2);
}

// A line holding a "|" is told apart from the repeat of a line whose identity would read the
// same unescaped: each of the clock's three clockings is written.
TEST_F(LegacyBranchTest, ALineHoldingABarIsToldApartFromARepeatedLine) {
    ASSERT_TRUE(startSim(oneClockingABlock({Clocking + "|2", Clocking, Clocking})));
    addClock("2");
    services.settings.RepeatEnabled = true;
    run(WithClear);

    EXPECT_EQ(exportedCount(), 3);
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
}

// A clock whose text is no clocking lines ends its download at once with the reason, before
// it would run for hours or fill the memory: nothing of that text is saved, and the clock is
// not cleared.
TEST_F(LegacyBranchTest, TextThatIsNoClockingLinesEndsTheDownloadWithItsReason) {
    const struct {
        const char* name;
        const char* knobs;
        QString clockings;
        const char* why;
    } cases[] = {
        {"no line end, never EOT", R"("lineEnd": "none", "neverEnds": true)", numberedClockings(20),
         "more than 1024 characters without a line end"},
        {"bare LF, never EOT", R"("lineEnd": "LF", "neverEnds": true)", numberedClockings(20),
         "a line feed without its carriage return"},
        {"bare LF, then EOT", R"("lineEnd": "LF")", numberedClockings(3),
         "a line feed without its carriage return"},
        {"no line end, then EOT", R"("lineEnd": "none")", numberedClockings(3),
         "a line of more fields than a clocking has"},
        {"two clockings in a line, run together by a bare LF", R"("lineEnd": "CRLF")",
         numberedClockings(2) + R"(,"0001.0002,I,1,20/09/2024,08:00:00,,,,,,\n)"
                                R"(0001.0002,I,2,20/09/2024,08:00:00,,,,,,")",
         "a line feed without its carriage return"},
    };
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 10, %1, "clockings": [%2]})")
                                 .arg(c.knobs, c.clockings)
                                 .toLatin1()));
        const kl::model::CommandOutcome outcome = run(WithClear);

        const QString told = "Reply Is No Clocking Text (" + QString(c.why) + ")";
        EXPECT_EQ(clockLines().filter(told + ": Terminated Download").size(), 1)
            << clockLines().join('\n').toStdString();
        EXPECT_EQ(exportedCount(), 0);
        EXPECT_TRUE(received().filter(" ETP ").isEmpty());
        EXPECT_LE(received().filter(" NBR ").size(), 200);
        EXPECT_FALSE(outcome.carriedOut);
        sim.stop();
    }
}

// A whole line (ended by CR LF) that is no clocking, of 13 fields or of 1,025 characters, or
// that holds a control character in a field (a line feed without its carriage return, a
// carriage return without its line feed, a tab), early or late in the download, is kept aside
// in the reject file with its reason: every other line is saved, the end transaction empties
// the clock, and the odd line is not counted as saved. The clock holds nothing afterwards, so a
// second run saves nothing more.
TEST_F(LegacyBranchTest, AWholeLineThatIsNoClockingIsKeptAsideAndTheClockEmptied) {
    const QString thirteenFields = "0001.0002,I,99999,20/09/2024,08:00:00,,,,,,,,";
    const QString overlong = "0001.0002,I,88888," + QString(1'025 - 18, 'x');
    const QString lineFeedInCard = "0001.0002,I,77\n777,20/09/2024,08:00:00,,,,,,";
    const QString controlWhy = "a control character inside a field";
    ASSERT_EQ(thirteenFields.split(',').size(), 13);
    ASSERT_EQ(overlong.size(), 1'025);
    const struct {
        const char* name;
        QString odd;
        int at;
        QString why;
        // How the reject file shows the line's start.
        QString shown;
    } cases[] = {
        {"13 fields early", thirteenFields, 3, "a line of more fields than a clocking has",
         thirteenFields.left(18)},
        {"13 fields late", thirteenFields, 4'500, "a line of more fields than a clocking has",
         thirteenFields.left(18)},
        {"1,025 characters early", overlong, 3, "a line of more than 1024 characters",
         overlong.left(18)},
        {"1,025 characters late", overlong, 4'500, "a line of more than 1024 characters",
         overlong.left(18)},
        {"a line feed in the card early", lineFeedInCard, 3, controlWhy, "0001.0002,I,77[0A]777,"},
        {"a line feed in the card late", lineFeedInCard, 4'500, controlWhy,
         "0001.0002,I,77[0A]777,"},
        {"a line feed ending the card", "0001.0002,I,777\n,20/09/2024,08:00:00,,,,,,", 299,
         controlWhy, "0001.0002,I,777[0A],"},
        {"a carriage return in the card", "0001.0002,I,77\r777,20/09/2024,08:00:00,,,,,,", 3,
         controlWhy, "0001.0002,I,77[0D]777,"},
        {"a tab in the date", "0001.0002,I,77777,20/09/2024\t,08:00:00,,,,,,", 3, controlWhy,
         "0001.0002,I,77777,20/09/2024[09],"},
    };
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString served = numberedClockings(c.at) + ',' + scenarioText(c.odd);
        served += ',' + numberedClockings(4'999 - c.at, 10'000 + c.at);
        ASSERT_TRUE(startSim(
            QString(R"({"clockingsPerBlock": 300, "clockings": [%1]})").arg(served).toLatin1()));
        QFile::remove(clockings.exportPath());
        QFile::remove(clockings.rejectPath());
        QFile::remove(kl::device_common::PendingRecord(clockTable[0]).path());
        const qsizetype before = received().size();
        const kl::model::CommandOutcome outcome = run(WithClear);

        EXPECT_EQ(exportedCount(), 4'999) << clockLines().join('\n').toStdString();
        const QString rejected = QString::fromLatin1(clockings.rejectedBytes());
        EXPECT_EQ(rejected.count("\r\n"), 1) << rejected.left(300).toStdString();
        EXPECT_TRUE(rejected.contains(c.why)) << rejected.left(300).toStdString();
        EXPECT_TRUE(rejected.contains(c.shown)) << rejected.left(300).toStdString();
        EXPECT_TRUE(clockLines().contains(
            "Clock # 1.2 -   Received EOT: Clock Memory Cleared  4999 clockings saved  1 "
            "clocking line(s) rejected, kept in Rejected_Transactions.txt"))
            << clockLines().join('\n').toStdString();
        EXPECT_EQ(received().mid(before).filter(" ETP ").size(), 1);
        EXPECT_TRUE(outcome.carriedOut);

        run(WithClear);
        EXPECT_EQ(exportedCount(), 4'999);
        EXPECT_EQ(clockings.rejectedBytes().count("\r\n"), 1);
        sim.stop();
    }
}

// A clock that refuses the end transaction, and so keeps its clockings, serves a line with a
// line feed in its card field twice among its good ones on every download: each of the two goes
// to the reject file once, with its reason, the good ones to the export once, and the second
// download, which meets them all again, writes neither file.
TEST_F(LegacyBranchTest, ALineWithALineFeedServedAgainIsKeptAsideOnce) {
    const QString odd = "0001.0002,I,77\n777,20/09/2024,08:00:00,,,,,,";
    ASSERT_TRUE(
        startSim(QString(R"({"clockingsPerBlock": 7, "clockings": [%1,%2,%3,%2],
                                     "replies": {"ETP": [{"payload": "NACK"}]}})")
                     .arg(numberedClockings(10), scenarioText(odd), numberedClockings(10, 20000))
                     .toLatin1()));
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    run(WithClear);
    run(WithClear);

    EXPECT_EQ(exportedCount(), 20) << clockLines().join('\n').toStdString();
    const QString exported = exportedText();
    for (int card : {10000, 10009, 20000, 20009})
        EXPECT_EQ(exported.count(QString::number(card)), 1) << card;
    const QString rejected = QString::fromLatin1(clockings.rejectedBytes());
    EXPECT_EQ(rejected.count("\r\n"), 2) << rejected.toStdString();
    EXPECT_EQ(rejected.count("0001.0002,I,77[0A]777,20/09/2024,08:00:00,,,,,,"), 2)
        << rejected.toStdString();
    EXPECT_EQ(rejected.count("a control character inside a field"), 2) << rejected.toStdString();
    EXPECT_EQ(received().filter(" DLC ").size(), 2);
}

// A clock that refuses every end transaction keeps its clockings and serves them on every
// run: seven weeks later each is still known as saved, so each is exported once.
TEST_F(LegacyBranchTest, ClockingsServedAgainSevenWeeksAfterFailedClearsAreExportedOnce) {
    kl::test::PinnedClock pinned(QDateTime::currentDateTimeUtc());
    QByteArray kept = oneClockingABlock({clocking(6), clocking(7), clocking(8)});
    kept.chop(1);
    kept += R"(, "replies": {"ETP": [{"payload": "NACK"}]}})";
    ASSERT_TRUE(startSim(kept));
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    for (const int day : {0, 46}) {
        SCOPED_TRACE(day);
        pinned.advance(std::chrono::days(day));
        run(WithClear);
        EXPECT_EQ(exportedCount(), 3);
    }
}

} // namespace
