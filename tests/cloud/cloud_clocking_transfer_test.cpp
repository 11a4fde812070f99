#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include "cloud/cloud_fixture.h"
#include "cloud/cloud_upload_queue.h"
#include "export/writer_run.h"
#include "model/command_code.h"
#include "platform/append_transaction.h"
#include "support/generous_wait.h"
#include "support/held_file.h"
#include "support/own_tmpfs.h"
#include "support/pinned_clock.h"
#include "support/planted_files.h"
#include "support/test_seed.h"

using namespace Qt::StringLiterals;

namespace {

// Clockings 1 to `count` of card n at one time, as the older version-2 list names them (by
// time stamp "T<n>") and as version 1 does (by Id n).
QStringList versionTwoClockings(int count) {
    QStringList clockings;
    for (int n = 1; n <= count; ++n)
        clockings << uR"({"TimeStampID": "T%1", "CardNumber": "%1", "Direction": "I",)"
                     uR"( "Date": "2025-01-14", "Time": "08:00:00"})"_s.arg(n);
    return clockings;
}

QStringList versionOneClockings(int count) {
    QStringList clockings;
    for (int n = 1; n <= count; ++n)
        clockings << uR"({"Id": %1, "CardNumber": "%1", "Direction": "I",)"
                     uR"( "Date": "2025-01-14", "Time": "08:00:00"})"_s.arg(n);
    return clockings;
}

namespace Command = kl::model::Command;

// The cloud dispatcher with an export slot ("TXT" into the data folder) and the served clock
// 0001.0002, so downloaded clockings have somewhere to go.
class CloudClockingTransfer : public kl::test::CloudFixture {
protected:
    CloudClockingTransfer() {
        for (int slot = 0; slot < kl::model::ExportSlotCount; ++slot)
            app.settings.TransFileFormat[slot] = u"-"_s;
        QDir().mkpath(dataFolder());
        app.settings.ClockImportExportDir[0] = dataFolder();
        app.settings.TransFileFormat[0] = u"TXT"_s;
        kl::model::ClockRecord clock;
        clock.SiteNumber = u"1"_s;
        clock.ClockNumber = u"2"_s;
        clock.ClockName = u"Cloud"_s;
        app.ClockTable.push_back(clock);
    }

    QString dataFolder() const { return folder.filePath(u"data"_s); }
    // A download from a service of its own starts from nothing saved: the export files and the
    // record of clockings saved from the clock go, since a new simulator names its clockings
    // as the last one did.
    void startAfresh() const {
        QFile::remove(dataFolder() + u"/Transactions.txt"_s);
        QFile::remove(dataFolder() + u"/TransactionsFromCloud.txt"_s);
        for (const QString& name : QDir(folder.path()).entryList({u"PendingClockings_*"_s}))
            QFile::remove(folder.filePath(name));
    }
    // Each exported line once, and `count` of them.
    void expectEachLineExportedOnce(qsizetype count) const {
        QStringList lines = exportedLines();
        EXPECT_EQ(lines.size(), count);
        lines.removeDuplicates();
        EXPECT_EQ(lines.size(), count);
    }
    QByteArray dataFile(const QString& name) const { return folder.readFile(u"data/"_s + name); }
    // The lines of the export file of the pinned day.
    QStringList exportedLines() const {
        return QString::fromLatin1(dataFile(u"Transactions.txt"_s))
            .split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
    QStringList requestLines(const QString& method, const QString& pathEnd) const {
        QStringList lines;
        for (const kl::test::CloudSimRequest& request : sim.requests()) {
            if (request.method == method && request.path.endsWith(pathEnd))
                lines << request.body;
        }
        return lines;
    }
    // The service holds `count` clockings, each of another card: none came twice.
    void expectEachCardUploadedOnce(qsizetype count) const {
        const QJsonArray uploaded = sim.state()["uploaded"].toArray();
        ASSERT_EQ(uploaded.size(), count);
        QSet<QString> cards;
        for (const QJsonValue& entry : uploaded)
            cards.insert(entry.toObject()["CardNumber"].toString());
        EXPECT_EQ(cards.size(), count);
    }
    qsizetype unprocessedOnSim() const { return sim.state()["unprocessedCount"].toInt(); }
    // Runs `command` in `connection` and `apiMode` against `caseSim`, started with `scenario`;
    // false when it failed.
    bool runAgainst(kl::test::CloudSim& caseSim, const QString& scenario, const QString& connection,
                    const QString& apiMode, kl::model::CommandCode command) {
        if (!caseSim.start(scenario.toUtf8())) {
            ADD_FAILURE() << caseSim.failure().toStdString();
            return false;
        }
        app.ExtDbSettings.APIEndPointURL = caseSim.baseUrl();
        app.ExtDbSettings.ConnectionType = connection;
        app.ExtDbSettings.APIMode = apiMode;
        result.clear();
        return run(command);
    }
    // The number of requests to `path` the simulator `peer` has logged.
    static qsizetype requestsTo(const kl::test::CloudSim& peer, const QString& path) {
        const QList<kl::test::CloudSimRequest> logged = peer.requests();
        return std::count_if(logged.begin(), logged.end(),
                             [&](const kl::test::CloudSimRequest& r) { return r.path == path; });
    }

    // Runs `command` with STOP pressed once `peer` has logged `count` requests to `path`; the
    // requests have the generous bound, so only STOP ends one the simulator holds back.
    bool runStoppedAt(kl::model::CommandCode command, const kl::test::CloudSim& peer,
                      const QString& path, qsizetype count) {
        kl::cloud::TempovantCloudApi patient{family.services(),
                                             kl::comms::cloudApiPeers(app),
                                             {kl::test::GenerousWait, kl::test::GenerousWait},
                                             &clockings};
        QTimer stop;
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (requestsTo(peer, path) >= count)
                app.flags.StopRequested = true;
        });
        stop.start(10);
        QString address;
        result.clear();
        kl::test::TestRunSession session(app, 0, command);
        const bool succeeded = patient.blnTempovantCloudAPI(command, result, address, &*session);
        app.flags.StopRequested = false;
        return succeeded;
    }

