// The page download of clockings from the cloud service: each page saved, then acknowledged.
#include "cloud_clocking_fixture.h"

namespace {

using namespace kl::test;
namespace Command = kl::model::Command;

TEST_F(CloudClockingTransfer, OnePageIsSavedThenAcknowledged) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 37})"));
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(result, u"Block 1 with 37 timestamps, Download completed"_s);
    const QByteArray fromCloud = dataFile(u"TransactionsFromCloud.txt"_s);
    EXPECT_TRUE(fromCloud.startsWith(
        "TimeStampID,EmployeeID,Direction,Date,Time,JobCostingID1,JobCostingID2,JobCostingID3,"
        "JobCostingID4,JobCostingID5,GPSLocation,IsProcessed,LastModifiedUTC,Notes\r\n"
        "TS1,1001,I,05/03/2024,00:01:00,,,,,,,False,2024-03-05T08:30:00Z,\r\n"));
    EXPECT_EQ(exportedLines().size(), 37);
    EXPECT_EQ(unprocessedOnSim(), 0);
    // In Desktop Mode no upload ever runs, so nothing is queued for one.
    EXPECT_FALSE(QFile::exists(folder.filePath(u"API_Transactions.txt"_s)));

    result.clear();
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(result, u"No clockings to download"_s);
}

// Every clocking written is acknowledged, a hundred at a time, so none is listed and written
// again; pages follow one another until the service lists none.
TEST_F(CloudClockingTransfer, EveryWrittenClockingIsAcknowledgedOnce) {
    for (const int pageSize : {250, 90}) {
        SCOPED_TRACE(pageSize);
        startAfresh();
        kl::test::CloudSim pageSim;
        ASSERT_TRUE(pageSim.start(
            u"{\"generateTimeStamps\": 250, \"pageSize\": %1}"_s.arg(pageSize).toUtf8()));
        link.APIEndPointURL = pageSim.baseUrl();
        EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
        QStringList lines = exportedLines();
        EXPECT_EQ(lines.size(), 250);
        lines.removeDuplicates();
        EXPECT_EQ(lines.size(), 250);
        EXPECT_EQ(pageSim.state()["unprocessedCount"].toInt(), 0);
        EXPECT_EQ(pageSim.state()["processedCount"].toInt(), 250);
    }
    EXPECT_EQ(result, u"Block 1 with 90 timestamps, Block 2 with 90 timestamps, Block 3 with "
                      u"70 timestamps, Download completed"_s);
}

// A service that lists acknowledged clockings again would have them exported again: the run
// ends before writing them a second time.
TEST_F(CloudClockingTransfer, AServiceThatIgnoresAcknowledgementsEndsTheDownload) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 3, "ignoreAcks": true})"));
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_TRUE(result.startsWith(u"Block 1 with 3 timestamps, Error: "_s)) << result.toStdString();
    EXPECT_EQ(exportedLines().size(), 3);
    EXPECT_EQ(requestLines(u"GET"_s, u"/TimeStamps"_s).size(), 2);
}

// Another program holding TransactionsFromCloud.txt sends the clockings to the next free
// numbered name, or with the lockout on stops the download before anything is exported.
TEST_F(CloudClockingTransfer, ATransactionsFromCloudFileInUseIsSteppedOverOrLocksOut) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 2})"));
    const kl::test::HeldFile held(dataFolder() + u"/TransactionsFromCloud.txt"_s);
    family.settings.LockoutEnabled = true;
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_TRUE(exportedLines().isEmpty());
    EXPECT_EQ(unprocessedOnSim(), 2);

    family.settings.LockoutEnabled = false;
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud));
    EXPECT_TRUE(dataFile(u"TransactionsFromCloud1.txt"_s).startsWith("TimeStampID,"));
    EXPECT_EQ(dataFile(u"TransactionsFromCloud1.txt"_s).count("\r\n"), 3);
    EXPECT_EQ(exportedLines().size(), 2);
}

