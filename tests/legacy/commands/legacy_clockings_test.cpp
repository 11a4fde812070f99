// A legacy clock's clocking download through the download driver, against the legacy clock
// simulator: what the message log says of the save, and whether the end transaction follows.

#include "device_common/clocking_download.h"
#include "device_common/pending_record.h"
#include "handlers_sim_fixture.h"
#include "numbered_clockings.h"
#include "support/pinned_clock.h"

#include <QFile>
#include <QRegularExpression>

namespace {

using kl::test::expectEachOfTheBatchesExportedOnce;
using kl::test::exportedLines;
using kl::test::HandlersSimTest;
using kl::test::numberedClockings;

constexpr kl::model::CommandCode NoClear = 6;
constexpr kl::model::CommandCode WithClear = 7;

// A clocking of card 1001 at 08:<minute>.
QString clocking(int minute) {
    return QString("0001.0002,I,1001,20/09/2024,08:%1:00,,,,,,").arg(minute, 2, 10, QChar('0'));
}
const QString Clocking = clocking(0);
const QString Quoted = "0001.0002,I,\"1002,20/09/2024,08:01:00,,,,,,";

QByteArray scenario(const QStringList& clockings) {
    QStringList quoted;
    for (QString line : clockings)
        quoted << '"' + line.replace("\"", "\\\"") + '"';
    return QString(R"({"clockingsPerBlock": 1, "clockings": [%1]})")
        .arg(quoted.join(','))
        .toLatin1();
}

// The save is told with the clock's EOT, after it and before the end transaction: how many
// clockings it saved, how many it kept aside, and for a clearing download that the clock's
// memory is cleared by the end transaction that follows.
TEST_F(HandlersSimTest, TheSaveIsToldWithTheClocksEot) {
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
         {clocking(3), Quoted},
         "Clock # 1.2 -   Received EOT: Clock Memory Cleared  1 clocking saved  1 clocking "
         "line(s) rejected, kept in Rejected_Transactions.txt"},
    };
    addClock("2");
    app.settings.RepeatEnabled = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startSim(scenario(c.clockings)));
        app.ClockTable[0].RemotePort = QString::number(sim.port());
        lines.clear();
        const qsizetype before = received().size();
        engine.subStartComms(c.command);

        // The clock's EOT line, then the end transaction's answer; what the dispatch says of
        // the clock's counts may follow.
        const QStringList shown = clockLines();
        const qsizetype done = shown.lastIndexOf("Clock # 1.2 -   Received ACK  Download Complete");
        ASSERT_GE(done, 1) << shown.join('\n').toStdString();
        EXPECT_EQ(shown[done - 1], c.saved);
        EXPECT_EQ(received().mid(before).filter(" ETP "), QStringList{"0001.0002 ETP "});
        EXPECT_EQ(received().last(), "0001.0002 ETP ");
        sim.stop();
    }
}

// A download whose save fails ends without the end transaction, so the clock keeps its
// clockings, and says so in the line of the clock's EOT.
TEST_F(HandlersSimTest, AnUnsavedDownloadWithoutClearSendsNoEndTransaction) {
    ASSERT_TRUE(startSim(scenario({Clocking})));
    addClock("2");
    app.settings.RepeatEnabled = true;
    app.settings.ClockImportExportDir[0] = folder.filePath("no such folder");
    engine.subStartComms(NoClear);

    EXPECT_EQ(clockLines().last(),
              "Clock # 1.2 -   Received EOT  Transmission Fail: Terminated Download");
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
}

// STOP between two blocks ends the download before its save: the clock keeps its clockings,
// and its result is a failure, not a success.
TEST_F(HandlersSimTest, AStoppedDownloadIsNotCarriedOut) {
    ASSERT_TRUE(startSim(scenario({clocking(4), clocking(5)})));
    addClock("2");
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    QObject::connect(&app.messageLog, &kl::base::MessageLog::changed, [this](const QString& text) {
        if (text.contains("Received Block 1"))
            app.flags.StopRequested = true;
    });
    engine.subStartComms(WithClear);

    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
    EXPECT_FALSE(QFile::exists(folder.filePath("data/Transactions.txt")));
    EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
              QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!"});
}