    // A queue of `count` clockings, cards 1000 and on.
    static QByteArray queueLines(int count) {
        QByteArray lines;
        for (int i = 0; i < count; ++i)
            lines += u"0001.0002,I,%1,05/03/2024,08:30:00,,,,,\r\n"_s.arg(1000 + i).toLatin1();
        return lines;
    }
};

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
        app.ExtDbSettings.APIEndPointURL = pageSim.baseUrl();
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

TEST_F(CloudClockingTransfer, AFailedSaveWritesNothingAndAcknowledgesNothing) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 5})"));
    app.settings.TransFileFormat[0] = u"-"_s;
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(result, u"Error: couldn't write transactionfile, downloaded terminated!"_s);
    EXPECT_FALSE(QFile::exists(dataFolder() + u"/TransactionsFromCloud.txt"_s));
    EXPECT_TRUE(requestLines(u"POST"_s, u"/TimeStamps"_s).isEmpty());
    EXPECT_EQ(unprocessedOnSim(), 5);
}

// A card holding a comma and a line break would shift the fields or start a clocking of its
// own: the export refuses the line and keeps it in the reject file, and it is acknowledged.
// Notes holding a comma and a quote do no harm to a TXT slot with notes off, which never
// writes them: that clocking is exported.
TEST_F(CloudClockingTransfer, AClockingWithSeparatorsInAFieldGoesToTheRejectFile) {
    ASSERT_TRUE(startSim(
        R"({"timeStamps": [{"TimeStampID": "A", "Direction": "I", "Date": "2025-01-14",)"
        R"( "Time": "08:00:00", "Employee": {"EmployeeCardNumber": "7,0001.0002\r\n"}},)"
        R"( {"TimeStampID": "B", "Direction": "O", "Date": "2025-01-14", "Time": "09:00:00",)"
        R"( "Employee": {"EmployeeCardNumber": "8"}, "Notes": "late, \"bus\""}]})"));
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(exportedLines(), QStringList{u"0001.0002,O,8,14/01/2025,09:00:00,,,,,,"_s});
    const QString rejected = QString::fromLatin1(dataFile(u"Rejected_Transactions.txt"_s));
    EXPECT_EQ(rejected.count(u"\r\n"_s), 1) << rejected.toStdString();
    EXPECT_TRUE(rejected.contains(u"0001.0002,I,7[1A]0001.0002[1A][1A],14/01/2025"_s))
        << rejected.toStdString();
    EXPECT_EQ(unprocessedOnSim(), 0);
}

