// The list download of clockings from the cloud service (version 1 and the older version 2): saved,
// then acknowledged.
#include "cloud_clocking_fixture.h"
#include "device_common/download_verdict.h"
#include "device_common/records_alike.h"

namespace {

using namespace kl::test;
namespace Command = kl::model::Command;

TEST_F(CloudClockingTransfer, Version1ClockingsAreSavedThenAcknowledged) {
    ASSERT_TRUE(
        startSim(R"({"v1TimeStamps": [{"Id": 17, "CardNumber": "55", "Direction": "I",)"
                 R"( "Date": "2025-01-14", "Time": "08:00:00"},)"
                 R"( {"Id": 18, "CardNumber": "56", "Direction": "O", "Date": "2025-01-14",)"
                 R"( "Time": "17:00:00"}]})"));
    link.ConnectionType = u"Tempovant Cloud APIv1(Pull)"_s;
    EXPECT_TRUE(run(Command::DownloadWithClear));
    EXPECT_EQ(result, u"Downloaded (2) Time Stamps"_s);
    EXPECT_EQ(exportedLines().join(u'|').toStdString(),
              "0001.0001,I,55,14/01/2025,08:00:00,,,,,,|0001.0001,O,56,14/01/2025,17:00:00,,,,,,");
    EXPECT_EQ(requestLines(u"POST"_s, u"/UpdateTimeStamps"_s),
              QStringList{uR"([{"Id":17,"IsProcessed":1},{"Id":18,"IsProcessed":1}])"_s});
    EXPECT_EQ(unprocessedOnSim(), 0);

    result.clear();
    EXPECT_TRUE(run(Command::DownloadWithClear));
    EXPECT_EQ(result, u"No clockings pending"_s);
}

// Version 2 with an APIMode other than 0 and 1 takes the older list and acknowledges by
// TimeStampID, without the progress lines of version 1.
TEST_F(CloudClockingTransfer, TheOlderVersion2DownloadAcknowledgesByTimeStampId) {
    ASSERT_TRUE(startSim(R"({"timeStamps": [{"TimeStampID": "A", "CardNumber": "5",)"
                         R"( "Direction": "I", "Date": "2025-01-14", "Time": "08:00:00"}]})"));
    link.APIMode = u"2"_s;
    EXPECT_TRUE(run(Command::DownloadWithClear));
    EXPECT_EQ(result, u"Downloaded (1) Time Stamps"_s);
    EXPECT_EQ(exportedLines().join(u'|').toStdString(), "0001.0001,I,5,14/01/2025,08:00:00,,,,,,");
    EXPECT_EQ(requestLines(u"POST"_s, u"/APIv2/rest/Timesheets/UpdateTimeStamps"_s),
              QStringList{uR"([{"TimeStampID":"A","IsProcessed":1}])"_s});
    EXPECT_EQ(unprocessedOnSim(), 0);
}

// A clocking the acknowledgement cannot name as the service does (an "Id" that is a text, a
// fraction, or none; in the older version 2 no "TimeStampID") is kept aside with its reason and
// left at the service, and said as left there; the others, an "Id" past 32 bits among them and,
// in the older version 2, an odd "Id" beside a "TimeStampID", are saved and acknowledged by
// their own names. The next run, served the odd ones again, neither fails nor doubles anything,
// and acknowledges nothing.
TEST_F(CloudClockingTransfer, AClockingNoAcknowledgementCanNameIsKeptAsideAndStaysAtTheService) {
    const QString at = uR"("Direction": "I", "Date": "2025-01-14", "Time": "08:00:00")"_s;
    struct Case {
        const char* name;
        QString clockings;
        QString apiMode;
        QString connection;
        QString acknowledgement;
        QStringList exportedCards;
        QStringList reasons;
    };
    const QList<Case> cases{
        {"version 1",
         uR"({"Id": 1, "CardNumber": "1", %1}, {"Id": "A7", "CardNumber": "2", %1},)"
         uR"( {"Id": 7.5, "CardNumber": "3", %1}, {"Id": 3000000000, "CardNumber": "4", %1},)"
         uR"( {"CardNumber": "5", %1}, {"Id": 2, "CardNumber": "6", %1})"_s.arg(at),
         u"0"_s,
         u"Tempovant Cloud APIv1(Pull)"_s,
         uR"([{"Id":1,"IsProcessed":1},{"Id":3000000000,"IsProcessed":1},)"
         uR"({"Id":2,"IsProcessed":1}])"_s,
         {u"1"_s, u"4"_s, u"6"_s},
         {u"the clocking's Id A7 is no whole number the acknowledgement can name"_s,
          u"the clocking's Id 7.5 is no whole number the acknowledgement can name"_s,
          u"the clocking has no Id the acknowledgement can name"_s}},
        {"older version 2",
         uR"({"TimeStampID": "T1", "Id": "A7", "CardNumber": "1", %1},)"
         uR"( {"Id": 8, "CardNumber": "2", %1})"_s.arg(at),
         u"2"_s,
         u"Tempovant Cloud APIv2"_s,
         uR"([{"TimeStampID":"T1","IsProcessed":1}])"_s,
         {u"1"_s},
         {u"the clocking has no TimeStampID the acknowledgement can name"_s}},
    };
    const QString updates = u"/Timesheets/UpdateTimeStamps"_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        QFile::remove(dataFolder() + u"/Rejected_Transactions.txt"_s);
        kl::test::CloudSim caseSim;
        const QString list = c.apiMode == u"0"_s ? u"v1TimeStamps"_s : u"timeStamps"_s;
        EXPECT_TRUE(runAgainst(caseSim, uR"({"%1": [%2]})"_s.arg(list, c.clockings), c.connection,
                               c.apiMode, Command::DownloadWithClear))
            << result.toStdString();
        const auto leftAtService = [&] {
            return ran.download && ran.download->counts ? ran.download->counts->leftOnDevice : -1;
        };
        EXPECT_EQ(leftAtService(), c.reasons.size());
        QStringList cards;
        for (const QString& line : exportedLines())
            cards << line.section(u',', 2, 2);
        EXPECT_EQ(cards, c.exportedCards);
        const QString rejected = QString::fromUtf8(dataFile(u"Rejected_Transactions.txt"_s));
        EXPECT_EQ(rejected.count(u"\r\n"_s), c.reasons.size()) << rejected.toStdString();
        for (const QString& reason : c.reasons)
            EXPECT_EQ(rejected.count(reason), 1) << rejected.toStdString();
        QStringList acknowledgements;
        for (const kl::test::CloudSimRequest& request : caseSim.requestsTo(u"POST"_s, updates))
            acknowledgements << request.body;
        EXPECT_EQ(acknowledgements, QStringList{c.acknowledgement});
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), c.reasons.size());

        EXPECT_TRUE(run(Command::DownloadWithClear)) << result.toStdString();
        const QString count =
            c.reasons.size() == 1 ? u"1 clocking"_s : u"%1 clockings"_s.arg(c.reasons.size());
        EXPECT_EQ(result,
                  u"%1 the cloud lists with no %2 an acknowledgement can give, left at "
                  u"the cloud: remove them there (Rejected_Transactions.txt holds them)"_s.arg(
                      count, c.apiMode == u"0"_s ? u"Id"_s : u"TimeStampID"_s));
        EXPECT_EQ(leftAtService(), c.reasons.size());
        EXPECT_EQ(exportedLines().size(), c.exportedCards.size());
        EXPECT_EQ(QString::fromUtf8(dataFile(u"Rejected_Transactions.txt"_s)), rejected);
        EXPECT_EQ(caseSim.requestsTo(u"POST"_s, updates).size(), 1);
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), c.reasons.size());
    }
}

