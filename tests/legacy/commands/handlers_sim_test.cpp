// The poll, status and download handlers in the program's runs against the legacy clock simulator.

#include "handlers_sim_fixture.h"

#include <unistd.h>

#include <random>

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "device_common/pending_record.h"
#include "support/test_seed.h"

namespace {

using kl::test::HandlersSimTest;

TEST_F(HandlersSimTest, PollRepliesGiveTheirLinesAndPendingValues) {
    ASSERT_TRUE(startSim(R"({"replies": {"HYG": [
        {"payload": "ACK"}, {"payload": "NACK~DLC"}, {"payload": "TPF:ANSI378~UFD:25"},
        {"payload": "WJR:30:2"}, {"payload": "UPS:0"}]}})"));
    addClock("2");
    const struct {
        QString line;
        bool clockings;
        bool templateRequired;
        bool justRegistered;
        QString templateType;
    } polls[] = {
        {"Clock # 1.2 - Poll Request (TCD Idle)", false, false, false, ""},
        {"Clock # 1.2 - Poll Request (NOT SUPPORTED, User Record(s) Available)", true, false, false,
         ""},
        {"Clock # 1.2 - Poll Request (Template Request ID:25 ANSI378)", false, true, false,
         "ANSI378"},
        {"Clock # 1.2 - Poll Request (Template Available ID:30_2)", false, false, true, ""},
        {"Clock # 1.2 - Poll Request (UPS Alarm: No Mains, Battery Low)", false, false, false, ""},
    };
    for (const auto& poll : polls) {
        SCOPED_TRACE(poll.line.toStdString());
        lines.clear();
        engine.subStartComms(0);
        EXPECT_EQ(clockLines(), QStringList{poll.line});
        EXPECT_EQ(app.run.ClockingsPending, poll.clockings);
        EXPECT_EQ(app.run.TemplateRequiredPending, poll.templateRequired);
        EXPECT_EQ(app.run.JustRegisteredPending, poll.justRegistered);
        EXPECT_EQ(app.run.TemplateType, poll.templateType);
        EXPECT_TRUE(app.run.LastResultOk);
    }
    EXPECT_EQ(app.run.TemplateUserId, 30);
    EXPECT_EQ(app.run.TemplateIndex, 2);
}

TEST_F(HandlersSimTest, TimeAndStatusReplies) {
    ASSERT_TRUE(startSim(R"({"replies": {"STD": [{"payload": "10:15:00~01/02/2024"}],
                                         "STA": [{"payload": "Online~Idle~MAINS FAIL~Battery OK"}]}})"));
    addClock("2");
    engine.subStartComms(1);
    engine.subStartComms(13);
    EXPECT_EQ(clockLines(), (QStringList{"Clock # 1.2 - Time is 10:15:00   Date is 01/02/2024",
                                         "Clock # 1.2 - Online Idle MAINS FAIL Battery OK"}));
    EXPECT_TRUE(app.run.AlarmMainsFail);
    EXPECT_EQ(app.run.CommandSucceeded, 1);
}

// A scenario whose clock holds `count` clockings of card 1001, one minute apart, sent one per
// block, with `replies` as its script.
QByteArray clockingsScenario(int count, const QByteArray& replies = "{}") {
    QByteArray clockings;
    for (int i = 0; i < count; ++i)
        clockings += QStringLiteral("%1\"0001.0002,I,1001,20/09/2024,%2:%3:00,,,,,,\"")
                         .arg(i == 0 ? "" : ",")
                         .arg(8 + i / 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                         .toLatin1();
    return R"({"clockingsPerBlock": 1, "replies": )" + replies + R"(, "clockings": [)" + clockings +
           "]}";
}

// A clock that answers every request for its clockings with a block, never with its EOT.
const QByteArray EndlessDownload =
    R"({"replies": {"DLC": [{"payload": "0001.0002,I,1001,20/09/2024,08:00:00,,,,,,\r\n"}],
                    "NBR": [{"payload": "0001.0002,I,1001,20/09/2024,08:01:00,,,,,,\r\n"}]}})";

QStringList blockLines(int count) {
    QStringList blocks;
    for (int block = 1; block <= count; ++block)
        blocks << "Clock # 1.2 -   Received Block " + QString::number(block);
    return blocks;
}

TEST_F(HandlersSimTest, LongDownloadWithoutClearEndsWithTheAdvice) {
    ASSERT_TRUE(startSim(clockingsScenario(51)));
    addClock("2");
    engine.subStartComms(6);

    const QStringList expected = QStringList{"Clock # 1.2 -  Day light saving has been set. "} +
                                 blockLines(51) +
                                 QStringList{"Clock # 1.2 -   Received EOT  51 clockings saved",
                                             "Clock # 1.2 -   Received ACK  Download Complete"};
    EXPECT_EQ(clockLines(), expected);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Slow downloading?");
    EXPECT_FALSE(link.SlowDownloadFlag);
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
}