// Another program holding TransactionsFromCloud.txt sends the clockings to the next free
// numbered name, or with the lockout on stops the download before anything is exported.
TEST_F(CloudClockingTransfer, ATransactionsFromCloudFileInUseIsSteppedOverOrLocksOut) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 2})"));
    const kl::test::HeldFile held(dataFolder() + u"/TransactionsFromCloud.txt"_s);
    app.settings.LockoutEnabled = true;
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_TRUE(exportedLines().isEmpty());
    EXPECT_EQ(unprocessedOnSim(), 2);

    app.settings.LockoutEnabled = false;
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
    EXPECT_EQ(app.ExtDbSettings.GetClockersStatus,
              u"API comms failed at 14:05:09 15/01/2025-Unknown-"_s);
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
        app.ExtDbSettings.APIEndPointURL = caseSim.baseUrl();
        app.ExtDbSettings.ConnectionType = c.connection;
        app.ExtDbSettings.APIMode = c.apiMode;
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
    app.flags.StopRequested = true;
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(result, u"Stopped"_s);
    EXPECT_TRUE(sim.requests().isEmpty());
}

// STOP while the service holds back the answer to an acknowledgement it applied: the
// acknowledgement is not abandoned, the download stops before the next list request, and the
// rerun brings the rest, each clocking written and acknowledged once.
TEST_F(CloudClockingTransfer, StopDuringAnAcknowledgementLetsItsAnswerComeThenEndsTheDownload) {
    const QString timeStamps = u"/APIv2/rest/Timesheets/TimeStamps"_s;
    struct Case {
        const char* name;
        int pageSize;
        // The acknowledgement held back, and the requests to the time stamps until it came:
        // lists and acknowledgements share the address.
        int heldAcknowledgement;
        int requestsUntilHeld;
        int savedBeforeStop;
    };
    for (const Case& c : {Case{"third page of fifty", 50, 3, 6, 150},
                          Case{"second batch of a page of 250", 250, 2, 3, 250}}) {
        SCOPED_TRACE(c.name);
        startAfresh();
        kl::test::CloudSim pageSim;
        // The half second the answer is held back is the behaviour under test: STOP lands in it.
        ASSERT_TRUE(
            pageSim.start(u"{\"generateTimeStamps\": 250, \"pageSize\": %1, \"faults\": "
                          u"[{\"path\": \"%2\", \"method\": \"POST\", \"after\": %3, "
                          u"\"times\": 1, \"apply\": true, \"delayMs\": 500}]}"_s.arg(c.pageSize)
                              .arg(timeStamps)
                              .arg(c.heldAcknowledgement - 1)
                              .toUtf8()));
        app.ExtDbSettings.APIEndPointURL = pageSim.baseUrl();
        EXPECT_FALSE(runStoppedAt(Command::DownloadClockingsFromCloud, pageSim, timeStamps,
                                  c.requestsUntilHeld));
        EXPECT_TRUE(result.endsWith(u"Stopped"_s)) << result.toStdString();
        expectEachLineExportedOnce(c.savedBeforeStop);
        EXPECT_EQ(dataFile(u"TransactionsFromCloud.txt"_s).count("\r\n"), c.savedBeforeStop + 1);
        EXPECT_EQ(pageSim.state()["unprocessedCount"].toInt(), 250 - c.savedBeforeStop);

        EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
        expectEachLineExportedOnce(250);
        EXPECT_EQ(dataFile(u"TransactionsFromCloud.txt"_s).count("\r\n"), 251);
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
        app.ExtDbSettings.APIEndPointURL = caseSim.baseUrl();
        EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
        EXPECT_TRUE(result.contains(u"did not confirm 150 of the 250"_s)) << result.toStdString();
        expectEachLineExportedOnce(250);
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 50);

        EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
        EXPECT_EQ(result, u"Block 1 with 50 timestamps, Download completed"_s);
        expectEachLineExportedOnce(250);
        EXPECT_EQ(dataFile(u"TransactionsFromCloud.txt"_s).count("\r\n"), 251);
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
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
            app.ExtDbSettings.APIEndPointURL = caseSim.baseUrl();
            app.ExtDbSettings.ConnectionType = download.connection;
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
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        kl::cloud::TempovantCloudApi patient{family.services(),
                                             kl::comms::cloudApiPeers(app),
                                             {kl::test::GenerousWait, kl::test::GenerousWait},
                                             &clockings};
        QString address;
        kl::test::TestRunSession session(app, 0, Command::DownloadClockingsFromCloud);
        patient.blnTempovantCloudAPI(Command::DownloadClockingsFromCloud, result, address,
                                     &*session);
        ::_exit(0);
    }
    EXPECT_TRUE(kl::test::waitGenerously([&] { return acknowledgements() == 2; }));
    ::kill(program, SIGKILL);
    ASSERT_EQ(::waitpid(program, nullptr, 0), program);
    expectEachLineExportedOnce(100);
    EXPECT_EQ(unprocessedOnSim(), 50);

    // The start of the program, then the download again.
    kl::platform::rollBackInterruptedAppends(kl::exporting::saveJournal(app));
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
        app.ExtDbSettings.APIEndPointURL = claimSim.baseUrl();
        EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
        EXPECT_TRUE(result.startsWith(u"Error: the device kept serving clockings: it claims "
                                      u"2000000000"_s))
            << result.toStdString();
        EXPECT_TRUE(exportedLines().isEmpty());
    }
    kl::test::CloudSim foreverSim;
    ASSERT_TRUE(
        foreverSim.start(R"({"refill": 10, "pageSize": 10, "pendingClockingRecords": 1000000})"));
    app.ExtDbSettings.APIEndPointURL = foreverSim.baseUrl();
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
    app.ExtDbSettings.APIEndPointURL = claimSim.baseUrl();
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(result, u"No clockings to download, the device said it holds 100 clockings and "
                      u"served 0"_s);
    EXPECT_EQ(cloud.lastFailureReason(), u"the device said it holds 100 clockings and served 0"_s);
}