// A list that names one clocking three times still brings ten clockings, each exported and
// acknowledged once: by time stamp in the paged download and in the older version-2 one, by
// Id in version 1. The two repeats, which may yet be clockings of their own, go to the reject
// file rather than nowhere.
TEST_F(CloudClockingTransfer, AClockingListedThreeTimesIsSavedOnceAndItsRepeatsKeptAside) {
    const QStringList flat = versionTwoClockings(10);
    const QStringList v1 = versionOneClockings(10);
    struct Case {
        const char* name;
        QString scenario;
        QString connection;
        QString apiMode;
        kl::model::CommandCode command;
    };
    const QList<Case> cases{
        {"paged download", uR"({"generateTimeStamps": 10, "repeatInPage": {"TS3": 3}})"_s,
         u"Tempovant Cloud APIv2"_s, u"0"_s, Command::DownloadClockingsFromCloud},
        {"older version 2",
         uR"({"timeStamps": [%1], "repeatInPage": {"T3": 3}})"_s.arg(flat.join(u',')),
         u"Tempovant Cloud APIv2"_s, u"2"_s, Command::DownloadWithClear},
        {"version 1", uR"({"v1TimeStamps": [%1], "repeatInPage": {"3": 3}})"_s.arg(v1.join(u',')),
         u"Tempovant Cloud APIv1(Pull)"_s, u"0"_s, Command::DownloadWithClear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        QFile::remove(dataFolder() + u"/Rejected_Transactions.txt"_s);
        kl::test::CloudSim caseSim;
        EXPECT_TRUE(runAgainst(caseSim, c.scenario, c.connection, c.apiMode, c.command))
            << result.toStdString();
        EXPECT_EQ(exportedLines().size(), 10);
        const QString rejected = QString::fromLatin1(dataFile(u"Rejected_Transactions.txt"_s));
        EXPECT_EQ(rejected.count(u"alike in every field"_s), 2) << rejected.toStdString();
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
        EXPECT_EQ(caseSim.state()["processedCount"].toInt(), 10);
    }
}

// Five timestamps, each listed twice in its page, are five clockings in the counts: saved once,
// their repeats kept aside, and once the acknowledgement failed, left out as saved or kept aside
// before once each by the next run.
TEST_F(CloudClockingTransfer, FiveTimeStampsListedTwiceAreSavedOnceAndTheirRepeatsKeptAside) {
    kl::test::CloudSim caseSim;
    EXPECT_FALSE(
        runAgainst(caseSim,
                   uR"({"generateTimeStamps": 5,)"
                   uR"( "repeatInPage": {"TS1": 2, "TS2": 2, "TS3": 2, "TS4": 2, "TS5": 2},)"
                   uR"( "faults": [{"path": "/APIv2/rest/Timesheets/TimeStamps", "method": "POST",)"
                   uR"( "status": 500, "body": "[]", "times": 1}]})"_s,
                   u"Tempovant Cloud APIv2"_s, u"0"_s, Command::DownloadClockingsFromCloud));
    ASSERT_TRUE(ran.download && ran.download->counts);
    EXPECT_EQ(
        kl::device_common::clockingCountLines(*ran.download->counts).join(u" | "_s).toStdString(),
        "5 clockings kept out of the payroll file in Rejected_Transactions.txt | 5 clockings "
        "saved");

    result.clear();
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    ASSERT_TRUE(ran.download && ran.download->counts);
    EXPECT_EQ(
        kl::device_common::clockingCountLines(*ran.download->counts).join(u" | "_s).toStdString(),
        "5 clockings left out as saved before | 5 clockings left out as kept aside before in "
        "Rejected_Transactions.txt | 0 clockings saved");
    expectEachLineExportedOnce(5);
    EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
}

// A service listing each of its 250 timestamps twice in its page, 50 timestamps a page, served
// 250 clockings: the run saves each once, keeps its repeat aside and says both counts truly,
// acknowledges them all, and says nothing of a service that kept serving clockings; the next run
// finds nothing.
TEST_F(CloudClockingTransfer, TimeStampsEachListedTwiceInTheirPageAreCountedOnce) {
    QStringList repeats;
    for (int n = 1; n <= 250; ++n)
        repeats << uR"("TS%1": 2)"_s.arg(n);
    kl::test::CloudSim caseSim;
    runAgainst(caseSim,
               uR"({"generateTimeStamps": 250, "pageSize": 50, "repeatInPage": {%1}})"_s.arg(
                   repeats.join(u',')),
               u"Tempovant Cloud APIv2"_s, u"0"_s, Command::DownloadClockingsFromCloud);

    EXPECT_FALSE(result.contains(u"kept serving"_s)) << result.toStdString();
    ASSERT_TRUE(ran.download && ran.download->counts);
    EXPECT_TRUE(ran.download->carriedOut) << ran.download->reason.toStdString();
    EXPECT_EQ(
        kl::device_common::clockingCountLines(*ran.download->counts).join(u" | "_s).toStdString(),
        "250 clockings kept out of the payroll file in Rejected_Transactions.txt | 250 clockings "
        "saved");
    expectEachLineExportedOnce(250);
    EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);

    result.clear();
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    expectEachLineExportedOnce(250);
}

