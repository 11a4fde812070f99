// The face terminal's clocking requests and download against its simulator, every way a terminal
// may list, page and delete: over 500 lines, as the cases share one fixture and its helpers and
// read best beside one another.
#include <chrono>

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include "device_common/download_verdict.h"
#include "device_common/pending_record.h"
#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_terminal_fixture.h"
#include "support/pinned_clock.h"

namespace kl::test {
namespace {

using namespace devices::face_terminal;

constexpr qint64 March2022 = 1646453229000; // 05/03/2022 04:07:09 UTC

QJsonObject record(qint64 timeMs, const QString& personId = "1234",
                   const QString& attendanceId = "1") {
    return {{"time", timeMs}, {"personId", personId}, {"attendanceId", attendanceId}};
}

// A terminal of each way of listing a time range: in time order, in the order it stored its
// records, and ignoring the range asked for.
QList<QPair<const char*, QJsonObject>> terminalsOfEveryListing() {
    return {
        {"in time order", {}},
        {"in stored order", {{"storedOrder", true}}},
        {"ignoring ranges", {{"ignoresRange", true}}},
    };
}

TEST(UfaceLocalTime, OffsetsRoundingAndTheDaylightWindow) {
    model::TimeZoneRecord summer;
    summer.HasDaylightSaving = true;
    summer.DstStart = "01-Oct-2023";
    summer.DstEnd = "01-Apr-2024";
    // 01/10/2023 02:00:00 as milliseconds on the standard scale of an offset of 0.
    const qint64 opens = 1696125600000;
    struct Case {
        qint16 offset;
        bool daylight;
        qint64 timeMs;
        QString local;
    };
    const QList<Case> cases{
        {600, false, 0, "01/01/1970 10:00:00"},
        {-300, false, 0, "31/12/1969 19:00:00"},
        {0, false, 1499, "01/01/1970 00:00:01"},
        {0, false, 1500, "01/01/1970 00:00:02"},
        {0, false, 2500, "01/01/1970 00:00:02"},
        {0, true, opens, "01/10/2023 02:00:00"},
        {0, true, opens + 1000, "01/10/2023 03:00:01"},
        // A southern summer ends the next year: January lies inside it.
        {0, true, 1704067200000, "01/01/2024 01:00:00"},
        {0, true, 1711936800000, "01/04/2024 02:00:00"},
        // After 2038-01-19 03:14:07 UTC.
        {0, false, 2147483648000, "19/01/2038 03:14:08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeMs);
        model::TimeZoneRecord zone = c.daylight ? summer : model::TimeZoneRecord();
        zone.UtcOffsetMinutes = c.offset;
        FaceZoneRules rules;
        QString failure;
        ASSERT_TRUE(readFaceZoneRules(zone, rules, failure)) << failure.toStdString();
        EXPECT_EQ(faceLocalTime(rules, c.timeMs).toString("dd/MM/yyyy HH:mm:ss"), c.local);
    }
    summer.DstEnd = "April";
    FaceZoneRules rules;
    QString failure;
    EXPECT_FALSE(readFaceZoneRules(summer, rules, failure));
    EXPECT_TRUE(failure.contains("is not a pair of dates")) << failure.toStdString();
}

TEST(UfaceTransactionLines, FieldsDirectionsStrangersAndSeparatorsInAPerson) {
    const FaceZoneRules zone{.offsetSeconds = 600 * 60};
    QList<UfaceClockingRecord> records;
    for (const auto& [person, attendance] :
         QList<QPair<QString, QString>>{{"1234", "1"},
                                        {"1234", "6"},
                                        {"STRANGERBABY", "1"},
                                        {"strangerbaby", "2"},
                                        {"407,21", "5"},
                                        {"7\r\n0001.0002,I,999", "1"}}) {
        UfaceClockingRecord record;
        record.PersonId = person;
        record.Direction = faceDirection(attendance);
        record.TimeMs = March2022;
        record.LocalTime = faceLocalTime(zone, record.TimeMs);
        records << record;
    }
    EXPECT_EQ(strUface_BuildTransactionLines("0001.0002", records),
              "0001.0002,I,1234,05/03/2022,14:07:09,,,,,,\r\n"
              "0001.0002,,1234,05/03/2022,14:07:09,,,,,,\r\n"
              "0001.0002,O,strangerbaby,05/03/2022,14:07:09,,,,,,\r\n"
              "0001.0002,T,407\x1a"
              "21,05/03/2022,14:07:09,,,,,,\r\n"
              "0001.0002,I,7\x1a\x1a"
              "0001.0002\x1aI\x1a"
              "999,05/03/2022,14:07:09,,,,,,\r\n");
}

class FaceDownloadTest : public FaceTerminalTest {
protected:
    bool download() {
        FaceCall downloading = call();
        FaceDownload got;
        const bool result = blnUface_GetClockings(clockings, downloading, true, got);
        resultText = downloading.resultText;
        counts = got.verdict ? got.verdict->counts : std::nullopt;
        return result;
    }

    // What the last download() did with the records the terminal served.
    std::optional<model::ClockingCounts> counts;

    // The lines of the export file.
    QStringList exported() const { return clockings.exportedLines(); }
    QString exportedText() const {
        QFile file(clockings.exportPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    // The reject file.
    QString rejectedText() const { return QString::fromLatin1(clockings.rejectedBytes()); }

    // A new installation's first download: no export and no pending record of a download before.
    void forgetEarlierDownloads() {
        QFile::remove(clockings.exportPath());
        QFile::remove(device_common::PendingRecord(clock).path());
        family.flags.StopRequested = false;
    }

    QList<FaceRequest> requests(const QString& path) const {
        QList<FaceRequest> found;
        for (const FaceRequest& request : sim->journal())
            if (request.path.startsWith(path))
                found << request;
        return found;
    }

    // Each record of `given` (persons all different) is in the export exactly once, or still
    // on the terminal and in the export at most once.
    void expectNoneLostOrTwice(const QJsonArray& given) const {
        QHash<QString, int> exported;
        for (const QString& line : this->exported())
            ++exported[line.section(',', 2, 2)];
        QSet<QString> kept;
        for (const QJsonValue& held : sim->records())
            kept << held["personId"].toString();
        for (const QJsonValue& clocking : given) {
            const QString person = clocking["personId"].toString();
            SCOPED_TRACE(person.toStdString());
            EXPECT_EQ(exported.value(person), kept.contains(person) ? exported.value(person) : 1);
            EXPECT_LE(exported.value(person), 1);
        }
    }

    QString resultText;
};

// `count` records of persons "0", "1" and on, a second apart.
QJsonArray distinctRecords(int count) {
    QJsonArray records;
    for (int n = 0; n < count; ++n)
        records.append(record(March2022 + 1000 * n, QString::number(n)));
    return records;
}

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
                          "share one time than a block holds");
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
                          "clockings it was told to delete");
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

// A record whose time no clocking shows (before 2001, or further ahead of this computer's clock
// than a zone and drift allow) is kept in the reject file with the clock's address and its
// reason; the rest are saved and the terminal is emptied, whether it lists in time order, in
// the order it stored, or ignores the range of a listing. The clock is in GMT+10.
TEST_F(FaceDownloadTest, ARecordWithAnImplausibleTimeGoesToTheRejectFileAndTheFeedGoesOn) {
    const auto at = [](QDate date, QTime time) {
        return QDateTime(date, time, Qt::UTC).addSecs(-10 * 3600).toMSecsSinceEpoch();
    };
    const QJsonArray records{
        record(at(QDate(2024, 9, 20), QTime(8, 0)), "normal"),
        record(at(QDate(2000, 6, 1), QTime(10, 0)), "old"),
        record(at(QDate(2024, 9, 22), QTime(9, 0)), "ahead"),
        record(at(QDate(2024, 9, 21), QTime(9, 0)), "drifted"),
    };
    const QStringList rejectedLines{
        "0001.0002,I,old,01/06/2000,10:00:00,,,,,,",
        "the time 01/06/2000 10:00:00, before 2001",
        "0001.0002,I,ahead,22/09/2024,09:00:00,,,,,,",
        "the time 22/09/2024 09:00:00, more than 36 hours ahead of this computer's clock",
    };
    for (const auto& [name, scenario] : terminalsOfEveryListing()) {
        SCOPED_TRACE(name);
        forgetEarlierDownloads();
        QFile::remove(clockings.rejectPath());
        QJsonObject withRecords = scenario;
        withRecords["records"] = records;
        startTerminal(withRecords);
        ASSERT_TRUE(download()) << resultText.toStdString();
        EXPECT_TRUE(sim->records().isEmpty());
        QStringList exportedLines = exported();
        exportedLines.sort();
        EXPECT_EQ(exportedLines, QStringList({"0001.0002,I,drifted,21/09/2024,09:00:00,,,,,,",
                                              "0001.0002,I,normal,20/09/2024,08:00:00,,,,,,"}));
        const QString rejected = rejectedText();
        EXPECT_TRUE(rejected.contains("clock 0001.0002")) << rejected.toStdString();
        for (const QString& expected : rejectedLines)
            EXPECT_TRUE(rejected.contains(expected)) << expected.toStdString();
        EXPECT_FALSE(rejected.contains("normal"));
        EXPECT_FALSE(rejected.contains("drifted"));
    }
}

// A record whose time is no number, or that has none, is kept in the reject file with its reason
// and the rest of the terminal is downloaded and cleared; no time range names it, so it stays on
// the terminal, and every download says so without writing it again.
TEST_F(FaceDownloadTest, ARecordWithoutAUsableTimeIsRejectedAndTheRestDownloaded) {
    QJsonArray records = distinctRecords(70);
    QJsonObject textTime = record(0, "text");
    textTime["time"] = "12:07";
    QJsonObject noTime = record(0, "none");
    noTime.remove("time");
    records.insert(3, textTime);
    records.insert(60, noTime);
    for (const auto& [name, scenario] : terminalsOfEveryListing()) {
        SCOPED_TRACE(name);
        forgetEarlierDownloads();
        QFile::remove(clockings.rejectPath());
        clearLines();
        QJsonObject terminal = scenario;
        terminal["records"] = records;
        startTerminal(terminal);
        for (const int run : {1, 2}) {
            SCOPED_TRACE(run);
            ASSERT_TRUE(download()) << resultText.toStdString();
            EXPECT_EQ(exported().size(), 70);
            expectNoneLostOrTwice(distinctRecords(70));
            QStringList kept;
            for (const QJsonValue& held : sim->records())
                kept << held["personId"].toString();
            kept.sort();
            EXPECT_EQ(kept, QStringList({"none", "text"}));
            const QString rejected = rejectedText();
            EXPECT_EQ(rejected.count("\r\n"), 2) << rejected.toStdString();
            EXPECT_TRUE(rejected.contains(R"(the clocking time "12:07" is not a time in )"
                                          R"(milliseconds)"))
                << rejected.toStdString();
            EXPECT_TRUE(rejected.contains(",I,none,")) << rejected.toStdString();
            int said = 0;
            const QRegularExpression note(" > (\\d+) clockings? without a usable time, left on "
                                          "the terminal$");
            for (const QString& line : progressLines())
                said += note.match(line).captured(1).toInt();
            EXPECT_EQ(said, 2 * run);
        }
    }
}

// `count` records whose time is a text, of persons "t0", "t1" and on.
QJsonArray untimedRecords(int count) {
    QJsonArray records;
    for (int n = 0; n < count; ++n) {
        QJsonObject untimed = record(0, QString("t%1").arg(n));
        untimed["time"] = "12:07";
        records.append(untimed);
    }
    return records;
}

// Records without a usable time at the head of the terminal's listing, a whole answer of them
// or more, never hold back those behind them: the listing is read past them, every run. They are
// kept in the reject file once, left on the terminal and said on every run, never counted as
// left out as saved before.
TEST_F(FaceDownloadTest, RecordsWithoutAUsableTimeAtTheHeadNeverHoldBackThoseBehind) {
    struct Case {
        const char* name;
        int untimed;
        int maxLength;
        QJsonObject terminal;
    };
    const QList<Case> cases{
        {"50 before 60, in time order", 50, 50, {}},
        {"50 before 60, in stored order", 50, 50, {{"storedOrder", true}}},
        {"50 before 60, ranges ignored", 50, 50, {{"ignoresRange", true}}},
        {"20 before 60, answers of 20", 20, 20, {}},
        {"120 before 60, index counting records", 120, 50, {{"index", "records"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEarlierDownloads();
        QFile::remove(clockings.rejectPath());
        QJsonArray records = untimedRecords(c.untimed);
        for (const QJsonValue& timed : distinctRecords(60))
            records.append(timed);
        QJsonObject terminal = c.terminal;
        terminal["records"] = records;
        terminal["maxLength"] = c.maxLength;
        startTerminal(terminal);
        for (const int run : {1, 2, 3}) {
            SCOPED_TRACE(run);
            clearLines();
            ASSERT_TRUE(download()) << resultText.toStdString();
            // Only what reached the payroll file is said as saved.
            EXPECT_EQ(resultText,
                      QString("Download Complete, %1 clockings saved; %2 clockings without a "
                              "usable time left on the terminal: remove them there "
                              "(Rejected_Transactions.txt holds them)")
                          .arg(run == 1 ? 60 : 0)
                          .arg(c.untimed))
                << resultText.toStdString();
            EXPECT_EQ(exported().size(), 60);
            expectNoneLostOrTwice(distinctRecords(60));
            EXPECT_EQ(sim->records().size(), c.untimed);
            const QString rejected = rejectedText();
            EXPECT_EQ(rejected.count("\r\n"), c.untimed);
            ASSERT_TRUE(counts);
            EXPECT_EQ(counts->savedBefore, 0);
            int said = 0;
            const QRegularExpression note(" > (\\d+) clockings? without a usable time, left on "
                                          "the terminal$");
            for (const QString& line : progressLines())
                said += note.match(line).captured(1).toInt();
            EXPECT_EQ(said, c.untimed);
        }
    }
}

// One record without a usable time comes with every four clockings, and the terminal answers
// five at a time: the records kept aside pile up at the head of its listing, and every run
// still brings the clockings behind them to payroll.
TEST_F(FaceDownloadTest, AnOddRecordEveryRunNeverStopsTheClockings) {
    QJsonArray held;
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE(run);
        for (int n = 0; n < 4; ++n)
            held.append(record(March2022 + 1000 * (4 * run + n), QString("%1-%2").arg(run).arg(n)));
        QJsonObject odd = record(0, QString("odd%1").arg(run));
        odd["time"] = "12:07";
        held.append(odd);
        startTerminal({{"records", held}, {"maxLength", 5}});
        ASSERT_TRUE(download()) << resultText.toStdString();
        EXPECT_EQ(exported().size(), 4 * (run + 1));
        held = sim->records();
        EXPECT_EQ(held.size(), run + 1);
    }
}

// A terminal that lists nothing but its first records, whatever the index and range asked, gives
// no way past records without a usable time that fill its answer: the run fails and says how
// many block the terminal and that they must be removed there.
TEST_F(FaceDownloadTest, RecordsWithoutAUsableTimeThatBlockTheTerminalFailTheRun) {
    QJsonArray records = untimedRecords(50);
    for (const QJsonValue& timed : distinctRecords(10))
        records.append(timed);
    startTerminal({{"records", records}, {"index", "ignored"}, {"ignoresRange", true}});
    for (const int run : {1, 2}) {
        SCOPED_TRACE(run);
        EXPECT_FALSE(download());
        EXPECT_EQ(resultText, "50 clockings without a usable time block the terminal: its listing "
                              "gives no way past them, so the clockings behind them cannot be "
                              "reached; remove them on the terminal (Rejected_Transactions.txt "
                              "holds them)");
        EXPECT_EQ(sim->records().size(), 60);
        EXPECT_TRUE(exported().isEmpty());
    }
}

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
                              "them; the next download takes it");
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

TEST_F(FaceDownloadTest, AFailedSaveKeepsItsBlockAndTheRestOnTheTerminal) {
    startTerminal({{"generate", 120}});
    // The export folder goes once the first block is shown saved.
    listening.onProgress = [this](const QString& line) {
        if (line.contains("Received Block 1"))
            QDir().rename(folder.filePath("data"), folder.filePath("gone"));
    };
    EXPECT_FALSE(download());
    EXPECT_TRUE(resultText.startsWith("Failed to save clockings to file! ") &&
                resultText.contains(folder.filePath("data")))
        << resultText.toStdString();
    const QStringList progress = progressLines();
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress[0], "Clock # 1.2 > Received Block 1 (50 transactions) > Saved");
    EXPECT_EQ(progress[1], "Clock # 1.2 > Received Block 2 (50 transactions) > " + resultText);
    EXPECT_EQ(sim->records().size(), 70);
    EXPECT_EQ(requests("/newDeleteRecordsByUnixTime").size(), 1);
}

TEST_F(FaceDownloadTest, FailuresEndTheDownloadWithTheirReason) {
    struct Case {
        QJsonObject faults;
        QString resultText;
        qsizetype left;
    };
    const QJsonObject refuse{{"status", 500}, {"body", "{}"}};
    const QList<Case> cases{
        {{{"POST /newDeleteRecordsByUnixTime", refuse}},
         "Failed to clear! The terminal's server failed: status 500 Internal Server Error",
         60},
        // Block 1, its time range in two pages and again right before its delete, then block 2.
        {{{"GET /newFindRecords", QJsonObject{{"status", 404}, {"from", 6}}}},
         "Command not supported",
         10},
        // The end of block 1's time range, as the block is listed and right before its delete.
        {{{"GET /newFindRecords", QJsonObject{{"status", 404}, {"from", 3}}}},
         "Command not supported",
         60},
        {{{"GET /newFindRecords", QJsonObject{{"status", 404}, {"from", 5}}}},
         "Command not supported",
         60},
        // Block 1's range listed right before its delete without the block's records.
        {{{"GET /newFindRecords", QJsonObject{{"emptyList", true}, {"from", 4}, {"times", 1}}}},
         "Clockings saved, but the terminal was not cleared: the terminal listed the saved "
         "clockings' times otherwise right before their delete; the next download lists them "
         "again",
         60},
        {{{"GET /newFindRecords", QJsonObject{{"drop", true}}}},
         "The connection was reset before an answer came",
         60},
        // A terminal that answers the delete but keeps the records.
        {{{"POST /newDeleteRecordsByUnixTime", QJsonObject{{"noopDelete", true}}}},
         "the device served again what this download saved and cleared",
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QJsonDocument(c.faults).toJson().toStdString());
        forgetEarlierDownloads();
        startTerminal({{"generate", 60}, {"faults", c.faults}});
        EXPECT_FALSE(download());
        EXPECT_EQ(resultText, c.resultText);
        EXPECT_EQ(sim->records().size(), c.left);
        // Nothing is written twice.
        EXPECT_LE(exported().size(), 60);
    }
}

// However a delete goes wrong, the block stays saved, and the download after it writes no
// record twice: it deletes again what the terminal still holds.
TEST_F(FaceDownloadTest, ADeleteNotDoneEndsTheDownloadAndTheRerunWritesNothingTwice) {
    const QList<QPair<const char*, QJsonObject>> cases{
        {"refused", {{"status", 500}, {"body", "{}"}}},
        {"dropped", {{"drop", true}}},
        {"carried out, its answer lost", {{"dropAnswer", true}}},
        {"answered but not carried out", {{"noopDelete", true}}},
    };
    for (auto [name, fault] : cases) {
        SCOPED_TRACE(name);
        fault["times"] = 1;
        forgetEarlierDownloads();
        const QJsonArray records = distinctRecords(70);
        startTerminal({{"records", records},
                       {"faults", QJsonObject{{"POST /newDeleteRecordsByUnixTime", fault}}}});
        EXPECT_FALSE(download());
        EXPECT_EQ(exported().size(), 50);

        EXPECT_TRUE(download()) << resultText.toStdString();
        EXPECT_TRUE(sim->records().isEmpty());
        EXPECT_EQ(exported().size(), 70);
        expectNoneLostOrTwice(records);
    }
}

// A terminal that answers every delete and carries none out serves its records on every run:
// seven weeks later each is still known as saved, so each is exported once.
TEST_F(FaceDownloadTest, RecordsServedAgainSevenWeeksAfterFailedDeletesAreExportedOnce) {
    test::PinnedClock pinned(QDateTime::currentDateTimeUtc());
    forgetEarlierDownloads();
    startTerminal({{"records", distinctRecords(30)},
                   {"faults", QJsonObject{{"POST /newDeleteRecordsByUnixTime",
                                           QJsonObject{{"noopDelete", true}}}}}});
    for (const int day : {0, 46}) {
        SCOPED_TRACE(day);
        pinned.advance(std::chrono::days(day));
        download();
        const QStringList lines = exported();
        EXPECT_EQ(lines.size(), 30);
        EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 30);
    }
}

// A clocking saved 46 days ago whose delete the terminal refused is held back by the
// terminal, restarted and still loading its store, until a reading has gone past its place: it
// comes in at the head of the listing, pushing what was read one place on, and that reading
// never shows it. Such a listing is not whole, so the clocking stays known as saved and the
// next download, which is shown it, does not write it again.
TEST_F(FaceDownloadTest, AClockingLoadedBehindTheReadingIsNotForgottenAsGone) {
    const qint64 longAgo = March2022 - 86'400'000;
    struct Case {
        const char* name;
        QJsonObject terminal;
        // What the restarted terminal lists besides the clocking, none of it saved before:
        // records without a usable time, then clockings.
        int untimed;
        int timed;
        // The listing answer from which the terminal lists the clocking: one after the first
        // page of the download's last reading.
        int listedFrom;
        QString pageSize = "3";
    };
    const QList<Case> cases{
        // Each block is read from the head: the last reading goes past the records without a
        // usable time (answers 4 to 6).
        {"by time range, past records without a usable time", {{"storedOrder", true}}, 6, 0, 5},
        // Pages of two: pushed one place on, the terminal's second page looks like its first
        // from its second record on, as where the index counts records (answers 7 to 10).
        {"by time range, pages of two", {{"storedOrder", true}}, 6, 0, 8, "2"},
        // Found to keep to no range at its clockings (answer 7) and read whole to its end; the
        // delete's listings take answers 9 to 13, and the last reading (answers 14 to 16) shows
        // nothing new.
        {"read whole, past records without a usable time",
         {{"storedOrder", true}, {"ignoresRange", true}},
         6,
         3,
         15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEarlierDownloads();
        family.settings.PaginationSize = c.pageSize;
        QFile::remove(clockings.rejectPath());
        QJsonObject terminal = c.terminal;
        terminal["records"] = QJsonArray{record(longAgo, "held")};
        terminal["faults"] = QJsonObject{
            {"POST /newDeleteRecordsByUnixTime", QJsonObject{{"status", 500}, {"body", "{}"}}}};
        startTerminal(terminal);
        download();
        ASSERT_EQ(exported().filter(",held,").size(), 1);

        pinned.advance(std::chrono::days(46));
        QJsonObject held = record(longAgo, "held");
        held["listedFrom"] = c.listedFrom;
        terminal = c.terminal;
        QJsonArray restarted = untimedRecords(c.untimed);
        restarted.prepend(held);
        for (const QJsonValue& clocking : distinctRecords(c.timed))
            restarted.append(clocking);
        terminal["records"] = restarted;
        startTerminal(terminal);
        EXPECT_TRUE(download()) << resultText.toStdString();
        ASSERT_TRUE(counts);
        // The clocking came in while this download read the terminal, and it was not shown.
        EXPECT_GE(requests("/newFindRecords").size(), c.listedFrom);
        EXPECT_EQ(counts->savedBefore, 0);

        EXPECT_TRUE(download()) << resultText.toStdString();
        ASSERT_TRUE(counts);
        EXPECT_EQ(counts->saved, 0);
        EXPECT_EQ(exported().filter(",held,").size(), 1);
    }
}

// Run 1 saves a block and its delete fails; run 2 finds the terminal listing nothing once (a
// terminal just restarted, or busy); run 3 is served the saved block again: it is skipped and
// deleted, and every record is exported once.
TEST_F(FaceDownloadTest, ASavedBlockServedAgainAfterAnEmptyListingIsExportedOnce) {
    const QJsonArray records = distinctRecords(70);
    startTerminal(
        {{"records", records},
         {"faults", QJsonObject{{"POST /newDeleteRecordsByUnixTime",
                                 QJsonObject{{"status", 500}, {"body", "{}"}, {"times", 1}}},
                                {"GET /newFindRecords",
                                 QJsonObject{{"emptyList", true}, {"from", 6}, {"times", 1}}}}}});
    EXPECT_FALSE(download());
    EXPECT_EQ(exported().size(), 50);
    EXPECT_TRUE(download()) << resultText.toStdString();
    EXPECT_EQ(sim->records().size(), 70);
    EXPECT_TRUE(download()) << resultText.toStdString();
    EXPECT_TRUE(sim->records().isEmpty());
    EXPECT_EQ(exported().size(), 70);
    expectNoneLostOrTwice(records);
}

TEST_F(FaceDownloadTest, AnAnswerThatCannotBeReadFailsTheDownloadAndDeletesNothing) {
    struct Case {
        const char* name;
        QJsonObject answer;
        int from;
    };
    const QList<Case> cases{
        {"cut short",
         {{"body", R"({"code":"LAN_SUS-0","msg":"success","data":{"records":[{"personId":"1",)"
                   R"("time":16464)"}},
         1},
        {"not UTF-8",
         {{"body", "{\"msg\":\"caf\u00e9\",\"data\":{\"records\":[]}}"}, {"latin1", true}},
         1},
        {"records as an object",
         {{"body",
           QJsonObject{{"msg", "success"}, {"data", QJsonObject{{"records", record(March2022)}}}}}},
         1},
        // The listing of the first block's time range.
        {"cut short after a block", {{"body", R"({"data":{"records":[)"}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEarlierDownloads();
        QJsonObject fault = c.answer;
        fault["from"] = c.from;
        fault["times"] = 1;
        startTerminal({{"generate", 60}, {"faults", QJsonObject{{"GET /newFindRecords", fault}}}});
        EXPECT_FALSE(download());
        EXPECT_EQ(resultText, "The terminal's answer could not be read: no clockings taken");
        EXPECT_TRUE(exported().isEmpty());
        EXPECT_TRUE(requests("/newDeleteRecordsByUnixTime").isEmpty());
        EXPECT_EQ(sim->records().size(), 60);
    }
}

// A listing whose record nests deeper than any answer, or holds more members than any record
// (answered once, in front of the terminal's own records), is a damaged answer: the download
// fails saying so, at once, without exhausting the stack or the processor, and deletes
// nothing; the next run downloads normally.
TEST_F(FaceDownloadTest, ARecordNestedTooDeepOrTooLargeIsADamagedAnswerAndTheNextRunDownloads) {
    QByteArray manyMembers;
    for (int n = 0; n < 400'000; ++n)
        manyMembers += "\"m" + QByteArray::number(n) + "\":0,";
    const struct {
        const char* name;
        QByteArray inFront;
    } cases[] = {
        {"nested 50,000 deep",
         "\"deep\":" + QByteArray(50'000, '[') + QByteArray(50'000, ']') + ","},
        {"400,000 members", manyMembers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEarlierDownloads();
        const QByteArray body = R"({"code":"LAN_SUS-0","msg":"success","success":true,)"
                                R"("data":{"records":[{)" +
                                c.inFront + R"("personId":"9","time":1646453229000}]}})";
        startTerminal({{"generate", 60},
                       {"faults", QJsonObject{{"GET /newFindRecords",
                                               QJsonObject{{"body", QString::fromLatin1(body)},
                                                           {"times", 1}}}}}});
        QElapsedTimer took;
        took.start();
        EXPECT_FALSE(download());
        EXPECT_LT(took.elapsed(), 20'000);
        EXPECT_EQ(resultText, "The terminal's answer could not be read: no clockings taken");
        EXPECT_TRUE(exported().isEmpty());
        EXPECT_TRUE(requests("/newDeleteRecordsByUnixTime").isEmpty());

        EXPECT_TRUE(download()) << resultText.toStdString();
        EXPECT_EQ(exported().size(), 60);
        EXPECT_TRUE(sim->records().isEmpty());
    }
}

TEST_F(FaceDownloadTest, ATerminalServingNewRecordsOnEveryFetchEndsAtTheTimeLimit) {
    startTerminal({{"generate", 50}, {"growEveryFetch", 50}});
    // The clock's time-out of 3 s allows 3 hours; each block here takes 50 minutes.
    listening.onProgress = [this](const QString&) {
        pinned.advance(std::chrono::minutes(50));
    };
    EXPECT_FALSE(download());
    EXPECT_EQ(resultText, "the device kept serving clockings: stopped at the time limit after 200");
    EXPECT_EQ(requests("/newDeleteRecordsByUnixTime").size(), 4);
    // Each record created is in the export once or still on the terminal.
    const QStringList lines = exported();
    EXPECT_EQ(lines.size(), 200);
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), lines.size());
    EXPECT_EQ(lines.size() + sim->records().size(), 50 + 50 * requests("/newFindRecords").size());
}

// STOP while the terminal holds back the delete of a saved block: the wait ends at once, and
// the delete is not taken for done. Every record is in the export once after the rerun.
TEST_F(FaceDownloadTest, StopDuringAHeldDeleteEndsTheDownloadAtOnce) {
    for (const int block : {1, 2}) {
        SCOPED_TRACE(block);
        forgetEarlierDownloads();
        const QJsonArray records = distinctRecords(150);
        // The terminal serves one request at a time: it carries the held delete out after 10 s
        // (far longer than STOP may take), and only then answers the rerun.
        const QJsonObject heldDelete{{"delay", 10}, {"from", block}, {"times", 1}};
        startTerminal({{"records", records},
                       {"faults", QJsonObject{{"POST /newDeleteRecordsByUnixTime", heldDelete}}}});
        QElapsedTimer sinceStop;
        QTimer stopDuringTheDelete;
        QObject::connect(&stopDuringTheDelete, &QTimer::timeout, [&] {
            if (!family.flags.StopRequested &&
                requests("/newDeleteRecordsByUnixTime").size() >= block) {
                family.flags.StopRequested = true;
                sinceStop.start();
            }
        });
        stopDuringTheDelete.start(10);
        EXPECT_FALSE(download());
        stopDuringTheDelete.stop();
        ASSERT_TRUE(sinceStop.isValid());
        EXPECT_LT(sinceStop.elapsed(), 5'000);
        EXPECT_EQ(resultText, "Stopped; " + device_common::ClearNotConfirmed);
        EXPECT_EQ(sim->records().size(), 150 - 50 * (block - 1));

        family.flags.StopRequested = false;
        ASSERT_TRUE(download()) << resultText.toStdString();
        EXPECT_TRUE(sim->records().isEmpty());
        EXPECT_EQ(exported().size(), 150);
        expectNoneLostOrTwice(records);
    }
}

// STOP while the terminal holds back its answer to a listing: the listing is abandoned, what was
// saved before is gone from the terminal and in the export once, the rest stays there, and a
// rerun brings it, each record once. (The driver's tests hold STOP at every step of a download
// to this.)
TEST_F(FaceDownloadTest, StopDuringAListingKeepsTheRestOnTheTerminalForTheRerun) {
    forgetEarlierDownloads();
    const QJsonArray records = distinctRecords(300);
    // A slow listing is the behaviour under test: the terminal answers its sixth, the second
    // block's (after the first block's listing and its range's two pages, listed once to check
    // and once again right before the delete), a second late.
    const QJsonObject heldBack{{"delay", 1}, {"from", 6}, {"times", 1}};
    startTerminal(
        {{"records", records}, {"faults", QJsonObject{{"GET /newFindRecords", heldBack}}}});
    QTimer stopDuringTheListing;
    QObject::connect(&stopDuringTheListing, &QTimer::timeout, [&] {
        if (requests("/newFindRecords").size() >= 6)
            family.flags.StopRequested = true;
    });
    stopDuringTheListing.start(10);
    EXPECT_FALSE(download());
    stopDuringTheListing.stop();
    EXPECT_EQ(resultText, "Stopped");
    family.flags.StopRequested = false;
    // At least the first block was saved and deleted before the listing STOP broke off.
    const qsizetype left = sim->records().size();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 300);
    EXPECT_EQ(exported().size(), 300 - left);

    ASSERT_TRUE(download()) << resultText.toStdString();
    EXPECT_TRUE(sim->records().isEmpty());
    EXPECT_EQ(exported().size(), 300);
    expectNoneLostOrTwice(records);
}

TEST_F(FaceDownloadTest, ABadBlockSizeOrClockAddressIsRefusedBeforeAnyRequest) {
    startTerminal({{"generate", 3}});
    for (const QString size : {"0", "51", "x", ""}) {
        family.settings.PaginationSize = size;
        EXPECT_FALSE(download());
        EXPECT_TRUE(resultText.contains("PaginationSize must be 1 to 50"))
            << resultText.toStdString();
    }
    family.settings.PaginationSize = "50";
    // Lines that could not be built would be an empty text the export takes as written.
    clock.SiteNumber = "x";
    EXPECT_FALSE(download());
    EXPECT_TRUE(sim->journal().isEmpty());
    EXPECT_EQ(sim->records().size(), 3);
}

TEST_F(FaceDownloadTest, AnEmptyTerminalCompletesWithNothingWritten) {
    startTerminal();
    EXPECT_TRUE(download());
    EXPECT_EQ(resultText, "Download Complete, 0 clockings saved");
    EXPECT_TRUE(exported().isEmpty());
    EXPECT_TRUE(progressLines().isEmpty());
}

TEST_F(FaceDownloadTest, TheCheckSetsPendingOnlyWhenTheTerminalHoldsRecords) {
    for (const int held : {0, 2}) {
        startTerminal({{"generate", held}});
        FaceCall checking = call();
        QString pending;
        EXPECT_TRUE(blnUface_CheckIfClockings(checking, pending));
        EXPECT_EQ(pending, held ? "True" : "");
    }
}

} // namespace
} // namespace kl::test