class CloudUpload : public CloudClockingTransfer {
protected:
    CloudUpload() { app.ExtDbSettings.APIMode = u"1"_s; }
    QString workFile() const { return folder.filePath(u"API_Transactions_WIP.txt"_s); }
};

TEST_F(CloudUpload, TheQueueGoesUpInBatchesOfOneHundred) {
    ASSERT_TRUE(startSim());
    folder.writeFile(u"API_Transactions_WIP.txt"_s, queueLines(250));
    EXPECT_TRUE(run(Command::UploadClockingsToCloud));
    EXPECT_EQ(result, u"Uploaded (100) Time Stamps\r\n, Uploaded (100) Time Stamps\r\n, "
                      u"Uploaded (50) Time Stamps\r\nUpload Complete"_s);
    const QStringList posts = requestLines(u"POST"_s, u"/RawTimeStamps"_s);
    ASSERT_EQ(posts.size(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(posts[2].toUtf8()).array().size(), 50);
    const QJsonArray uploaded = sim.state()["uploaded"].toArray();
    ASSERT_EQ(uploaded.size(), 250);
    EXPECT_EQ(uploaded[249].toObject()["CardNumber"].toString(), u"1249"_s);
    EXPECT_FALSE(QFile::exists(workFile()));
}

TEST_F(CloudUpload, ARefusedBatchStaysInTheWorkFile) {
    ASSERT_TRUE(startSim(R"({"faults": [{"path": "/APIv2/rest/Timesheets/RawTimeStamps",)"
                         R"( "after": 1, "status": 413}]})"));
    folder.writeFile(u"API_Transactions_WIP.txt"_s, queueLines(250));
    EXPECT_FALSE(run(Command::UploadClockingsToCloud));
    const QByteArray kept = folder.readFile(u"API_Transactions_WIP.txt"_s);
    EXPECT_EQ(kept, queueLines(250).mid(queueLines(100).size()));
    // The shortened file prepared for the refused batch is gone with it.
    EXPECT_EQ(QDir(folder.path()).entryList({u"API_Transactions_WIP.txt.*"_s}), QStringList());
    EXPECT_TRUE(app.ExtDbSettings.GetClockersStatus.endsWith(
        u"Error Code413 Payload too large, exceeds subscription plan"_s));
}

// A work file that cannot be rewritten would have its batch posted again and again: it is
// not posted at all.
TEST_F(CloudUpload, AWorkFileThatCannotBeRewrittenStopsTheUpload) {
    ASSERT_TRUE(startSim());
    folder.writeFile(u"API_Transactions_WIP.txt"_s, queueLines(150));
    QFile::setPermissions(workFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_FALSE(run(Command::UploadClockingsToCloud));
    EXPECT_TRUE(result.contains(u"could not be prepared, nothing sent"_s)) << result.toStdString();
    EXPECT_EQ(requestLines(u"POST"_s, u"/RawTimeStamps"_s).size(), 0);
    EXPECT_EQ(folder.readFile(u"API_Transactions_WIP.txt"_s), queueLines(150));
}

// The program folder on a full filesystem: the shortened work file cannot be written, so no
// batch goes out (and none goes out again, cycle after cycle); once there is space, every
// queued clocking reaches the service once.
TEST_F(CloudUpload, AFullProgramFolderPostsNothingUntilThereIsSpace) {
    ASSERT_TRUE(startSim());
    kl::test::inOwnTmpfs(folder.path(), "64k", [&] {
        folder.writeFile(u"API_Transactions_WIP.txt"_s, queueLines(250));
        struct statvfs space {};
        ASSERT_EQ(::statvfs(QFile::encodeName(folder.path()).constData(), &space), 0);
        folder.writeFile(u"filler"_s, QByteArray(qsizetype(space.f_bavail * space.f_bsize), 'x'));
        for (int cycle = 0; cycle < 3; ++cycle) {
            EXPECT_FALSE(run(Command::UploadClockingsToCloud));
            EXPECT_TRUE(result.contains(u"could not be prepared, nothing sent"_s))
                << result.toStdString();
        }
        EXPECT_TRUE(requestLines(u"POST"_s, u"/RawTimeStamps"_s).isEmpty());
        EXPECT_EQ(folder.readFile(u"API_Transactions_WIP.txt"_s), queueLines(250));
        EXPECT_EQ(QDir(folder.path()).entryList({u"API_Transactions_WIP.txt.*"_s}), QStringList());

        QFile::remove(folder.filePath(u"filler"_s));
        EXPECT_TRUE(run(Command::UploadClockingsToCloud)) << result.toStdString();
        EXPECT_FALSE(QFile::exists(workFile()));
    });
    expectEachCardUploadedOnce(250);
    EXPECT_EQ(requestLines(u"POST"_s, u"/RawTimeStamps"_s).size(), 3);
}

TEST_F(CloudUpload, StopEndsTheUploadBeforeTheNextBatch) {
    ASSERT_TRUE(startSim());
    folder.writeFile(u"API_Transactions.txt"_s, queueLines(5));
    app.flags.StopRequested = true;
    EXPECT_FALSE(run(Command::UploadClockingsToCloud));
    EXPECT_EQ(result, u"Upload stopped"_s);
    EXPECT_TRUE(sim.requests().isEmpty());
    EXPECT_EQ(folder.readFile(u"API_Transactions.txt"_s), queueLines(5));
}

// STOP while the service holds back the answer to a batch: the post is not abandoned, since
// the service may have stored the batch already. Its answer takes the batch out of the work
// file, the upload stops before the next one, and the rerun sends each clocking once.
TEST_F(CloudUpload, StopDuringABatchLetsItsAnswerComeThenEndsTheUpload) {
    const QString rawTimeStamps = u"/APIv2/rest/Timesheets/RawTimeStamps"_s;
    ASSERT_TRUE(startSim(u"{\"faults\": [{\"path\": \"%1\", \"after\": 1, \"times\": 1, "
                         u"\"delayMs\": 500}]}"_s.arg(rawTimeStamps)
                             .toUtf8()));
    folder.writeFile(u"API_Transactions_WIP.txt"_s, queueLines(250));
    EXPECT_FALSE(runStoppedAt(Command::UploadClockingsToCloud, sim, rawTimeStamps, 2));
    EXPECT_EQ(result, u"Uploaded (100) Time Stamps\r\n, Uploaded (100) Time Stamps\r\n, "
                      u"Upload stopped"_s);
    EXPECT_EQ(sim.state()["uploaded"].toArray().size(), 200);
    EXPECT_EQ(folder.readFile(u"API_Transactions_WIP.txt"_s),
              queueLines(250).mid(queueLines(200).size()));

    EXPECT_TRUE(run(Command::UploadClockingsToCloud)) << result.toStdString();
    expectEachCardUploadedOnce(250);
    EXPECT_EQ(requestsTo(sim, rawTimeStamps), 3);
}

// The program killed at random moments of an upload (the service stores each batch before it
// answers), each time started again: every clocking reaches the service, each one it holds
// twice was posted again by a start that said so, and a start leaves no temporary file behind.
TEST_F(CloudUpload, KillsAtRandomDuringAnUploadLeaveNoDuplicateUnsaid) {
    const QString rawTimeStamps = u"/APIv2/rest/Timesheets/RawTimeStamps"_s;
    ASSERT_TRUE(startSim(
        u"{\"faults\": [{\"path\": \"%1\", \"apply\": true, \"delayMs\": 20}]}"_s.arg(rawTimeStamps)
            .toUtf8()));
    folder.writeFile(u"API_Transactions_WIP.txt"_s, queueLines(800));
    std::mt19937 random(kl::test::testSeed());
    const QStringList leftBehind{u"API_Transactions_WIP.txt.*"_s,
                                 u"API_Transactions_InFlight.txt*"_s};
    for (int round = 0; round < 6 && QFile::exists(workFile()); ++round) {
        const qsizetype killAt = requestsTo(sim, rawTimeStamps) + 1 + qsizetype(random() % 2);
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            kl::cloud::TempovantCloudApi patient{family.services(),
                                                 kl::comms::cloudApiPeers(app),
                                                 {kl::test::GenerousWait, kl::test::GenerousWait}};
            QString address;
            patient.blnTempovantCloudAPI(Command::UploadClockingsToCloud, result, address);
            ::_exit(0);
        }
        bool ended = false;
        EXPECT_TRUE(kl::test::waitGenerously([&] {
            ended = ::waitpid(program, nullptr, WNOHANG) == program;
            return ended || requestsTo(sim, rawTimeStamps) >= killAt;
        }));
        if (!ended) {
            ::kill(program, SIGKILL);
            ASSERT_EQ(::waitpid(program, nullptr, 0), program);
        }
    }
    EXPECT_TRUE(run(Command::UploadClockingsToCloud)) << result.toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(leftBehind), QStringList());

    const QJsonArray uploaded = sim.state()["uploaded"].toArray();
    QSet<QString> cards;
    for (const QJsonValue& entry : uploaded)
        cards.insert(entry.toObject()["CardNumber"].toString());
    EXPECT_EQ(cards.size(), 800);
    qsizetype said = 0;
    const QRegularExpression warning(u"A batch of (\\d+) queued clockings was posted"_s);
    for (auto match = warning.globalMatch(auditLog()); match.hasNext();)
        said += match.next().captured(1).toInt();
    EXPECT_LE(uploaded.size() - cards.size(), said) << auditLog().toStdString();
}