// A service holding a copy of its 50th timestamp right behind it, under its TimeStampID, which
// it counts (111 clockings), 50 a page: acknowledging the first page leaves the copy first on
// the next. The copy is served: kept in the reject file with its reason beside the 110 saved,
// said as kept aside, never as a service that served fewer than it holds or did not let go of
// what it acknowledged; the service is emptied, and the next run finds nothing.
TEST_F(CloudClockingTransfer, ACopyListedFirstOnTheNextPageIsServedAndKeptAside) {
    kl::test::CloudSim caseSim;
    runAgainst(caseSim,
               uR"({"generateTimeStamps": 110, "pageSize": 50, "copyBehind": {"TS50": 1}})"_s,
               u"Tempovant Cloud APIv2"_s, u"0"_s, Command::DownloadClockingsFromCloud);

    ASSERT_TRUE(ran.download && ran.download->counts);
    EXPECT_TRUE(ran.download->carriedOut) << ran.download->reason.toStdString();
    EXPECT_EQ(
        kl::device_common::clockingCountLines(*ran.download->counts).join(u" | "_s).toStdString(),
        "1 clocking kept out of the payroll file in Rejected_Transactions.txt | 110 clockings "
        "saved");
    expectEachLineExportedOnce(110);
    EXPECT_EQ(QString::fromUtf8(dataFile(u"Rejected_Transactions.txt"_s))
                  .count(kl::device_common::ListedAgainOnTheNextPage),
              1);
    EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);

    result.clear();
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    expectEachLineExportedOnce(110);
}

