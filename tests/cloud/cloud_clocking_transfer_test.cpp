#include <sys/statvfs.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimer>

#include "cloud/cloud_fixture.h"
#include "cloud/cloud_upload_queue.h"
#include "model/command_code.h"
#include "support/generous_wait.h"
#include "support/held_file.h"
#include "support/own_tmpfs.h"

using namespace Qt::StringLiterals;

namespace {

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
        kl::cloud::TempovantCloudApi patient{app, {kl::test::GenerousWait, kl::test::GenerousWait}};
        QTimer stop;
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (requestsTo(peer, path) >= count)
                app.flags.StopRequested = true;
        });
        stop.start(10);
        QString address;
        result.clear();
        const bool succeeded = patient.blnTempovantCloudAPI(command, result, address);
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
        QFile::remove(dataFolder() + u"/Transactions.txt"_s);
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
TEST_F(CloudClockingTransfer, AClockingWithSeparatorsInAFieldGoesToTheRejectFile) {
    ASSERT_TRUE(startSim(
        R"({"timeStamps": [{"TimeStampID": "A", "Direction": "I", "Date": "2025-01-14",)"
        R"( "Time": "08:00:00", "Employee": {"EmployeeCardNumber": "7,0001.0002\r\n"}},)"
        R"( {"TimeStampID": "B", "Direction": "O", "Date": "2025-01-14", "Time": "09:00:00",)"
        R"( "Employee": {"EmployeeCardNumber": "8"}, "Notes": "late, \"bus\""}]})"));
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud));
    EXPECT_TRUE(exportedLines().isEmpty());
    const QString rejected = QString::fromLatin1(dataFile(u"Rejected_Transactions.txt"_s));
    EXPECT_EQ(rejected.count(u"\r\n"_s), 2) << rejected.toStdString();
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

TEST_F(CloudClockingTransfer, AFailedAcknowledgementEndsTheDownload) {
    ASSERT_TRUE(startSim(
        R"({"generateTimeStamps": 5, "faults": [{"path": "/APIv2/rest/Timesheets/TimeStamps",)"
        R"( "after": 1, "status": 500}]})"));
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(app.ExtDbSettings.GetClockersStatus,
              u"API comms failed at 14:05:09 15/01/2025-Unknown-"_s);
    EXPECT_EQ(unprocessedOnSim(), 5);
    // The service lists them again: the save is undone, so the next run writes them once.
    EXPECT_TRUE(exportedLines().isEmpty());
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
    EXPECT_EQ(result, u"Download stopped"_s);
    EXPECT_TRUE(sim.requests().isEmpty());
}