// The service stores a batch and then answers with a server error: the batch's fate is not
// known, so its note stays, and the next upload, which posts it again, says it may now be stored
// twice: on the screen, in the audit log, and with the audit log and error logging off still in
// ERROR.TXT in the data folder, which the window's runs keep no run log for.
TEST_F(CloudUpload, ABatchStoredBeforeAServerErrorIsSaidToBeMaybeStoredTwice) {
    const QString rawTimeStamps = u"/APIv2/rest/Timesheets/RawTimeStamps"_s;
    const QString said = u"A batch of 5 queued clockings was posted"_s;
    for (const int status : {500, 502}) {
        for (const bool logs : {true, false}) {
            SCOPED_TRACE(status);
            SCOPED_TRACE(logs ? "logs on" : "logs off");
            startAfresh();
            app.settings.AuditLogEnabled = logs;
            app.settings.LogGeneralErrors = logs;
            QFile::remove(dataFolder() + u"/ERROR.TXT"_s);
            QFile::remove(folder.filePath(u"Logs/General Logs/Audit_20250115.log"_s));
            kl::test::CloudSim caseSim;
            ASSERT_TRUE(caseSim.start(u"{\"faults\": [{\"path\": \"%1\", \"apply\": true, "
                                      u"\"times\": 1, \"status\": %2}]}"_s.arg(rawTimeStamps)
                                          .arg(status)
                                          .toUtf8()));
            app.ExtDbSettings.APIEndPointURL = caseSim.baseUrl();
            folder.writeFile(u"API_Transactions_WIP.txt"_s, queueLines(5));
            EXPECT_FALSE(run(Command::UploadClockingsToCloud));
            EXPECT_TRUE(result.contains(u"may have stored the batch of 5"_s))
                << result.toStdString();
            EXPECT_TRUE(QFile::exists(folder.filePath(u"API_Transactions_InFlight.txt"_s)));
            EXPECT_FALSE(QFile::exists(dataFolder() + u"/ERROR.TXT"_s));

            result.clear();
            EXPECT_TRUE(run(Command::UploadClockingsToCloud)) << result.toStdString();
            EXPECT_TRUE(result.contains(said)) << result.toStdString();
            EXPECT_EQ(auditLog().contains(said), logs);
            const QString errorFile = QString::fromLatin1(dataFile(u"ERROR.TXT"_s));
            EXPECT_EQ(errorFile.count(said), 1) << errorFile.toStdString();
            EXPECT_TRUE(errorFile.startsWith(u"2025-01-15 14:05:09 Clock "_s))
                << errorFile.toStdString();
            EXPECT_TRUE(errorFile.endsWith(u"stored twice at the service\r\n"_s))
                << errorFile.toStdString();
            EXPECT_EQ(caseSim.state()["uploaded"].toArray().size(), 10);
            EXPECT_FALSE(QFile::exists(workFile()));
        }
    }
}

