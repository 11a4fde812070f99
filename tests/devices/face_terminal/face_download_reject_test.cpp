// Records of the face terminal whose time cannot be used: kept in the reject file, left on the
// terminal, never holding back the clockings behind them.
#include <QFile>
#include <QRegularExpression>

#include "devices/face_terminal/face_download_fixture.h"

namespace kl::test {
namespace {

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

} // namespace
} // namespace kl::test