// A list of ten names that gives one of them twice, the second time of another card, holds ten
// clockings as the service counts them (it acknowledges by name alone): payroll gets ten lines,
// the second content goes to the reject file with its reason, the run says so, the
// acknowledgement names each name once, and the next run adds nothing.
TEST_F(CloudClockingTransfer, ASecondContentUnderANameOfTheSameListIsKeptAside) {
    const QStringList flat = versionTwoClockings(10);
    const QStringList v1 = versionOneClockings(10);
    struct Case {
        const char* name;
        QString scenario;
        QString connection;
        QString apiMode;
        kl::model::CommandCode command;
        QString acknowledgementPath;
    };
    const QList<Case> cases{
        {"paged download",
         uR"({"generateTimeStamps": 10, "pageSize": 4,)"
         uR"( "twinInPage": {"TS3": {"Employee": {"EmployeeCardNumber": "77"}}}})"_s,
         u"Tempovant Cloud APIv2"_s, u"0"_s, Command::DownloadClockingsFromCloud,
         u"/Timesheets/TimeStamps"_s},
        {"older version 2",
         uR"({"timeStamps": [%1], "twinInPage": {"T3": {"CardNumber": "77"}}})"_s.arg(
             flat.join(u',')),
         u"Tempovant Cloud APIv2"_s, u"2"_s, Command::DownloadWithClear,
         u"/Timesheets/UpdateTimeStamps"_s},
        {"version 1",
         uR"({"v1TimeStamps": [%1], "twinInPage": {"3": {"CardNumber": "77"}}})"_s.arg(
             v1.join(u',')),
         u"Tempovant Cloud APIv1(Pull)"_s, u"0"_s, Command::DownloadWithClear,
         u"/Timesheets/UpdateTimeStamps"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        QFile::remove(dataFolder() + u"/Rejected_Transactions.txt"_s);
        kl::test::CloudSim caseSim;
        EXPECT_TRUE(runAgainst(caseSim, c.scenario, c.connection, c.apiMode, c.command))
            << result.toStdString();
        EXPECT_TRUE(result.contains(u"1 clocking(s) listed under a name the cloud gave another "
                                    u"clocking of the same list, kept in "
                                    u"Rejected_Transactions.txt"_s))
            << result.toStdString();
        expectEachLineExportedOnce(10);
        EXPECT_FALSE(exportedLines().join(u'\n').contains(u",77,"_s));
        const QString rejected = QString::fromLatin1(dataFile(u"Rejected_Transactions.txt"_s));
        EXPECT_EQ(rejected.count(u"with other content"_s), 1) << rejected.toStdString();
        EXPECT_EQ(rejected.count(u",77,"_s), 1) << rejected.toStdString();
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
        qsizetype named = 0;
        for (const kl::test::CloudSimRequest& request : caseSim.requests()) {
            if (request.method == u"POST"_s && request.path.endsWith(c.acknowledgementPath))
                named += QJsonDocument::fromJson(request.body.toUtf8()).array().size();
        }
        EXPECT_EQ(named, 10);
        result.clear();
        EXPECT_TRUE(run(c.command)) << result.toStdString();
        expectEachLineExportedOnce(10);
    }
}

// Run 1 saves 20 clockings and their acknowledgement is lost; a supervisor then corrects two
// of them at the service. Run 2 lists all 20 again: the service acknowledges by name alone, so
// the two are the clockings saved already, not new ones. They are not exported again (nor
// copied again into TransactionsFromCloud.txt): their new content goes to the reject file
// with its reason, the run says so, and all 20 are acknowledged.
TEST_F(CloudClockingTransfer, AClockingEditedAtTheServiceAfterItsSaveIsNotExportedAgain) {
    const QStringList flat = versionTwoClockings(20);
    const QStringList v1 = versionOneClockings(20);
    const QString edit = uR"({"Time": "23:59:00"})"_s;
    struct Case {
        const char* name;
        QString scenario;
        QString acknowledgement;
        QString connection;
        QString apiMode;
        kl::model::CommandCode command;
    };
    const QList<Case> cases{
        {"paged download",
         uR"("generateTimeStamps": 20, "editAfterListing": {"TS3": %1, "TS7": %1})"_s.arg(edit),
         u"/APIv2/rest/Timesheets/TimeStamps"_s, u"Tempovant Cloud APIv2"_s, u"0"_s,
         Command::DownloadClockingsFromCloud},
        {"older version 2",
         uR"("timeStamps": [%1], "editAfterListing": {"T3": %2, "T7": %2})"_s.arg(flat.join(u','),
                                                                                  edit),
         u"/APIv2/rest/Timesheets/UpdateTimeStamps"_s, u"Tempovant Cloud APIv2"_s, u"2"_s,
         Command::DownloadWithClear},
        {"version 1",
         uR"("v1TimeStamps": [%1], "editAfterListing": {"3": %2, "7": %2})"_s.arg(v1.join(u','),
                                                                                  edit),
         u"/APIv1/rest/Timesheets/UpdateTimeStamps"_s, u"Tempovant Cloud APIv1(Pull)"_s, u"0"_s,
         Command::DownloadWithClear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        QFile::remove(dataFolder() + u"/Rejected_Transactions.txt"_s);
        kl::test::CloudSim caseSim;
        EXPECT_FALSE(
            runAgainst(caseSim,
                       uR"({%1, "faults": [{"path": "%2", "method": "POST", "times": 1,)"
                       uR"( "status": 500, "body": "[]"}]})"_s.arg(c.scenario, c.acknowledgement),
                       c.connection, c.apiMode, c.command));
        result.clear();
        EXPECT_TRUE(run(c.command)) << result.toStdString();
        EXPECT_TRUE(result.contains(u"2 clocking(s) changed at the service after they were "
                                    u"saved, kept in Rejected_Transactions.txt"_s))
            << result.toStdString();
        expectEachLineExportedOnce(20);
        EXPECT_FALSE(exportedLines().join(u'\n').contains(u"23:59:00"_s));
        const QString rejected = QString::fromLatin1(dataFile(u"Rejected_Transactions.txt"_s));
        EXPECT_EQ(rejected.count(u"changed at the service after it was saved"_s), 2)
            << rejected.toStdString();
        EXPECT_EQ(rejected.count(u"23:59:00"_s), 2) << rejected.toStdString();
        if (c.command == Command::DownloadClockingsFromCloud) {
            EXPECT_EQ(dataFile(u"TransactionsFromCloud.txt"_s).count("\r\n"), 21);
        }
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
    }
}

// A service that answers every acknowledgement and marks nothing processed lists its clockings
// on every run: seven weeks later each is still known as saved, so each is exported once.
TEST_F(CloudClockingTransfer,
       ClockingsServedAgainSevenWeeksAfterLostAcknowledgementsAreExportedOnce) {
    kl::test::PinnedClock pinned(QDateTime::currentDateTimeUtc());
    const QStringList flat = versionTwoClockings(5);
    const QStringList v1 = versionOneClockings(5);
    struct Case {
        const char* name;
        QString scenario;
        QString connection;
        QString apiMode;
        kl::model::CommandCode command;
    };
    const QList<Case> cases{
        {"paged download", uR"({"generateTimeStamps": 5, "ignoreAcks": true})"_s,
         u"Tempovant Cloud APIv2"_s, u"0"_s, Command::DownloadClockingsFromCloud},
        {"older version 2", uR"({"timeStamps": [%1], "ignoreAcks": true})"_s.arg(flat.join(u',')),
         u"Tempovant Cloud APIv2"_s, u"2"_s, Command::DownloadWithClear},
        {"version 1", uR"({"v1TimeStamps": [%1], "ignoreAcks": true})"_s.arg(v1.join(u',')),
         u"Tempovant Cloud APIv1(Pull)"_s, u"0"_s, Command::DownloadWithClear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        kl::test::CloudSim caseSim;
        runAgainst(caseSim, c.scenario, c.connection, c.apiMode, c.command);
        expectEachLineExportedOnce(5);
        pinned.advance(std::chrono::days(46));
        result.clear();
        run(c.command);
        expectEachLineExportedOnce(5);
    }
}

// A clocking saved and not acknowledged before its identity held all it holds is still known
// by the name the pending record gave it then: it is acknowledged, not exported a second time.
TEST_F(CloudClockingTransfer, AClockingAPendingRecordNamedByItsIdIsNotSavedAgain) {
    QStringList flat;
    for (int n = 1; n <= 2; ++n)
        flat << uR"({"TimeStampID": "TS%1", "CardNumber": "%1", "Direction": "I",)"
                uR"( "Date": "2025-01-14", "Time": "08:00:00"})"_s.arg(n);
    const struct {
        const char* name;
        QString scenario;
        QString apiMode;
        kl::model::CommandCode command;
    } cases[] = {
        {"paged download", uR"({"generateTimeStamps": 2})"_s, u"0"_s,
         Command::DownloadClockingsFromCloud},
        {"older version 2", uR"({"timeStamps": [%1]})"_s.arg(flat.join(u',')), u"2"_s,
         Command::DownloadWithClear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        folder.writeFile(u"PendingClockings_1-2.txt"_s, "TS1\n");
        kl::test::CloudSim caseSim;
        EXPECT_TRUE(
            runAgainst(caseSim, c.scenario, u"Tempovant Cloud APIv2"_s, c.apiMode, c.command))
            << result.toStdString();
        EXPECT_EQ(exportedLines().size(), 1);
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
    }
}

// An acknowledgement the service did not take leaves the clockings unprocessed there: the
// command fails and keeps them saved, and the next download acknowledges them without
// writing them again.
TEST_F(CloudClockingTransfer, AnAcknowledgementNotTakenFailsAndKeepsTheSave) {
    struct Case {
        const char* name;
        const char* fault;
    };
    const QList<Case> cases{
        {"server error", R"("status": 500, "body": "[]")"},
        {"not the echo", R"("status": 200, "body": "<html>Service busy</html>")"},
        {"part echoed", R"("status": 200, "body": "[{\"Id\": 17}]")"},
    };
    link.ConnectionType = u"Tempovant Cloud APIv1(Pull)"_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        kl::test::CloudSim caseSim;
        ASSERT_TRUE(caseSim.start(
            uR"({"v1TimeStamps": [{"Id": 17, "CardNumber": "55", "Direction": "I",)"
            uR"( "Date": "2025-01-14", "Time": "08:00:00"}, {"Id": 18, "CardNumber": "56",)"
            uR"( "Direction": "O", "Date": "2025-01-14", "Time": "17:00:00"}], "faults": [)"
            uR"({"path": "/APIv1/rest/Timesheets/UpdateTimeStamps", "times": 1, %1}]})"_s
                .arg(QString::fromLatin1(c.fault))
                .toUtf8()));
        link.APIEndPointURL = caseSim.baseUrl();
        result.clear();
        EXPECT_FALSE(run(Command::DownloadWithClear));
        EXPECT_TRUE(result.startsWith(u"Error: "_s)) << result.toStdString();
        expectEachLineExportedOnce(2);
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 2);

        result.clear();
        EXPECT_TRUE(run(Command::DownloadWithClear));
        EXPECT_EQ(result, u"Downloaded (2) Time Stamps"_s);
        expectEachLineExportedOnce(2);
    }
}

} // namespace