TEST_F(CloudUpload, EveryQueueFileIsClaimedInTurn) {
    ASSERT_TRUE(startSim());
    folder.writeFile(u"API_Transactions.txt"_s, queueLines(3));
    folder.writeFile(u"API_Transactions1.txt"_s, queueLines(2));
    folder.writeFile(u"API_Transactions2.txt"_s, queueLines(1));
    folder.writeFile(u"API_Transactions_WIP.txt"_s, "short\r\n\r\n");
    EXPECT_TRUE(run(Command::UploadClockingsToCloud));
    EXPECT_EQ(result, u"Uploaded (2) Time Stamps\r\n, Uploaded (1) Time Stamps\r\n, Uploaded "
                      u"(3) Time Stamps\r\nUpload Complete"_s);
    EXPECT_EQ(QDir(folder.path()).entryList({u"API_*"_s}), QStringList());
}

TEST(CloudUploadClaim, AWorkFileIsSentBeforeAnyQueueFileIsClaimed) {
    kl::test::TempProgramFolder folder;
    folder.writeFile(u"API_Transactions_WIP.txt"_s, "old");
    folder.writeFile(u"API_Transactions.txt"_s, "new");
    folder.writeFile(u"API_Transactions1.txt"_s, "new1");
    kl::cloud::subClaimAPITransactionsWIP();
    EXPECT_EQ(folder.readFile(u"API_Transactions_WIP.txt"_s), "old");
    QFile::remove(folder.filePath(u"API_Transactions_WIP.txt"_s));
    kl::cloud::subClaimAPITransactionsWIP();
    EXPECT_EQ(folder.readFile(u"API_Transactions_WIP.txt"_s), "new1");
    EXPECT_EQ(folder.readFile(u"API_Transactions.txt"_s), "new");
}