TEST_F(HandlersSimTest, FailedExportNeverTellsTheClockToClear) {
    ASSERT_TRUE(startSim(clockingsScenario(2)));
    addClock("2");
    app.settings.ClockImportExportDir[0] = folder.filePath("no such folder");
    app.settings.RepeatEnabled = true;
    engine.subStartComms(7);

    const QStringList end{"Clock # 1.2 -   Transmission Fail: Terminated Download"};
    EXPECT_EQ(clockLines(), blockLines(2) + end);
    EXPECT_EQ(received(), (QStringList{"0001.0002 DLC ", "0001.0002 NBR ", "0001.0002 NBR "}));
}

// The clock answers the first end transaction with another EOT: it is asked again, and the
// clockings it sent are written once.
TEST_F(HandlersSimTest, ClockingsAreExportedOnceEvenWhenTheEndIsRepeated) {
    ASSERT_TRUE(startSim(clockingsScenario(3, R"({"ETP": [{"payload": "EOT"}, {}]})")));
    addClock("2");
    app.settings.RepeatEnabled = true;
    engine.subStartComms(7);

    const QStringList ends{"Clock # 1.2 -   Received EOT: Clock Memory Cleared  3 clockings saved",
                           "Clock # 1.2 -   Received EOT",
                           "Clock # 1.2 -   Received ACK  Download Complete"};
    EXPECT_EQ(clockLines(), blockLines(3) + ends);
    EXPECT_EQ(received().filter(" ETP ").size(), 2);
    const QByteArray exported = folder.readFile("data/Transactions.txt");
    EXPECT_EQ(exported.count("\r\n"), 3) << exported.constData();
    for (const char* time : {"08:00:00", "08:01:00", "08:02:00"})
        EXPECT_EQ(exported.count(time), 1) << time;
    const QByteArray archived = folder.readFile("Archive/Primary/Transactions_20240920.txt");
    EXPECT_EQ(archived.count("\r\n"), 3) << archived.constData();
    EXPECT_EQ(app.run.CommandSucceeded, 1);
}

// STOP pressed as the clock's EOT comes: the clockings are saved whole all the same, and no end
// transaction goes out, so the clock keeps them. The rerun leaves them out as saved before and
// sends the end transaction: nothing is written twice.
TEST_F(HandlersSimTest, StopAsTheClockEndsSavesWithoutTheEndTransaction) {
    ASSERT_TRUE(startSim(clockingsScenario(3)));
    addClock("2");
    app.settings.RepeatEnabled = true;
    const QMetaObject::Connection stopAtTheEnd = QObject::connect(
        &app.messageLog, &kl::base::MessageLog::changed, [this](const QString& text) {
            if (text.contains("Received EOT"))
                app.flags.StopRequested = true;
        });
    engine.subStartComms(7);
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
    EXPECT_EQ(folder.readFile("data/Transactions.txt").count("\r\n"), 3);

    QObject::disconnect(stopAtTheEnd);
    app.flags.StopRequested = false;
    engine.subStartComms(7);
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
    EXPECT_TRUE(clockLines().contains("Clock # 1.2 -   Received ACK  Download Complete"));
    const QByteArray exported = folder.readFile("data/Transactions.txt");
    EXPECT_EQ(exported.count("\r\n"), 3) << exported.constData();
}

// An end transaction that the clock never takes: the run fails, the clock keeps the saved
// clockings and hands them over again, and the rerun leaves them out and clears them.
TEST_F(HandlersSimTest, ClockingsOfAnUnansweredEndTransactionAreNotWrittenAgain) {
    ASSERT_TRUE(startSim(clockingsScenario(3, R"({"ETP": [{"silent": true, "times": 3}, {}]})")));
    addClock("2");
    app.ClockTable[0].TimeoutSeconds = 1;
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    engine.subStartComms(7);
    engine.subStartComms(7);

    EXPECT_EQ(received().filter(" ETP ").size(), 4);
    const QByteArray exported = folder.readFile("data/Transactions.txt");
    EXPECT_EQ(exported.count("\r\n"), 3) << exported.constData();
    EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
              QStringList({"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!",
                           "result: 0001.0002,Door 2,IP:127.0.0.1,Success"}));
}