// The export is the record: a failed archive copy is told and fails the clock's result, but
// the end transaction still follows, or every later download would export them again.
TEST_F(HandlersSimTest, AFailedArchiveCopyIsToldButTheEndTransactionFollows) {
    ASSERT_TRUE(startSim(scenario({Clocking})));
    addClock("2");
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    // A file where the archive's folder belongs: no archive copy can be written.
    folder.writeFile("Archive", "");
    engine.subStartComms(WithClear);

    EXPECT_TRUE(clockLines().contains("Clock # 1.2 -   Received EOT: Clock Memory Cleared  1 "
                                      "clocking saved  Archive Copy Failed"))
        << clockLines().join('\n').toStdString();
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
    EXPECT_EQ(folder.readFile("data/Transactions.txt").count("\r\n"), 1);
    EXPECT_TRUE(auditLog().contains("the archive copy of the downloaded clockings failed"));
    EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
              QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!"});
}

// A download of many blocks is saved a batch at a time as the clock sends it: when the clock
// stops answering halfway, the batches it sent are saved (the clock not cleared, as no end
// transaction went), and the rerun saves the rest and none of them twice.
TEST_F(HandlersSimTest, ALongDownloadIsSavedAsTheClockSendsIt) {
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 300, "clockings": [%1],
        "replies": {"NBR": [{"times": 13}, {"close": true, "times": 3}, {}]}})")
                             .arg(numberedClockings(6'000))
                             .toLatin1()));
    addClock("2");
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    engine.subStartComms(WithClear);

    // Fourteen blocks make a batch; the fifteenth never came.
    EXPECT_EQ(exportedLines(folder), 4'200);
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
    EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
              QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!"});

    services.calls.clear();
    engine.subStartComms(WithClear);
    expectEachOfTheBatchesExportedOnce(folder);
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
    EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
              QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,Success"});
}

// STOP between two batches ends either download uncleared: the batch saved stays saved, no end
// transaction goes (to a clock downloaded without clear it would only end the transfer), and
// the result is a failure.
TEST_F(HandlersSimTest, StopBetweenTwoBatchesSendsNoEndTransaction) {
    addClock("2");
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    for (const kl::model::CommandCode command : {NoClear, WithClear}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 300, "clockings": [%1]})")
                                 .arg(numberedClockings(6'000))
                                 .toLatin1()));
        app.ClockTable[0].RemotePort = QString::number(sim.port());
        QFile::remove(folder.filePath("data/Transactions.txt"));
        const qsizetype before = received().size();
        services.calls.clear();
        // The first batch is the first 14 blocks.
        int replies = 0;
        const QMetaObject::Connection stopAt16 =
            QObject::connect(&details, &kl::legacy::commands::DetailsDispatch::replyReceived,
                             [&] { app.flags.StopRequested = ++replies >= 16; });
        engine.subStartComms(command);
        QObject::disconnect(stopAt16);
        app.flags.StopRequested = false;

        EXPECT_EQ(exportedLines(folder), 4'200);
        EXPECT_EQ(received().mid(before).size(), 16);
        EXPECT_TRUE(received().mid(before).filter(" ETP ").isEmpty());
        EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
                  QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!"});
        sim.stop();
    }
}