// STOP while the service holds back an acknowledgement: the pages and batches it took stay
// saved, the one abandoned is undone and still listed, and the rerun brings the rest, each
// clocking written and acknowledged once.
TEST_F(CloudClockingTransfer, StopDuringAnAcknowledgementKeepsItsClockingsForTheRerun) {
    const QString timeStamps = u"/APIv2/rest/Timesheets/TimeStamps"_s;
    struct Case {
        const char* name;
        int pageSize;
        // The request to the time stamps that is held back: lists and acknowledgements share
        // the address, one after the other.
        int heldBack;
        int savedBeforeStop;
    };
    for (const Case& c : {Case{"third page of fifty", 50, 6, 100},
                          Case{"second batch of a page of 250", 250, 3, 100}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(dataFolder() + u"/Transactions.txt"_s);
        QFile::remove(dataFolder() + u"/TransactionsFromCloud.txt"_s);
        kl::test::CloudSim pageSim;
        ASSERT_TRUE(pageSim.start(u"{\"generateTimeStamps\": 250, \"pageSize\": %1, \"faults\": "
                                  u"[{\"path\": \"%2\", \"after\": %3, \"times\": 1, "
                                  u"\"delayMs\": %4}]}"_s.arg(c.pageSize)
                                      .arg(timeStamps)
                                      .arg(c.heldBack - 1)
                                      .arg(kl::test::GenerousWait.count())
                                      .toUtf8()));
        app.ExtDbSettings.APIEndPointURL = pageSim.baseUrl();
        EXPECT_FALSE(
            runStoppedAt(Command::DownloadClockingsFromCloud, pageSim, timeStamps, c.heldBack));
        EXPECT_TRUE(result.endsWith(u"Stopped"_s)) << result.toStdString();
        EXPECT_EQ(exportedLines().size(), c.savedBeforeStop);
        EXPECT_EQ(dataFile(u"TransactionsFromCloud.txt"_s).count("\r\n"), c.savedBeforeStop + 1);
        EXPECT_EQ(pageSim.state()["unprocessedCount"].toInt(), 250 - c.savedBeforeStop);

        EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
        QStringList lines = exportedLines();
        EXPECT_EQ(lines.size(), 250);
        lines.removeDuplicates();
        EXPECT_EQ(lines.size(), 250);
        EXPECT_EQ(dataFile(u"TransactionsFromCloud.txt"_s).count("\r\n"), 251);
        EXPECT_EQ(pageSim.state()["unprocessedCount"].toInt(), 0);
    }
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
    QStringList flat;
    QStringList v1;
    for (int n = 1; n <= 10; ++n) {
        flat << uR"({"TimeStampID": "T%1", "CardNumber": "%1", "Direction": "I",)"
                uR"( "Date": "2025-01-14", "Time": "08:00:00"})"_s.arg(n);
        v1 << uR"({"Id": %1, "CardNumber": "%1", "Direction": "I",)"
              uR"( "Date": "2025-01-14", "Time": "08:00:00"})"_s.arg(n);
    }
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
        QFile::remove(dataFolder() + u"/Transactions.txt"_s);
        kl::test::CloudSim caseSim;
        ASSERT_TRUE(caseSim.start(c.scenario.toUtf8()));
        app.ExtDbSettings.APIEndPointURL = caseSim.baseUrl();
        app.ExtDbSettings.ConnectionType = c.connection;
        app.ExtDbSettings.APIMode = c.apiMode;
        result.clear();
        EXPECT_TRUE(run(c.command)) << result.toStdString();
        EXPECT_EQ(exportedLines().size(), 10);
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
        EXPECT_EQ(caseSim.state()["processedCount"].toInt(), 10);
    }
}

// An acknowledgement the service did not take leaves the clockings unprocessed there: the
// command fails and keeps none of them, so the next download writes each once.
TEST_F(CloudClockingTransfer, AnAcknowledgementNotTakenFailsAndSavesNothing) {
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
        QFile::remove(dataFolder() + u"/Transactions.txt"_s);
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
        EXPECT_TRUE(exportedLines().isEmpty());
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 2);

        result.clear();
        EXPECT_TRUE(run(Command::DownloadWithClear));
        EXPECT_EQ(result, u"Downloaded (2) Time Stamps"_s);
        EXPECT_EQ(exportedLines().size(), 2);
    }
}

TEST_F(CloudClockingTransfer, Version1ClockingsThatCannotBeSavedAreNotAcknowledged) {
    ASSERT_TRUE(startSim(R"({"v1TimeStamps": [{"Id": 17, "CardNumber": "55", "Direction": "I",)"
                         R"( "Date": "2025-01-14", "Time": "08:00:00"}]})"));
    app.ExtDbSettings.ConnectionType = u"Tempovant Cloud APIv1(Pull)"_s;
    app.settings.TransFileFormat[0] = u"-"_s;
    EXPECT_TRUE(run(Command::DownloadWithClear));
    EXPECT_EQ(result, u""_s);
    EXPECT_TRUE(requestLines(u"POST"_s, u"/UpdateTimeStamps"_s).isEmpty());
    EXPECT_EQ(unprocessedOnSim(), 1);
}

} // namespace