// Two equal lines in one download are two clockings, as the clock's own writer takes them:
// both are written, and when the clock keeps them for want of the end transaction, the rerun
// writes neither again.
TEST_F(HandlersSimTest, TwoEqualLinesOfOneDownloadAreBothWrittenOnce) {
    const QString twice = "0001.0002,I,1001,20/09/2024,08:00:00,,,,,,";
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 1,
        "replies": {"ETP": [{"silent": true, "times": 3}, {}]},
        "clockings": ["%1", "%1", "0001.0002,O,1001,20/09/2024,17:00:00,,,,,,"]})")
                             .arg(twice)
                             .toLatin1()));
    addClock("2");
    app.ClockTable[0].TimeoutSeconds = 1;
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    engine.subStartComms(7);
    engine.subStartComms(7);

    const QByteArray exported = folder.readFile("data/Transactions.txt");
    EXPECT_EQ(exported.count("\r\n"), 3) << exported.constData();
    EXPECT_EQ(exported.count(twice.toLatin1() + "\r\n"), 2) << exported.constData();
}

// Run 1 saves the clockings and the clock never takes the end transaction; run 2 finds the
// clock answering EOT at once (just restarted, or busy); run 3 is served the saved clockings
// again: they are left out and cleared, and every clocking is exported once.
TEST_F(HandlersSimTest, SavedClockingsServedAgainAfterAnEmptyDownloadAreExportedOnce) {
    ASSERT_TRUE(startSim(clockingsScenario(6, R"({"ETP": [{"payload": "NACK", "times": 3}, {}],)"
                                              R"( "DLC": [{}, {"holdsNothing": true}, {}]})")));
    addClock("2");
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    for (int run = 0; run < 3; ++run)
        engine.subStartComms(7);

    const QByteArray exported = folder.readFile("data/Transactions.txt");
    EXPECT_EQ(exported.count("\r\n"), 6) << exported.constData();
    for (int minute = 0; minute < 6; ++minute)
        EXPECT_EQ(exported.count(
                      QStringLiteral("08:%1:00").arg(minute, 2, 10, QLatin1Char('0')).toLatin1()),
                  1);
    EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
              QStringList({"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!",
                           "result: 0001.0002,Door 2,IP:127.0.0.1,Success",
                           "result: 0001.0002,Door 2,IP:127.0.0.1,Success"}));
}

// A pending record that cannot be read stops the download before anything is saved or
// cleared, and its reason, not a silent clock, is what the run log says.
TEST_F(HandlersSimTest, AnUnreadablePendingRecordIsTheDownloadsReason) {
    ASSERT_TRUE(startSim(clockingsScenario(2)));
    addClock("2");
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    const QString pending = kl::device_common::PendingRecord(app.ClockTable[0]).path();
    folder.writeFile(QFileInfo(pending).fileName(), "");
    ASSERT_EQ(::chown(QFile::encodeName(pending).constData(), 65534, 65534), 0);
    engine.subStartComms(7);

    const QStringList reasons = services.calls.filter("not carried out: ");
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0].contains(pending)) << reasons[0].toStdString();
    EXPECT_TRUE(folder.readFile("data/Transactions.txt").isEmpty());
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
}

// STOP at seeded-random instants of a clearing download whose replies take a while, each
// followed by a rerun: every clocking is in the export once.
TEST_F(HandlersSimTest, StopAtAnyInstantThenARerunExportsEveryClockingOnce) {
    const unsigned seed = kl::test::testSeed();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    addClock("2");
    app.settings.RepeatEnabled = true;
    for (int round = 0; round < 12; ++round) {
        QStringList clockings;
        for (int i = 0; i < 20; ++i)
            clockings << QString("0001.0002,I,%1,20/09/2024,08:%2:00,,,,,,")
                             .arg(100 * (round + 1) + i)
                             .arg(i, 2, 10, QLatin1Char('0'));
        kl::test::LegacyClockSim clock;
        ASSERT_TRUE(clock.start(QString(R"({"clockingsPerBlock": 4, "clockings": ["%1"],
            "replies": {"DLC": [{"delayMs": 10}], "NBR": [{"delayMs": 10}],
                        "ETP": [{"delayMs": 30}]}})")
                                    .arg(clockings.join("\",\""))
                                    .toLatin1()))
            << clock.errorText().toStdString();
        app.ClockTable[0].RemotePort = QString::number(clock.port());
        const int stopAfterMs = std::uniform_int_distribution<int>(0, 150)(random);
        SCOPED_TRACE(testing::Message()
                     << "round " << round << ", STOP after " << stopAfterMs << " ms");
        QTimer stop;
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [this] { app.flags.StopRequested = true; });
        stop.start(stopAfterMs);
        engine.subStartComms(7);
        stop.stop();
        app.flags.StopRequested = false;
        engine.subStartComms(7);

        const QByteArray exported = folder.readFile("data/Transactions.txt");
        for (const QString& line : clockings)
            EXPECT_EQ(exported.count(line.toLatin1() + "\r\n"), 1) << line.toStdString();
    }
}