// The service refused the acknowledgement: the clockings stay saved, and the rerun, finding
// them listed again, acknowledges them without writing them a second time.
TEST_F(CloudClockingTransfer, ARefusedAcknowledgementKeepsTheSaveForTheRerun) {
    ASSERT_TRUE(startSim(
        R"({"generateTimeStamps": 5, "faults": [{"path": "/APIv2/rest/Timesheets/TimeStamps",)"
        R"( "method": "POST", "times": 1, "status": 500}]})"));
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(link.GetClockersStatus, u"API comms failed at 14:05:09 15/01/2025-Unknown-"_s);
    EXPECT_EQ(unprocessedOnSim(), 5);
    expectEachLineExportedOnce(5);

    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    EXPECT_EQ(result, u"Block 1 with 5 timestamps, Download completed"_s);
    expectEachLineExportedOnce(5);
    EXPECT_EQ(dataFile(u"TransactionsFromCloud.txt"_s).count("\r\n"), 6);
    EXPECT_EQ(unprocessedOnSim(), 0);
}

// Run 1 saves the clockings and their acknowledgement is refused; run 2 is given an empty list
// once while the service still holds them (and counts them in its status); run 3 is served
// them again: they are skipped and acknowledged, and every clocking is exported once. Where the
// status counted what the list left out, run 2 says so and does not succeed.
TEST_F(CloudClockingTransfer, SavedClockingsServedAgainAfterAnEmptyListAreExportedOnce) {
    const QStringList flat = versionTwoClockings(5);
    const QStringList v1 = versionOneClockings(5);
    struct Case {
        const char* name;
        QString clockings;
        QString list;
        QString acknowledgement;
        QString connection;
        QString apiMode;
        kl::model::CommandCode command;
        bool countsWhatItLeavesOut;
    };
    const QList<Case> cases{
        {"paged download", uR"("generateTimeStamps": 5)"_s, u"/APIv2/rest/Timesheets/TimeStamps"_s,
         u"/APIv2/rest/Timesheets/TimeStamps"_s, u"Tempovant Cloud APIv2"_s, u"0"_s,
         Command::DownloadClockingsFromCloud, true},
        {"older version 2", uR"("timeStamps": [%1])"_s.arg(flat.join(u',')),
         u"/APIv2/rest/Timesheets/TimeStamps"_s, u"/APIv2/rest/Timesheets/UpdateTimeStamps"_s,
         u"Tempovant Cloud APIv2"_s, u"2"_s, Command::DownloadWithClear, false},
        {"version 1", uR"("v1TimeStamps": [%1])"_s.arg(v1.join(u',')),
         u"/APIv1/rest/Timesheets/GetTimeStamps"_s, u"/APIv1/rest/Timesheets/UpdateTimeStamps"_s,
         u"Tempovant Cloud APIv1(Pull)"_s, u"0"_s, Command::DownloadWithClear, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        kl::test::CloudSim caseSim;
        ASSERT_TRUE(caseSim.start(
            uR"({%1, "faults": [{"path": "%2", "method": "POST", "times": 1, "status": 500,)"
            uR"( "body": "[]"}, {"path": "%3", "method": "GET", "after": 1, "times": 1,)"
            uR"( "status": 200, "body": "[]"}]})"_s.arg(c.clockings, c.acknowledgement, c.list)
                .toUtf8()));
        link.APIEndPointURL = caseSim.baseUrl();
        link.ConnectionType = c.connection;
        link.APIMode = c.apiMode;
        for (const int runNumber : {1, 2, 3}) {
            result.clear();
            const bool succeeds = runNumber == 3 || (runNumber == 2 && !c.countsWhatItLeavesOut);
            EXPECT_EQ(run(c.command), succeeds) << result.toStdString();
            if (runNumber == 2 && c.countsWhatItLeavesOut) {
                EXPECT_TRUE(result.contains(u"the device said it holds 5 clockings and served 0"_s))
                    << result.toStdString();
            }
        }
        expectEachLineExportedOnce(5);
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
    }
}

// A service clocked on faster than it is read would serve for ever: the download stops one
// page past the count the service reported, keeping and acknowledging what it saved, once.
TEST_F(CloudClockingTransfer, AServiceThatKeepsServingEndsPastItsCountAndFails) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 10, "refill": 10, "pageSize": 10})"));
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(result, u"Block 1 with 10 timestamps, Block 2 with 10 timestamps, Error: the cloud "
                      u"kept serving clockings: 20 saved, it reported 10, download terminated!"_s);
    EXPECT_EQ(requestLines(u"GET"_s, u"/TimeStamps"_s).size(), 3);
    QStringList lines = exportedLines();
    EXPECT_EQ(lines.size(), 20);
    lines.removeDuplicates();
    EXPECT_EQ(lines.size(), 20);
    EXPECT_EQ(sim.state()["processedCount"].toInt(), 20);
    EXPECT_EQ(requestLines(u"POST"_s, u"/TimeStamps"_s).join(u"").count(u"TimeStampID"_s), 20);
}

