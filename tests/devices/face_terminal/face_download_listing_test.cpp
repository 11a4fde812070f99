// The face terminal's download against its simulator, every way a terminal may list and page its
// records: each record saved once and the terminal emptied.
#include <QJsonArray>

#include "devices/face_terminal/face_download_fixture.h"

namespace kl::test {
namespace {

TEST_F(FaceDownloadTest, BlocksAreSavedThenDeletedByTheirTimeRangeInEitherEndTimeReading) {
    for (const bool inclusive : {true, false}) {
        SCOPED_TRACE(inclusive);
        forgetEarlierDownloads();
        clearLines();
        startTerminal({{"generate", 120}, {"endTimeInclusive", inclusive}});
        ASSERT_TRUE(download());
        EXPECT_EQ(resultText, "Download Complete, 120 clockings saved");
        EXPECT_EQ(progressLines(),
                  QStringList({"Clock # 1.2 > Received Block 1 (50 transactions) > Saved",
                               "Clock # 1.2 > Received Block 2 (50 transactions) > Saved",
                               "Clock # 1.2 > Received Block 3 (20 transactions) > Saved"}));
        const QString query = "&pass=1234&startTime=0&endTime=0&model=-1&order=1";
        QStringList blocks;
        for (const FaceRequest& request : requests("/newFindRecords"))
            if (request.path.endsWith(query))
                blocks << request.path;
        EXPECT_EQ(blocks, QStringList(4, "/newFindRecords?personId=-1&length=50&index=0" + query));
        EXPECT_EQ(requests("/newDeleteRecordsByUnixTime").size(), 3);
        EXPECT_TRUE(sim->records().isEmpty());
        const QString all = exportedText();
        EXPECT_EQ(all.count("\r\n"), 120);
        EXPECT_TRUE(all.startsWith("0001.0002,I,1234,05/03/2022,14:07:09,,,,,,\r\n"));
        EXPECT_TRUE(all.endsWith("0001.0002,I,1234,05/03/2022,14:09:08,,,,,,\r\n"));
    }
}

TEST_F(FaceDownloadTest, RecordsSharingTheBlockEdgeAreNeitherLostNorWrittenTwice) {
    for (const bool inclusive : {true, false}) {
        SCOPED_TRACE(inclusive);
        forgetEarlierDownloads();
        QJsonArray records;
        for (int n = 0; n < 120; ++n)
            records.append(record(March2022 + 1000 * (n - (n == 50 ? 1 : 0)), QString::number(n)));
        // Two records at one millisecond next to another.
        records.append(record(March2022 + 200'000));
        records.append(record(March2022 + 200'001, "a"));
        records.append(record(March2022 + 200'001, "b"));
        startTerminal({{"records", records}, {"endTimeInclusive", inclusive}});
        ASSERT_TRUE(download()) << resultText.toStdString();
        EXPECT_TRUE(sim->records().isEmpty());
        const QStringList lines = exported();
        EXPECT_EQ(lines.size(), 123);
        EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 123);
    }
}

TEST_F(FaceDownloadTest, ATerminalCappingItsAnswersLosesNoRecordSharingTheEdgeOfAShortBlock) {
    for (const bool inclusive : {true, false}) {
        SCOPED_TRACE(inclusive);
        forgetEarlierDownloads();
        QJsonArray records = distinctRecords(45);
        // Records 19 and 20 in one second: the first answer of 20 stops between them.
        QJsonObject twentieth = records[20].toObject();
        twentieth["time"] = records[19].toObject()["time"];
        records[20] = twentieth;
        startTerminal({{"records", records}, {"maxLength", 20}, {"endTimeInclusive", inclusive}});
        ASSERT_TRUE(download()) << resultText.toStdString();
        EXPECT_TRUE(sim->records().isEmpty());
        expectNoneLostOrTwice(records);
    }
}

// The terminal lists the clockings in the order it stored them; one stored out of time order
// (its clock was set back) lies in the time range of a block that does not hold it, where the
// range delete would take it unsaved. Each is downloaded with the range that holds it.
TEST_F(FaceDownloadTest, RecordsOutOfTimeOrderAreDownloadedAndTheTerminalEmpties) {
    struct Case {
        const char* name;
        QJsonArray records;
        QString pageSize;
        int maxLength;
    };
    const auto lateAt = [](int count, int position, qint64 timeMs) {
        QJsonArray records = distinctRecords(count);
        records.insert(position, record(timeMs, "late"));
        return records;
    };
    const qint64 insideBlockOne = March2022 + 10'500;
    const qint64 dayBefore = March2022 - 86'400'000;
    QJsonArray oneInstant;
    for (int n = 0; n < 6; ++n)
        oneInstant.append(record(March2022, QString::number(n)));
    // After ten clockings the clock was set back a day: seven more follow, earlier than all.
    QJsonArray setBack = distinctRecords(10);
    for (int n = 0; n < 7; ++n)
        setBack.append(record(dayBefore + 1000 * n, QString("back%1").arg(n)));
    const QList<Case> cases{
        {"inside the block", lateAt(60, 30, insideBlockOne), "50", 50},
        {"right after the block", lateAt(60, 50, insideBlockOne), "50", 50},
        {"behind a capped answer", lateAt(60, 60, insideBlockOne), "50", 50},
        {"far on, blocks of 20", lateAt(90, 45, insideBlockOne), "20", 50},
        {"far on, answers of 100", lateAt(90, 70, insideBlockOne), "50", 100},
        {"answers of 20", lateAt(90, 70, insideBlockOne), "50", 20},
        {"a day before all", lateAt(60, 55, dayBefore), "50", 50},
        {"the clock set back", setBack, "50", 50},
        {"more at one time than a block holds", oneInstant, "5", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEarlierDownloads();
        family.settings.PaginationSize = c.pageSize;
        startTerminal({{"records", c.records}, {"storedOrder", true}, {"maxLength", c.maxLength}});
        EXPECT_TRUE(download()) << resultText.toStdString();
        EXPECT_EQ(resultText,
                  QString("Download Complete, %1 clockings saved").arg(c.records.size()));
        EXPECT_TRUE(sim->records().isEmpty());
        EXPECT_EQ(exported().size(), c.records.size());
        expectNoneLostOrTwice(c.records);
    }
}

// Whatever a terminal's listings leave open (what the index counts, how many records one answer
// holds, whether the time range is kept to), and with one record stored out of time order, every
// record is exported once and a delete never takes a record not saved. The terminal is emptied,
// unless it keeps to no range and its index gives no page past its first: then no delete could
// spare a record it has not shown, and what it showed is saved and left on it, said.
TEST_F(FaceDownloadTest, EveryWayOfListingGivesEachRecordOnceAndEmptiesTheTerminal) {
    QJsonArray records = distinctRecords(40);
    // Stored after the first block, its time inside the first block's range.
    records.insert(30, record(March2022 + 10'500, "late"));
    family.settings.PaginationSize = "20";
    for (const QString index : {"pages", "records", "ignored"}) {
        for (const int answers : {20, 7}) {
            for (const bool ignoresRange : {false, true}) {
                SCOPED_TRACE(QString("index counts %1, answers of %2%3")
                                 .arg(index)
                                 .arg(answers)
                                 .arg(ignoresRange ? ", range ignored" : "")
                                 .toStdString());
                forgetEarlierDownloads();
                startTerminal({{"records", records},
                               {"storedOrder", true},
                               {"index", index},
                               {"maxLength", answers},
                               {"ignoresRange", ignoresRange}});
                const bool emptied = index != "ignored" || !ignoresRange;
                EXPECT_EQ(download(), emptied) << resultText.toStdString();
                expectNoneLostOrTwice(records);
                if (emptied) {
                    EXPECT_EQ(resultText, "Download Complete, 41 clockings saved");
                    EXPECT_TRUE(sim->records().isEmpty());
                    EXPECT_EQ(exported().size(), records.size());
                } else {
                    EXPECT_EQ(resultText,
                              QString("Clockings saved, but the terminal was not cleared: the "
                                      "terminal keeps to no time range and its listing gives no "
                                      "page past its first %1, so a delete could take clockings "
                                      "it has not shown")
                                  .arg(answers));
                    EXPECT_TRUE(requests("/newDeleteRecordsByUnixTime").isEmpty());
                    EXPECT_EQ(exported().size(), answers);
                }
            }
        }
    }
}

// A terminal whose index counts records answers page 1 of a range with the records of page 0
// but one: they are not further records of the range (120 clockings once gave 2,760 lines).
TEST_F(FaceDownloadTest, ATerminalWhoseIndexCountsRecordsExportsEachClockingOnce) {
    startTerminal({{"generate", 120}, {"index", "records"}});
    ASSERT_TRUE(download()) << resultText.toStdString();
    EXPECT_EQ(resultText, "Download Complete, 120 clockings saved");
    const QStringList lines = exported();
    EXPECT_EQ(lines.size(), 120);
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 120);
    EXPECT_TRUE(sim->records().isEmpty());
    // Every listing after the first range's page 1 asks for index 0 alone.
    const QList<FaceRequest> finds = requests("/newFindRecords");
    for (qsizetype n = 3; n < finds.size(); ++n)
        EXPECT_TRUE(finds[n].path.contains("&index=0&")) << finds[n].path.toStdString();
}

// Records alike in every field are two clockings where one answer lists both, whatever the
// terminal's index counts.
TEST_F(FaceDownloadTest, RecordsAlikeInOneAnswerAreTwoClockingsWhateverTheIndexCounts) {
    QJsonArray records = distinctRecords(10);
    records.insert(4, records[3]);
    for (const QString index : {"pages", "records", "ignored"}) {
        SCOPED_TRACE(index.toStdString());
        forgetEarlierDownloads();
        startTerminal({{"records", records}, {"index", index}});
        ASSERT_TRUE(download()) << resultText.toStdString();
        EXPECT_TRUE(sim->records().isEmpty());
        EXPECT_EQ(exported().size(), 11);
        EXPECT_EQ(exported().count("0001.0002,I,3,05/03/2022,14:07:12,,,,,,"), 2);
    }
}

// A terminal that ignores the range and the index of a listing and fills every answer with
// records of one time shows nothing past them: the block is saved and left on it.
TEST_F(FaceDownloadTest, ATerminalShowingOneTimeInAFullAnswerKeepsItsSavedBlock) {
    QJsonArray records;
    for (int n = 0; n < 8; ++n)
        records.append(record(March2022, QString::number(n)));
    family.settings.PaginationSize = "5";
    startTerminal({{"records", records}, {"ignoresRange", true}, {"index", "ignored"}});
    EXPECT_FALSE(download());
    EXPECT_EQ(resultText, "Clockings saved, but the terminal was not cleared: more clockings "
                          "share one time than a block holds; " +
                              kl::device_common::SavedStayOnClock);
    EXPECT_TRUE(requests("/newDeleteRecordsByUnixTime").isEmpty());
    EXPECT_EQ(sim->records().size(), records.size());
    EXPECT_EQ(exported().size(), 5);
    expectNoneLostOrTwice(records);
}

// A terminal that keeps to no range is cleared once its whole listing is saved; one that answers
// that delete but keeps its records ends the download there, and the download after it writes
// nothing twice.
TEST_F(FaceDownloadTest, ATerminalKeepingWhatItWasToldToDeleteEndsTheDownload) {
    const QJsonArray records = distinctRecords(60);
    startTerminal({{"records", records},
                   {"ignoresRange", true},
                   {"faults", QJsonObject{{"POST /newDeleteRecordsByUnixTime",
                                           QJsonObject{{"noopDelete", true}, {"times", 1}}}}}});
    EXPECT_FALSE(download());
    EXPECT_EQ(resultText, "Clockings saved, but the terminal was not cleared: it still lists "
                          "clockings it was told to delete; " +
                              kl::device_common::SavedStayOnClock);
    EXPECT_EQ(sim->records().size(), 60);
    EXPECT_EQ(exported().size(), 60);

    EXPECT_TRUE(download()) << resultText.toStdString();
    EXPECT_TRUE(sim->records().isEmpty());
    expectNoneLostOrTwice(records);
}

// A terminal that keeps to no range is deleted in the clear of its reading's last block, so the
// download sees that delete as it sees every other: the block is said once its delete went out,
// and a delete the terminal did not carry out is said on its line.
TEST_F(FaceDownloadTest, ATerminalReadWholeIsDeletedInTheClearOfItsReadingsLastBlock) {
    QList<qsizetype> deletesWhenSaid;
    listening.onProgress = [&](const QString&) {
        if (sim)
            deletesWhenSaid << requests("/newDeleteRecordsByUnixTime").size();
    };
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "the delete answered, the records kept" : "the delete carried out");
        forgetEarlierDownloads();
        clearLines();
        deletesWhenSaid.clear();
        QJsonObject terminal{{"records", distinctRecords(60)}, {"ignoresRange", true}};
        if (kept)
            terminal["faults"] = QJsonObject{
                {"POST /newDeleteRecordsByUnixTime", QJsonObject{{"noopDelete", true}}}};
        startTerminal(terminal);
        EXPECT_EQ(download(), !kept) << resultText.toStdString();
        EXPECT_EQ(progressLines(),
                  QStringList({"Clock # 1.2 > Received Block 1 (50 transactions) > Saved",
                               QString("Clock # 1.2 > Received Block 2 (10 transactions) > Saved") +
                                   (kept ? " > Failed to clear!" : "")}));
        EXPECT_EQ(deletesWhenSaid, QList<qsizetype>({0, 1}));
        EXPECT_EQ(sim->records().size(), kept ? 60 : 0);
    }
}

TEST_F(FaceDownloadTest, RecordsTheTerminalListsApartAreNeverMerged) {
    QJsonArray records = distinctRecords(10);
    // Listed twice: the terminal holds two clockings alike in every field.
    records.append(records[3]);
    // The same person at the same instant clocking out, and with a field only it carries.
    records.append(record(March2022 + 3000, "3", "2"));
    QJsonObject withMore = record(March2022 + 3000, "3");
    withMore["isPass"] = false;
    records.append(withMore);
    startTerminal({{"records", records}});
    ASSERT_TRUE(download()) << resultText.toStdString();
    EXPECT_EQ(progressLines(),
              QStringList{"Clock # 1.2 > Received Block 1 (13 transactions) > Saved"});
    EXPECT_TRUE(sim->records().isEmpty());
    const QStringList lines = exported();
    EXPECT_EQ(lines.size(), 13);
    EXPECT_EQ(lines.count("0001.0002,I,3,05/03/2022,14:07:12,,,,,,"), 3);
    EXPECT_EQ(lines.count("0001.0002,O,3,05/03/2022,14:07:12,,,,,,"), 1);

    // Served again after a delete whose answer was lost: nothing is written twice.
    startTerminal({{"records", records}});
    ASSERT_TRUE(download()) << resultText.toStdString();
    EXPECT_EQ(exported().size(), 13);
    EXPECT_TRUE(sim->records().isEmpty());
}

} // namespace
} // namespace kl::test