// A queue file someone else put there (another user's clockings for the cloud), a link, a
// pipe or a folder is never taken as the user's queue: it stays, named, and the next is taken.
TEST(CloudUploadClaim, AQueueFileThatIsNotTheUsersOwnIsNeverClaimed) {
    kl::test::TempProgramFolder folder;
    const QString planted = folder.filePath(u"API_Transactions1.txt"_s);
    for (const kl::test::PlantedCase& c : kl::test::PlantedCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder.filePath(u"API_Transactions_WIP.txt"_s));
        folder.writeFile(u"API_Transactions.txt"_s, "own");
        kl::test::plant(c.kind, planted, folder.filePath(u"private.csv"_s), "theirs");
        QStringList refusals;
        kl::test::readsPromptly(planted,
                                [&] { refusals = kl::cloud::subClaimAPITransactionsWIP(); });
        EXPECT_EQ(folder.readFile(u"API_Transactions_WIP.txt"_s), "own");
        ASSERT_EQ(refusals.size(), 1);
        EXPECT_TRUE(refusals.first().startsWith(u"Refused "_s + planted + u": "_s))
            << refusals.first().toStdString();
    }
}

TEST_F(CloudClockingTransfer, Version1ClockingsAreSavedThenAcknowledged) {
    ASSERT_TRUE(
        startSim(R"({"v1TimeStamps": [{"Id": 17, "CardNumber": "55", "Direction": "I",)"
                 R"( "Date": "2025-01-14", "Time": "08:00:00"},)"
                 R"( {"Id": 18, "CardNumber": "56", "Direction": "O", "Date": "2025-01-14",)"
                 R"( "Time": "17:00:00"}]})"));
    app.ExtDbSettings.ConnectionType = u"Tempovant Cloud APIv1(Pull)"_s;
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
    app.ExtDbSettings.APIMode = u"2"_s;
    EXPECT_TRUE(run(Command::DownloadWithClear));
    EXPECT_EQ(result, u"Downloaded (1) Time Stamps"_s);
    EXPECT_EQ(exportedLines().join(u'|').toStdString(), "0001.0001,I,5,14/01/2025,08:00:00,,,,,,");
    EXPECT_EQ(requestLines(u"POST"_s, u"/APIv2/rest/Timesheets/UpdateTimeStamps"_s),
              QStringList{uR"([{"TimeStampID":"A","IsProcessed":1}])"_s});
    EXPECT_EQ(unprocessedOnSim(), 0);
}