// A clock that holds its clockings twice over and stops answering halfway: what it sent first
// is saved as it came, its repeats wait for its EOT; the rerun saves each repeat once, after
// the EOT, and nothing twice.
TEST_F(HandlersSimTest, RepeatedLinesAreSavedOnceTheClocksEotCame) {
    const QString twice = numberedClockings(3'000) + ',' + numberedClockings(3'000);
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 300, "clockings": [%1],
        "replies": {"NBR": [{"times": 13}, {"close": true, "times": 3}, {}]}})")
                             .arg(twice)
                             .toLatin1()));
    addClock("2");
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    engine.subStartComms(WithClear);

    // Fourteen blocks made a batch of 3,000 first lines and 1,200 repeats.
    EXPECT_EQ(exportedLines(folder), 3'000);
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());

    engine.subStartComms(WithClear);
    const QByteArray exported = folder.readFile("data/Transactions.txt");
    EXPECT_EQ(exported.count("\r\n"), 6'000);
    for (int card : {10000, 11199, 11200, 12999})
        EXPECT_EQ(exported.count(QByteArray::number(card)), 2) << card;
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
    EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
              (QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!",
                           "result: 0001.0002,Door 2,IP:127.0.0.1,Success"}));
}

// Equal lines are told apart by their place in the whole download, whatever batch they come
// in: a clock that kept them after a lost end transaction has none of them written twice.
TEST_F(HandlersSimTest, EqualLinesAcrossBatchesAreEachWrittenOnce) {
    QStringList equal;
    for (int i = 0; i < 5'000; ++i)
        equal << '"' + Clocking + '"';
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 300, "clockings": [%1],
        "replies": {"ETP": [{"payload": "NACK"}]}})")
                             .arg(equal.join(','))
                             .toLatin1()));
    addClock("2");
    app.settings.RepeatEnabled = true;
    engine.subStartComms(WithClear);
    engine.subStartComms(WithClear);

    EXPECT_EQ(exportedLines(folder), 5'000);
    EXPECT_EQ(received().filter(" DLC ").size(), 2);
}

// A clock whose text is no clocking lines ends its download at once with the reason, before
// it would run for hours or fill the memory: nothing of that text is saved, and the clock is
// not cleared.
TEST_F(HandlersSimTest, TextThatIsNoClockingLinesEndsTheDownloadWithItsReason) {
    const struct {
        const char* name;
        const char* knobs;
        int clockings;
        const char* why;
    } cases[] = {
        {"no line end, never EOT", R"("lineEnd": "none", "neverEnds": true)", 20,
         "more than 1024 characters without a line end"},
        {"bare LF, never EOT", R"("lineEnd": "LF", "neverEnds": true)", 20,
         "a line feed without its carriage return"},
        {"bare LF, then EOT", R"("lineEnd": "LF")", 3, "a line feed without its carriage return"},
        {"no line end, then EOT", R"("lineEnd": "none")", 3,
         "a line of more fields than a clocking has"},
    };
    addClock("2");
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 10, %1, "clockings": [%2]})")
                                 .arg(c.knobs, numberedClockings(c.clockings))
                                 .toLatin1()));
        app.ClockTable[0].RemotePort = QString::number(sim.port());
        lines.clear();
        services.calls.clear();
        engine.subStartComms(WithClear);

        const QString told = "Reply Is No Clocking Text (" + QString(c.why) + ")";
        EXPECT_EQ(clockLines().filter(told + ": Terminated Download").size(), 1)
            << clockLines().join('\n').toStdString();
        EXPECT_EQ(exportedLines(folder), 0);
        EXPECT_TRUE(received().filter(" ETP ").isEmpty());
        EXPECT_LE(received().filter(" NBR ").size(), 200);
        EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
                  QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!"});
        sim.stop();
    }
}