TEST_F(CloudClockingTransfer, ADownloadNeedsTheCountOfTheAccountStatus) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 5, "faults": [{"path":)"
                         R"( "/APIv2/rest/Account/GetStatus", "status": 500}]})"));
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_TRUE(result.startsWith(u"Error: the cloud did not say how many"_s))
        << result.toStdString();
    EXPECT_TRUE(requestLines(u"GET"_s, u"/TimeStamps"_s).isEmpty());
    EXPECT_EQ(unprocessedOnSim(), 5);
}

TEST_F(CloudClockingTransfer, StopEndsTheDownloadBeforeTheNextRequest) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 5})"));
    family.flags.StopRequested = true;
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(result, u"Stopped"_s);
    EXPECT_TRUE(sim.requests().isEmpty());
}

// STOP while the service holds back an acknowledgement, applied or not yet: the wait ends at
// once, and the acknowledgement is not taken for done. The rerun leaves out what the service
// still lists as saved before and acknowledges it: each clocking written and acknowledged once.
TEST_F(CloudClockingTransfer, StopDuringAHeldAcknowledgementEndsTheDownloadAtOnce) {
    const QString timeStamps = u"/APIv2/rest/Timesheets/TimeStamps"_s;
    const QString version2 = u"Tempovant Cloud APIv2"_s;
    struct Case {
        const char* name;
        kl::model::CommandCode command;
        QString connection;
        QString clockings;
        int pageSize;
        // Where the acknowledgements go, the one held back, and the requests to that address
        // until it came: lists and acknowledgements of command 24 share it.
        QString path;
        int heldAcknowledgement;
        int requestsUntilHeld;
        // The service applies the acknowledgement before it holds back the answer.
        bool applied;
        int savedBeforeStop;
        int unprocessedAfterStop;
    };
    const QList<Case> cases = {
        {"command 24, third page of fifty, applied", Command::DownloadClockingsFromCloud, version2,
         uR"("generateTimeStamps": 250)"_s, 50, timeStamps, 3, 6, true, 150, 100},
        {"command 24, second batch of a page of 250", Command::DownloadClockingsFromCloud, version2,
         uR"("generateTimeStamps": 250)"_s, 250, timeStamps, 2, 3, false, 250, 150},
        {"command 7, the list's acknowledgement", Command::DownloadWithClear,
         u"Tempovant Cloud APIv1(Pull)"_s, uR"("generateV1TimeStamps": 250)"_s, 250,
         u"/APIv1/rest/Timesheets/UpdateTimeStamps"_s, 1, 1, false, 250, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        kl::test::CloudSim pageSim;
        ASSERT_TRUE(pageSim.start(
            uR"({%1, "pageSize": %2, "faults": [{"path": "%3", "method": "POST", "after": %4,)"
            uR"( "times": 1, "apply": %5, "delayMs": 600000}]})"_s.arg(c.clockings)
                .arg(c.pageSize)
                .arg(c.path)
                .arg(c.heldAcknowledgement - 1)
                .arg(c.applied ? u"true"_s : u"false"_s)
                .toUtf8()));
        link.APIEndPointURL = pageSim.baseUrl();
        link.ConnectionType = c.connection;
        EXPECT_FALSE(runStoppedAt(c.command, pageSim, c.path, c.requestsUntilHeld));
        EXPECT_GE(stopToEndMs, 0);
        EXPECT_LT(stopToEndMs, 5'000);
        EXPECT_TRUE(result.contains(u"Stopped"_s)) << result.toStdString();
        expectEachLineExportedOnce(c.savedBeforeStop);
        EXPECT_EQ(pageSim.state()["unprocessedCount"].toInt(), c.unprocessedAfterStop);

        result.clear();
        EXPECT_TRUE(run(c.command)) << result.toStdString();
        expectEachLineExportedOnce(250);
        EXPECT_EQ(pageSim.state()["unprocessedCount"].toInt(), 0);
    }
}

// The service applied the second acknowledgement of a page of 250 and its answer was lost:
// every clocking stays saved, the run fails, and the rerun acknowledges the rest without
// writing anything twice.
TEST_F(CloudClockingTransfer, AnAcknowledgementAppliedAndNotAnsweredKeepsTheSave) {
    struct Case {
        const char* name;
        // The client gives up after two seconds; an answer held back longer never comes.
        const char* answer;
    };
    for (const Case& c : {Case{"connection dropped", R"("close": true)"},
                          Case{"never answered", R"("delayMs": 6000, "close": true)"}}) {
        SCOPED_TRACE(c.name);
        startAfresh();
        kl::test::CloudSim caseSim;
        ASSERT_TRUE(caseSim.start(
            uR"({"generateTimeStamps": 250, "faults": [{"path": "/APIv2/rest/Timesheets/)"
            uR"(TimeStamps", "method": "POST", "after": 1, "times": 1, "apply": true, %1}]})"_s
                .arg(QString::fromLatin1(c.answer))
                .toUtf8()));
        link.APIEndPointURL = caseSim.baseUrl();
        EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
        EXPECT_TRUE(result.contains(u"did not confirm 150 of the 250 clockings acknowledged (its "
                                    u"answer never came: "_s))
            << result.toStdString();
        expectEachLineExportedOnce(250);
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 50);

        EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
        EXPECT_EQ(result, u"Block 1 with 50 timestamps, Download completed"_s);
        expectEachLineExportedOnce(250);
        EXPECT_EQ(dataFile(u"TransactionsFromCloud.txt"_s).count("\r\n"), 251);
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
    }
}

