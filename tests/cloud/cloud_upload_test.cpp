// The upload of queued clockings to the cloud service, in batches from the work file.
#include "cloud_clocking_fixture.h"

#include "../comms/kept_save_journal.h"
#include "export/writer_run.h"
#include "platform/journal/append_transaction.h"

namespace {

using namespace kl::test;
namespace Command = kl::model::Command;

class CloudUpload : public CloudClockingTransfer {
protected:
    CloudUpload() { link.APIMode = u"1"_s; }
    QString workFile() const { return folder.filePath(u"API_Transactions_WIP.txt"_s); }
    // Fills what space the program folder's file system has left.
    void fillTheFolder() {
        struct statvfs space {};
        ASSERT_EQ(::statvfs(QFile::encodeName(folder.path()).constData(), &space), 0);
        folder.writeFile(u"filler"_s, QByteArray(qsizetype(space.f_bavail * space.f_bsize), 'x'));
    }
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
    EXPECT_TRUE(link.GetClockersStatus.endsWith(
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
        ASSERT_NO_FATAL_FAILURE(fillTheFolder());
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

// The shortened work file of the first batch cannot be written, so no request goes out: the
// reason the run gives (the clock's result line, the audit log) names the program's file and
// why, never a status the service did not send.
TEST_F(CloudUpload, ARefusedLocalWriteIsSaidAsTheFileNotAsTheServicesAnswer) {
    ASSERT_TRUE(startSim());
    kl::test::inOwnTmpfs(folder.path(), "64k", [&] {
        folder.writeFile(u"API_Transactions_WIP.txt"_s, queueLines(250));
        ASSERT_NO_FATAL_FAILURE(fillTheFolder());
        EXPECT_FALSE(run(Command::UploadClockingsToCloud));
        EXPECT_TRUE(ran.failureReason.startsWith(
            u"the upload work file could not be prepared, nothing sent: "_s))
            << ran.failureReason.toStdString();
        EXPECT_TRUE(ran.failureReason.contains(workFile())) << ran.failureReason.toStdString();
        EXPECT_FALSE(ran.failureReason.contains(u"Code400"_s)) << ran.failureReason.toStdString();
    });
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(CloudUpload, StopEndsTheUploadBeforeTheNextBatch) {
    ASSERT_TRUE(startSim());
    folder.writeFile(u"API_Transactions.txt"_s, queueLines(5));
    family.flags.StopRequested = true;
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
            kl::cloud::TempovantCloudApi patient{
                family.services(), peers(), {kl::test::GenerousWait, kl::test::GenerousWait}};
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
            family.settings.AuditLogEnabled = logs;
            family.settings.LogGeneralErrors = logs;
            QFile::remove(dataFolder() + u"/ERROR.TXT"_s);
            QFile::remove(folder.filePath(u"Logs/General Logs/Audit_20250115.log"_s));
            kl::test::CloudSim caseSim;
            ASSERT_TRUE(caseSim.start(u"{\"faults\": [{\"path\": \"%1\", \"apply\": true, "
                                      u"\"times\": 1, \"status\": %2}]}"_s.arg(rawTimeStamps)
                                          .arg(status)
                                          .toUtf8()));
            link.APIEndPointURL = caseSim.baseUrl();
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

// A save that kept its journal (a full disk) after it committed lines to the upload's queue
// file: while the journal stands, the upload leaves that file alone and takes the next one;
// once a replay has completed the save, the upload takes it, and the service gets each
// clocking once.
TEST_F(CloudUpload, AQueueFileAKeptSaveJournalNamesWaitsForTheJournalsReplay) {
    ASSERT_TRUE(startSim());
    const QByteArray queued = queueLines(5);
    const qsizetype written = queueLines(3).size();
    const QString queue = folder.filePath(u"API_Transactions.txt"_s);
    folder.writeFile(u"API_Transactions.txt"_s, queued.left(written));
    folder.writeFile(u"API_Transactions1.txt"_s, queueLines(7).mid(queued.size()));
    const kl::platform::journal::AppendJournal saves =
        kl::exporting::saveJournal(family.settings, family.log);
    QFile journal(saves.path);
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write(kl::test::savedJournal(
        {{queue, queued.mid(written), kl::platform::journal::FileRole::Queue}}));
    journal.close();
    ASSERT_TRUE(QFile::setPermissions(saves.path, QFile::ReadOwner | QFile::WriteOwner));

    EXPECT_TRUE(run(Command::UploadClockingsToCloud)) << result.toStdString();
    EXPECT_EQ(folder.readFile(u"API_Transactions.txt"_s), queued.left(written));
    EXPECT_EQ(sim.state()["uploaded"].toArray().size(), 2);

    const kl::platform::journal::JournalReplay replay =
        kl::platform::journal::rollBackInterruptedAppends(saves);
    EXPECT_TRUE(replay.notice.isEmpty() && replay.unsettled.isEmpty())
        << replay.notice.toStdString();
    ASSERT_FALSE(QFile::exists(saves.path));
    EXPECT_TRUE(run(Command::UploadClockingsToCloud)) << result.toStdString();
    EXPECT_FALSE(QFile::exists(queue));
    QStringList cards;
    for (const QJsonValue& clocking : sim.state()["uploaded"].toArray())
        cards << clocking.toObject()["CardNumber"].toString();
    cards.sort();
    QStringList expected;
    for (int card = 1000; card < 1007; ++card)
        expected << QString::number(card);
    EXPECT_EQ(cards, expected);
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

} // namespace