// A whole line (ended by CR LF) that is no clocking, of 13 fields or of 1,025 characters, early
// or late in the download, is kept aside in the reject file with its reason: every other line
// is saved, the end transaction empties the clock, and the odd line is not counted as saved.
// The clock holds nothing afterwards, so a second run saves nothing more.
TEST_F(HandlersSimTest, AWholeLineThatIsNoClockingIsKeptAsideAndTheClockEmptied) {
    const QString thirteenFields = "0001.0002,I,99999,20/09/2024,08:00:00,,,,,,,,";
    const QString overlong = "0001.0002,I,88888," + QString(1'025 - 18, 'x');
    ASSERT_EQ(thirteenFields.split(',').size(), 13);
    ASSERT_EQ(overlong.size(), 1'025);
    const struct {
        const char* name;
        QString odd;
        int at;
        const char* why;
    } cases[] = {
        {"13 fields early", thirteenFields, 3, "a line of more fields than a clocking has"},
        {"13 fields late", thirteenFields, 4'500, "a line of more fields than a clocking has"},
        {"1,025 characters early", overlong, 3, "a line of more than 1024 characters"},
        {"1,025 characters late", overlong, 4'500, "a line of more than 1024 characters"},
    };
    addClock("2");
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString clockings = numberedClockings(c.at) + ",\"" + c.odd + "\"";
        clockings += ',' + numberedClockings(4'999 - c.at, 10'000 + c.at);
        ASSERT_TRUE(startSim(
            QString(R"({"clockingsPerBlock": 300, "clockings": [%1]})").arg(clockings).toLatin1()));
        app.ClockTable[0].RemotePort = QString::number(sim.port());
        QFile::remove(folder.filePath("data/Transactions.txt"));
        QFile::remove(folder.filePath("data/Rejected_Transactions.txt"));
        QFile::remove(kl::device_common::PendingRecord(app.ClockTable[0]).path());
        lines.clear();
        const qsizetype before = received().size();
        services.calls.clear();
        engine.subStartComms(WithClear);

        EXPECT_EQ(exportedLines(folder), 4'999) << clockLines().join('\n').toStdString();
        const QString rejected =
            QString::fromLatin1(folder.readFile("data/Rejected_Transactions.txt"));
        EXPECT_EQ(rejected.count("\r\n"), 1) << rejected.left(300).toStdString();
        EXPECT_TRUE(rejected.contains(c.why)) << rejected.left(300).toStdString();
        EXPECT_TRUE(rejected.contains(c.odd.left(18))) << rejected.left(300).toStdString();
        EXPECT_TRUE(clockLines().contains(
            "Clock # 1.2 -   Received EOT: Clock Memory Cleared  4999 clockings saved  1 "
            "clocking line(s) rejected, kept in Rejected_Transactions.txt"))
            << clockLines().join('\n').toStdString();
        EXPECT_EQ(received().mid(before).filter(" ETP ").size(), 1);
        EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
                  QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,Success"});

        engine.subStartComms(WithClear);
        EXPECT_EQ(exportedLines(folder), 4'999);
        sim.stop();
    }
}

// A clock that goes round its clockings again and never sends its EOT brings nothing new after
// its first round: its download ends a thousand replies on, with that reason. Its repeats wait
// for an EOT that never comes: each of its clockings is saved once, and the clock is not
// cleared.
TEST_F(HandlersSimTest, AClockThatKeepsSendingWithoutEotSavesEachClockingOnce) {
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 300, "neverEnds": true,
                                     "clockings": [%1]})")
                             .arg(numberedClockings(20))
                             .toLatin1()));
    addClock("2");
    app.ClockTable[0].TimeoutSeconds = 1;
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    engine.subStartComms(WithClear);

    EXPECT_EQ(clockLines().last(),
              "Clock # 1.2 -   the device kept answering without new clockings: 1000 blocks in a "
              "row brought none: Terminated Download");
    EXPECT_LE(received().filter(" NBR ").size(), 1'002);
    const QByteArray exported = folder.readFile("data/Transactions.txt");
    EXPECT_EQ(exported.count("\r\n"), 20);
    for (int card = 10000; card < 10020; ++card)
        EXPECT_EQ(exported.count(QByteArray::number(card)), 1) << card;
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
    EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
              QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!"});
}

// A clock that keeps answering without ending its transfer and brings nothing new, or too
// little for its answers: every request answered with an empty line, the same line in every
// block, or 999 empty blocks before each new line. Each download ends within about a thousand
// requests, failed, without the end transaction, says its reason once, and the run's lines,
// logs and run files stay within a line or so a request. (A download still going after 3,000
// requests is stopped.)
TEST_F(HandlersSimTest, AClockThatKeepsAnsweringWithoutNewClockingsEndsItsDownloadSoon) {
    const QString fruitless =
        "the device kept answering without new clockings: 1000 blocks in a row brought none";
    const struct {
        const char* name;
        QString knobs;
        QString told;
    } cases[] = {
        {"empty blocks",
         QString(R"("emptyBlocks": true, "clockings": [%1])").arg(numberedClockings(20)),
         fruitless},
        {"the same line in every block",
         QString(R"("clockingsPerBlock": 1, "neverEnds": true, "clockings": [%1])")
             .arg(numberedClockings(1)),
         fruitless},
        {"999 empty blocks before each line",
         QString(R"("clockingsPerBlock": 1, "neverEnds": true, "emptyBlocksBefore": 999,
                    "clockings": [%1])")
             .arg(numberedClockings(100)),
         "the device kept answering without ending its list: 1011 blocks brought 1 clocking "
         "new to the download"},
    };
    addClock("2");
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    int replies = 0;
    QObject::connect(&details, &kl::legacy::commands::DetailsDispatch::replyReceived, [&] {
        if (++replies == 3'000)
            app.flags.StopRequested = true;
    });
    for (const auto& c : cases) {
        for (const kl::model::CommandCode command : {WithClear, NoClear}) {
            SCOPED_TRACE(std::string(c.name) + (command == WithClear ? ", clearing" : ""));
            ASSERT_TRUE(startSim(("{" + c.knobs + "}").toLatin1()));
            app.ClockTable[0].RemotePort = QString::number(sim.port());
            lines.clear();
            services.calls.clear();
            replies = 0;
            const qsizetype auditBefore = auditLog().size();
            const qsizetype before = received().size();
            engine.subStartComms(command);
            app.flags.StopRequested = false;

            const QStringList requests = received().mid(before);
            EXPECT_LE(requests.size(), 1'020);
            EXPECT_TRUE(requests.filter(" ETP ").isEmpty());
            EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
                      QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!"});
            EXPECT_EQ(services.calls.filter(c.told).size(), 1)
                << services.calls.join('\n').toStdString();
            EXPECT_EQ(clockLines().last(), "Clock # 1.2 -   " + c.told + ": Terminated Download");
            // A result line for each request ("Processing..."), and the few of the download's end.
            EXPECT_LE(services.calls.size(), requests.size() + 10);
            EXPECT_LE(lines.size(), 2 * requests.size());
            EXPECT_LT(auditLog().size() - auditBefore, 1'000 * requests.size());
            sim.stop();
        }
    }
}

// A clock that refuses every end transaction keeps its clockings and serves them on every
// run: seven weeks later each is still known as saved, so each is exported once.
TEST_F(HandlersSimTest, ClockingsServedAgainSevenWeeksAfterFailedClearsAreExportedOnce) {
    kl::test::PinnedClock pinned(QDateTime::currentDateTimeUtc());
    QByteArray kept = scenario({clocking(6), clocking(7), clocking(8)});
    kept.chop(1);
    kept += R"(, "replies": {"ETP": [{"payload": "NACK"}]}})";
    ASSERT_TRUE(startSim(kept));
    addClock("2");
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    for (const int day : {0, 46}) {
        SCOPED_TRACE(day);
        pinned.advance(std::chrono::days(day));
        engine.subStartComms(WithClear);
        EXPECT_EQ(folder.readFile("data/Transactions.txt").count("\r\n"), 3);
    }
}

} // namespace