// Command 7's one acknowledgement of a whole list, applied by the service and answered too
// late or refused: every clocking stays saved, and the run's words say that the answer never
// came and which bound ended the wait, or what the service answered.
TEST_F(CloudClockingTransfer, AListsAcknowledgementNotConfirmedSaysWhy) {
    const QString scenario =
        uR"({"timeStamps": [%1], "faults": [{"path": "/APIv2/rest/Timesheets/UpdateTimeStamps",)"
        uR"( "method": "POST", "times": 1, "apply": %2}]})"_s;
    const struct {
        const char* name;
        QString fault;
        QString said;
    } cases[] = {
        {"answered too late", u"true, \"delayMs\": 6000, \"close\": true"_s,
         u"(its answer never came: "_s},
        {"refused", u"false, \"status\": 503"_s, u"(HTTP status 503"_s},
    };
    for (const auto& [name, fault, said] : cases) {
        SCOPED_TRACE(name);
        startAfresh();
        kl::test::CloudSim caseSim;
        EXPECT_FALSE(runAgainst(caseSim, scenario.arg(versionTwoClockings(10).join(u','), fault),
                                u"Tempovant Cloud APIv2"_s, u"2"_s, Command::DownloadWithClear));
        EXPECT_TRUE(
            result.contains(u"did not confirm 10 of the 10 clockings acknowledged "_s + said))
            << result.toStdString();
        expectEachLineExportedOnce(10);
    }
}

