// The face terminal's deletes by time range: none takes a clocking not yet saved, whatever the
// terminal stores while the download runs.
#include <QFile>
#include <QJsonDocument>

#include "device_common/pending_record.h"
#include "devices/face_terminal/face_download_fixture.h"

namespace kl::test {
namespace {

// A terminal that keeps to no time range, holding records stored out of time order a millisecond
// before, at and after a record it shows first: a delete never takes one unsaved, and the
// terminal is emptied, each span of saved times deleted as one range.
TEST_F(FaceDownloadTest, ATerminalIgnoringRangesLosesNoRecordNextToOneItShowed) {
    for (const qint64 offset : {-1, 0, 1}) {
        SCOPED_TRACE(offset);
        forgetEarlierDownloads();
        QJsonArray records = distinctRecords(120);
        records.append(record(March2022 + 5000 + offset, "late"));
        family.settings.PaginationSize = "20";
        startTerminal({{"records", records}, {"storedOrder", true}, {"ignoresRange", true}});
        ASSERT_TRUE(download()) << resultText.toStdString();
        EXPECT_EQ(resultText, "Download Complete, 121 clockings saved");
        EXPECT_TRUE(sim->records().isEmpty());
        expectNoneLostOrTwice(records);
        EXPECT_EQ(requests("/newDeleteRecordsByUnixTime").size(), 1);
    }
}

// A terminal that keeps to no time range, holding clockings of a morning and of an afternoon,
// stores a clocking stamped between them (its clock was set back, or it stored the clocking late)
// just as their delete comes: the delete never spans the hours between what was saved, so the
// clocking is saved too, once, and the terminal emptied.
TEST_F(FaceDownloadTest, AClockingStampedBetweenSavedOnesAtTheDeleteIsSavedNotDeleted) {
    QJsonArray records = distinctRecords(30);
    for (int n = 0; n < 30; ++n)
        records.append(record(March2022 + 5 * 3'600'000 + 1000 * n, QString("pm%1").arg(n)));
    for (const bool storedOrder : {false, true}) {
        SCOPED_TRACE(storedOrder ? "in stored order" : "in time order");
        forgetEarlierDownloads();
        startTerminal({{"records", records},
                       {"ignoresRange", true},
                       {"storedOrder", storedOrder},
                       {"backDatedOnDelete", QJsonArray{March2022 + 2 * 3'600'000}}});
        ASSERT_TRUE(download()) << resultText.toStdString();
        EXPECT_EQ(resultText, "Download Complete, 61 clockings saved");
        EXPECT_TRUE(sim->records().isEmpty());
        EXPECT_EQ(exported().filter(",back-1,").size(), 1);
        EXPECT_EQ(exported().size(), 61);
        QStringList deleted;
        for (const FaceRequest& request : requests("/newDeleteRecordsByUnixTime")) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            deleted << QString("%1 to %2")
                           .arg(body["startTime"].toString().toLongLong() - March2022)
                           .arg(body["endTime"].toString().toLongLong() - March2022);
        }
        EXPECT_EQ(deleted,
                  QStringList({"-1 to 29001", "17999999 to 18029001", "7199999 to 7200001"}));
    }
}

// A terminal that keeps to no time range stores a clocking stamped among those it listed (its
// clock was set back, or it stored the clocking late) once its reading has listed them to the
// end: the listing right before the delete shows it, so nothing is deleted, and the next run
// saves it, once.
TEST_F(FaceDownloadTest, AClockingStoredAmongSavedOnesAfterTheReadingIsNotDeleted) {
    const QJsonArray records = distinctRecords(60);
    for (const bool storedOrder : {false, true}) {
        SCOPED_TRACE(storedOrder ? "in stored order" : "in time order");
        forgetEarlierDownloads();
        startTerminal({{"records", records},
                       {"ignoresRange", true},
                       {"storedOrder", storedOrder},
                       {"backDatedAtEnd", March2022 + 10'500}});
        EXPECT_FALSE(download());
        EXPECT_EQ(resultText, "Clockings saved, but the terminal was not cleared: the terminal "
                              "took in a clocking stamped among the saved ones after it listed "
                              "them; the next download takes it; " +
                                  kl::device_common::SavedStayOnClock);
        EXPECT_EQ(sim->records().size(), 61);
        EXPECT_TRUE(requests("/newDeleteRecordsByUnixTime").isEmpty());
        ASSERT_TRUE(download()) << resultText.toStdString();
        EXPECT_TRUE(sim->records().isEmpty());
        EXPECT_EQ(exported().filter(",late,").size(), 1);
        EXPECT_EQ(exported().size(), 61);
    }
}

// A terminal that keeps to time ranges stores a clocking stamped inside a saved block's span (its
// clock was set back, or it stored the clocking late) after it has listed the block's range, or
// while the range is listed again right before its delete. The delete never takes it unsaved:
// this run or the next saves it, once, and the terminal is emptied.
TEST_F(FaceDownloadTest, AClockingStoredInASavedBlocksSpanBeforeItsDeleteIsNeverDeletedUnsaved) {
    const QJsonArray records = distinctRecords(60);
    struct Case {
        const char* name;
        QJsonObject terminal;
        // The listing answer after which the clocking comes in: the first block's head is the
        // first, its range's two pages the second and third.
        int afterFind;
    };
    const QList<Case> cases{
        {"after the block's range is listed", {}, 3},
        {"the end time left out, after the block's range is listed",
         {{"endTimeInclusive", false}},
         3},
        {"in stored order, after the block's range is listed", {{"storedOrder", true}}, 3},
        {"while the range is listed again", {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEarlierDownloads();
        QJsonObject terminal = c.terminal;
        terminal["records"] = records;
        terminal["storedAfterFind"] = QJsonArray{
            QJsonObject{{"find", c.afterFind}, {"time", March2022 + 10'500}, {"personId", "late"}}};
        startTerminal(terminal);
        QJsonArray all = records;
        all.append(record(March2022 + 10'500, "late"));
        download();
        expectNoneLostOrTwice(all);
        if (!sim->records().isEmpty()) {
            ASSERT_TRUE(download()) << resultText.toStdString();
        }
        EXPECT_TRUE(sim->records().isEmpty());
        EXPECT_EQ(exported().filter(",late,").size(), 1);
        EXPECT_EQ(exported().size(), 61);
    }
}

// People clock while a download runs, their records stamped with the terminal's present time.
// A record stamped long before or far ahead of the others never stretches a delete over the
// present: every clocking made during the download is saved, once.
TEST_F(FaceDownloadTest, AnOddTimeNeverStretchesADeleteOverClockingsMadeDuringTheDownload) {
    const qint64 now = QDateTime(QDate(2024, 9, 20), QTime(9, 0)).toMSecsSinceEpoch();
    QJsonArray records;
    for (int n = 0; n < 10; ++n)
        records.append(record(now - 3'600'000 + 1000 * n, QString::number(n)));
    records.append(
        record(QDateTime(QDate(2000, 6, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(), "old"));
    records.append(record(now + 3 * 86'400'000, "ahead"));
    for (const auto& [name, scenario] : terminalsOfEveryListing()) {
        SCOPED_TRACE(name);
        forgetEarlierDownloads();
        QJsonObject terminal = scenario;
        terminal["records"] = records;
        terminal["clockingsOnDelete"] = 2;
        terminal["terminalTime"] = now;
        startTerminal(terminal);
        ASSERT_TRUE(download()) << resultText.toStdString();
        EXPECT_TRUE(sim->records().isEmpty());
        QStringList persons;
        for (const QString& line : exported())
            persons << line.section(',', 2, 2);
        persons.sort();
        EXPECT_EQ(persons, QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "live-1",
                                        "live-2"}));
    }
}

// A clocking saved and not cleared before its identity held all the terminal gives is still
// known by the name the pending record gave it then: it is deleted, not exported again.
TEST_F(FaceDownloadTest, AClockingAPendingRecordNamedTheOldWayIsNotSavedAgain) {
    const QJsonArray records = distinctRecords(3);
    QFile pending(device_common::PendingRecord(clock).path());
    ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
    pending.write(QByteArray::number(March2022 + 1000) + "|1\n");
    pending.close();
    startTerminal({{"records", records}});
    ASSERT_TRUE(download()) << resultText.toStdString();
    EXPECT_EQ(exported(), QStringList({"0001.0002,I,0,05/03/2022,14:07:09,,,,,,",
                                       "0001.0002,I,2,05/03/2022,14:07:11,,,,,,"}));
    EXPECT_TRUE(sim->records().isEmpty());
}

TEST_F(FaceDownloadTest, OneRecordIsDeletedFromJustBeforeToJustAfterIt) {
    startTerminal({{"records", QJsonArray{record(March2022)}}});
    ASSERT_TRUE(download());
    EXPECT_EQ(progressLines(),
              QStringList{"Clock # 1.2 > Received Block 1 (1 transaction) > Saved"});
    const QList<FaceRequest> deletes = requests("/newDeleteRecordsByUnixTime");
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes[0].port, sim->clockPort());
    EXPECT_EQ(deletes[0].body, R"({"pass":"1234","personId":"-1","startTime":"1646453228999",)"
                               R"("endTime":"1646453229001","model":"-1"})");
}

} // namespace
} // namespace kl::test