// A list that names one clocking three times still brings ten clockings, each exported and
// acknowledged once: by time stamp in the paged download and in the older version-2 one, by
// Id in version 1.
TEST_F(CloudClockingTransfer, AClockingListedThreeTimesIsSavedOnce) {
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
        kl::test::CloudSim caseSim;
        EXPECT_TRUE(runAgainst(caseSim, c.scenario, c.connection, c.apiMode, c.command))
            << result.toStdString();
        EXPECT_EQ(exportedLines().size(), 10);
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
        EXPECT_EQ(caseSim.state()["processedCount"].toInt(), 10);
    }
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
    app.ExtDbSettings.ConnectionType = u"Tempovant Cloud APIv1(Pull)"_s;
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
        app.ExtDbSettings.APIEndPointURL = caseSim.baseUrl();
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

// Clockings that no export file takes are not acknowledged and stay on the service, and the
// download fails. The archive is a copy: clockings the integration queue took are acknowledged
// even when no archive copy could be written, but the download failed, as in every family.
TEST_F(CloudClockingTransfer, Version1ClockingsAreAcknowledgedOnlyOnceAnExportFileTookThem) {
    struct Case {
        const char* name;
        bool queued;
        bool succeeds;
        QString result;
        int unprocessed;
    };
    app.ExtDbSettings.ConnectionType = u"Tempovant Cloud APIv1(Pull)"_s;
    app.settings.TransFileFormat[0] = u"-"_s;
    for (const Case& c :
         {Case{"nothing takes them", false, false,
               u"Error: 0 of the 1 clockings were saved: Failed to save clockings to file!"_s, 1},
          Case{"only the queue takes them", true, false,
               u"Downloaded (1) Time Stamps, the archive copy of the downloaded clockings "
               u"failed; the export files hold them"_s,
               0}}) {
        SCOPED_TRACE(c.name);
        startAfresh();
        kl::test::CloudSim caseSim;
        ASSERT_TRUE(
            caseSim.start(R"({"v1TimeStamps": [{"Id": 17, "CardNumber": "55", "Direction": "I",)"
                          R"( "Date": "2025-01-14", "Time": "08:00:00"}]})"));
        app.ExtDbSettings.APIEndPointURL = caseSim.baseUrl();
        app.ExtDbSettings.Enabled = c.queued;
        EXPECT_EQ(run(Command::DownloadWithClear), c.succeeds);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), c.unprocessed);
        EXPECT_EQ(folder.readFile(u"DB_Transactions.txt"_s).count("\r\n"), c.queued ? 1 : 0);
    }
}

} // namespace