// Echoes that do not list what was sent, on both downloads: the clockings it names are done,
// the others stay saved and pending, the run fails, and after the rerun every clocking the
// service marked is in the export once. An echo of clockings never sent confirms nothing.
TEST_F(CloudClockingTransfer, AnEchoIsMatchedByClockingAndTheSaveStays) {
    const QStringList v1 = versionOneClockings(100);
    struct Download {
        const char* name;
        QString scenario;
        QString connection;
        QString path;
        kl::model::CommandCode command;
    };
    const QList<Download> downloads{
        {"paged download", uR"("generateTimeStamps": 100)"_s, u"Tempovant Cloud APIv2"_s,
         u"/APIv2/rest/Timesheets/TimeStamps"_s, Command::DownloadClockingsFromCloud},
        {"version 1", uR"("v1TimeStamps": [%1])"_s.arg(v1.join(u',')),
         u"Tempovant Cloud APIv1(Pull)"_s, u"/APIv1/rest/Timesheets/UpdateTimeStamps"_s,
         Command::DownloadWithClear},
    };
    struct Echo {
        const char* name;
        const char* fault;
        int unconfirmed;
    };
    const QList<Echo> echoes{
        {"99 of 100", R"("echoOnly": 99)", 1},
        {"50 of 100 marked and echoed", R"("markOnly": 50)", 50},
        {"one never sent", R"("echoOnly": 99, "echoForeign": 1)", 1},
        {"100 never sent", R"("markOnly": 0, "echoForeign": 100)", 100},
    };
    for (const Download& download : downloads) {
        for (const Echo& echo : echoes) {
            SCOPED_TRACE(std::string(download.name) + ", " + echo.name);
            startAfresh();
            kl::test::CloudSim caseSim;
            ASSERT_TRUE(caseSim.start(uR"({%1, "faults": [{"path": "%2", "method": "POST",)"
                                      uR"( "times": 1, %3}]})"_s.arg(download.scenario)
                                          .arg(download.path)
                                          .arg(QString::fromLatin1(echo.fault))
                                          .toUtf8()));
            link.APIEndPointURL = caseSim.baseUrl();
            link.ConnectionType = download.connection;
            EXPECT_FALSE(run(download.command));
            EXPECT_TRUE(result.contains(u"did not confirm %1 of the 100"_s.arg(echo.unconfirmed)))
                << result.toStdString();
            expectEachLineExportedOnce(100);

            EXPECT_TRUE(run(download.command)) << result.toStdString();
            expectEachLineExportedOnce(100);
            EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
        }
    }
}

// STOP while the service holds back its third list: the request is abandoned, the two pages
// saved before are exported and acknowledged once, and the rerun brings the rest, each clocking
// once. (The driver's tests hold STOP at every step of a download to this.)
TEST_F(CloudClockingTransfer, StopDuringAListRequestKeepsTheRestAtTheServiceForTheRerun) {
    const QString timeStamps = u"/APIv2/rest/Timesheets/TimeStamps"_s;
    ASSERT_TRUE(startSim(u"{\"generateTimeStamps\": 250, \"pageSize\": 50, \"faults\": "
                         u"[{\"path\": \"%1\", \"method\": \"GET\", \"after\": 2, "
                         u"\"times\": 1, \"delayMs\": %2}]}"_s.arg(timeStamps)
                             .arg(kl::test::GenerousWait.count())
                             .toUtf8()));
    // Two lists and their acknowledgements, then the third list.
    EXPECT_FALSE(runStoppedAt(Command::DownloadClockingsFromCloud, sim, timeStamps, 5));
    EXPECT_TRUE(result.endsWith(u"Stopped"_s)) << result.toStdString();
    expectEachLineExportedOnce(100);
    EXPECT_EQ(unprocessedOnSim(), 150);

    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    expectEachLineExportedOnce(250);
    EXPECT_EQ(dataFile(u"TransactionsFromCloud.txt"_s).count("\r\n"), 251);
    EXPECT_EQ(unprocessedOnSim(), 0);
}