// A clock that answers the end transaction with a block: the end transaction is refused
// three times, the clockings stay exported once, and the clock's result is a failure.
TEST_F(HandlersSimTest, AClockAnsweringTheEndTransactionWithABlockEndsTheRunAsAFailure) {
    ASSERT_TRUE(startSim(clockingsScenario(
        3, R"({"ETP": [{"payload": "0001.0002,I,1001,20/09/2024,09:00:00,,,,,,\r\n"}]})")));
    addClock("2");
    app.flags.UnattendedMode = true;
    engine.subStartComms(7);

    EXPECT_EQ(received().filter(" ETP ").size(), 3);
    EXPECT_EQ(received().last(), "0001.0002 ETP ");
    EXPECT_EQ(clockLines().last(), "Clock # 1.2 -  > End Transaction Not Acknowledged");
    const QByteArray exported = folder.readFile("data/Transactions.txt");
    EXPECT_EQ(exported.count("\r\n"), 3) << exported.constData();
    EXPECT_FALSE(exported.contains("09:00:00"));
    EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
              QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!"});
}

// A clock that never ends its download, repeating its second clocking: the run stops at the
// time bound (an hour per second of the clock's five-second time-out; here each reply seems to
// take an hour, the daylight-saving request's included), asks no end transaction, exports the
// two clockings it sent (its repeat ended their batch) and fails.
TEST_F(HandlersSimTest, AClockThatNeverEndsItsDownloadIsStoppedAtItsBound) {
    ASSERT_TRUE(startSim(EndlessDownload));
    addClock("2");
    app.flags.UnattendedMode = true;
    anHourPerReply();
    engine.subStartComms(7);

    EXPECT_EQ(clockLines().last(), "Clock # 1.2 -   the device kept serving clockings: stopped at "
                                   "the time limit after 2: Terminated Download");
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
    EXPECT_EQ(folder.readFile("data/Transactions.txt"),
              "0001.0002,I,1001,20/09/2024,08:00:00,,,,,,\r\n"
              "0001.0002,I,1001,20/09/2024,08:01:00,,,,,,\r\n");
    EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
              QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!"});
}

// A download ends at its session's deadline, however long after the session began the clock is
// first asked: here its first block comes at the deadline itself, and the download ends at the
// next one, uncleared, whatever the clock's time-out would give a download starting then.
TEST_F(HandlersSimTest, ADownloadEndsAtItsSessionsDeadline) {
    ASSERT_TRUE(startSim(EndlessDownload));
    addClock("2");
    // No daylight-saving request ahead of the download.
    app.settings.RepeatEnabled = true;
    kl::test::TestRunSession session(app, 0, kl::model::Command::DownloadWithClear);
    moveClockTo(session->deadline);
    anHourPerReply();
    const kl::model::CommandOutcome outcome = sendToLegacyBranch(*session);

    const QString why = "Clock Kept Sending Without Ending The Transfer (past its time limit)";
    EXPECT_EQ(clockLines().filter("Received Block"),
              (QStringList{"Clock # 1.2 -   Received Block 1",
                           "Clock # 1.2 -   Received Block 2  " + why + ": Terminated Download"}));
    EXPECT_FALSE(outcome.carriedOut);
    EXPECT_EQ(outcome.reason, why);
    EXPECT_EQ(received(), (QStringList{"0001.0002 DLC ", "0001.0002 NBR "}));
    EXPECT_FALSE(QFile::exists(folder.filePath("data/Transactions.txt")));
}

// A clock whose time-out reads 0 gets the deadline of a one-second time-out, not one at the
// session's start: its download, a second a reply, completes.
TEST_F(HandlersSimTest, AClockWithATimeOutOfNoSecondsStillCompletesItsDownload) {
    ASSERT_TRUE(startSim(clockingsScenario(3)));
    addClock("2");
    app.ClockTable[0].TimeoutSeconds = 0;
    app.flags.UnattendedMode = true;
    QObject::connect(&details, &kl::legacy::commands::DetailsDispatch::replyReceived,
                     [this] { pinned.advance(std::chrono::seconds(1)); });
    engine.subStartComms(7);

    EXPECT_EQ(folder.readFile("data/Transactions.txt").count("\r\n"), 3);
    EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
              QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,Success"});
}

TEST_F(HandlersSimTest, UnattendedRefusalsAndFailedExportsAreFailures) {
    ASSERT_TRUE(startSim(clockingsScenario(1, R"({"RSC": [{"payload": "NACK"}, {}]})")));
    addClock("2");
    app.flags.UnattendedMode = true;
    app.settings.ClockImportExportDir[0] = folder.filePath("no such folder");
    engine.subStartComms(5);
    engine.subStartComms(7);
    engine.subStartComms(5);
    EXPECT_EQ(services.calls.filter(QRegularExpression("^result: .*(Success|FAILED!)$")),
              (QStringList{"result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!",
                           "result: 0001.0002,Door 2,IP:127.0.0.1,FAILED!",
                           "result: 0001.0002,Door 2,IP:127.0.0.1,Success"}));
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
}

} // namespace