// The program killed while the service holds back the answer to the second acknowledgement,
// after its page was saved, then started again: every clocking in the export once.
TEST_F(CloudClockingTransfer, AKillBetweenASaveAndItsAcknowledgementLosesAndDoublesNothing) {
    const QString timeStamps = u"/APIv2/rest/Timesheets/TimeStamps"_s;
    ASSERT_TRUE(startSim(u"{\"generateTimeStamps\": 100, \"pageSize\": 50, \"faults\": "
                         u"[{\"path\": \"%1\", \"method\": \"POST\", \"after\": 1, "
                         u"\"times\": 1, \"delayMs\": %2}]}"_s.arg(timeStamps)
                             .arg(kl::test::GenerousWait.count())
                             .toUtf8()));
    const auto acknowledgements = [&] {
        const QList<kl::test::CloudSimRequest> logged = sim.requests();
        return std::count_if(logged.begin(), logged.end(), [&](const auto& request) {
            return request.method == u"POST"_s && request.path == timeStamps;
        });
    };
    // Made before the fork, so that the folder of the session the kill cuts short goes with the
    // test.
    kl::test::FakeRunSession session(family, clocks, 0, Command::DownloadClockingsFromCloud);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        kl::cloud::TempovantCloudApi patient{family.services(),
                                             peers(),
                                             {kl::test::GenerousWait, kl::test::GenerousWait},
                                             &clockings};
        QString address;
        patient.runCommand(Command::DownloadClockingsFromCloud, result, address, &*session);
        ::_exit(0);
    }
    EXPECT_TRUE(kl::test::waitGenerously([&] { return acknowledgements() == 2; }));
    ::kill(program, SIGKILL);
    ASSERT_EQ(::waitpid(program, nullptr, 0), program);
    expectEachLineExportedOnce(100);
    EXPECT_EQ(unprocessedOnSim(), 50);

    // The start of the program, then the download again.
    kl::platform::journal::rollBackInterruptedAppends(clockings.journal());
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    EXPECT_EQ(result, u"Block 1 with 50 timestamps, Download completed"_s);
    expectEachLineExportedOnce(100);
    EXPECT_EQ(dataFile(u"TransactionsFromCloud.txt"_s).count("\r\n"), 101);
    EXPECT_EQ(unprocessedOnSim(), 0);
}

// A service that claims more clockings than one download takes is not followed; one that
// keeps serving is followed until the download's time limit. Both end failed, with what was
// saved acknowledged once.
TEST_F(CloudClockingTransfer, AServiceClaimingOrServingWithoutEndStopsAtTheCeiling) {
    startAfresh();
    {
        kl::test::CloudSim claimSim;
        ASSERT_TRUE(claimSim.start(R"({"generateTimeStamps": 10, "pendingClockingRecords": )"
                                   R"(2000000000})"));
        link.APIEndPointURL = claimSim.baseUrl();
        EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
        EXPECT_TRUE(result.startsWith(u"Error: the device kept serving clockings: it claims "
                                      u"2000000000"_s))
            << result.toStdString();
        EXPECT_TRUE(exportedLines().isEmpty());
    }
    kl::test::CloudSim foreverSim;
    ASSERT_TRUE(
        foreverSim.start(R"({"refill": 10, "pageSize": 10, "pendingClockingRecords": 1000000})"));
    link.APIEndPointURL = foreverSim.baseUrl();
    // Each list request moves the program's clock on by ten minutes: the hour a download may
    // take passes at the sixth.
    QTimer clock;
    qsizetype listsSeen = 0;
    QObject::connect(&clock, &QTimer::timeout, [&] {
        const qsizetype lists = requestsTo(foreverSim, u"/APIv2/rest/Timesheets/TimeStamps"_s);
        for (; listsSeen < lists; ++listsSeen)
            pinned.advance(std::chrono::minutes(10));
    });
    clock.start(1);
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_TRUE(result.contains(u"the device kept serving clockings: stopped at the time limit"_s))
        << result.toStdString();
    const qsizetype saved = exportedLines().size();
    EXPECT_GT(saved, 0);
    expectEachLineExportedOnce(saved);
    EXPECT_EQ(foreverSim.state()["processedCount"].toInt(), saved);
}

// An account whose status claims waiting clockings while its pages hold none: the download
// brought nothing of what the service says it holds, and says so rather than success.
TEST_F(CloudClockingTransfer, AClaimThePagesNeverServeIsSaid) {
    startAfresh();
    kl::test::CloudSim claimSim;
    ASSERT_TRUE(claimSim.start(R"({"generateTimeStamps": 0, "pendingClockingRecords": 100})"));
    link.APIEndPointURL = claimSim.baseUrl();
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(result, u"No clockings to download, the device said it holds 100 clockings and "
                      u"served 0"_s);
    EXPECT_EQ(ran.failureReason, u"the device said it holds 100 clockings and served 0"_s);
}

} // namespace
