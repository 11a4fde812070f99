// ZKTeco records the export cannot take as stored, or that no record layout reads: kept aside
// or left on the clock, never holding back the good ones.
#include <gtest/gtest.h>

#include "zk_branch_fixture.h"

using namespace std::chrono_literals;

namespace kl::test {
namespace {

// A record the export cannot take as stored goes to the reject file with its reason and the
// clock's address; the others are exported, and the clock is cleared of all.
TEST_F(ZkBranch, AnOddRecordIsKeptInTheRejectFileAndTheClockIsCleared) {
    const QString later = QDateTime::currentDateTime().addDays(2).toString("yyyy-MM-dd HH:mm:ss");
    struct Case {
        const char* name;
        QString record;
        QString kept;
    };
    const QList<Case> cases = {
        {"a quote in the user ID", R"({"user": "12\"34", "time": "2022-03-05 09:00:00"})",
         "a user ID with a quote, a comma or a control character, which the export cannot "
         "carry - 0001.0001,I,12\"34,05/03/2022,09:00:00,,,,,,"},
        {"a comma in the user ID", R"({"user": "12,34", "time": "2022-03-05 09:00:00"})",
         "0001.0001,I,12,34,05/03/2022,09:00:00,,,,,,"},
        {"a CR in the user ID", R"({"user": "12\r34", "time": "2022-03-05 09:00:00"})",
         "0001.0001,I,12[0D]34,05/03/2022,09:00:00,,,,,,"},
        {"dated 2031", R"({"user": "77", "time": "2031-01-02 09:00:00"})",
         "the time 02/01/2031 09:00:00, more than 36 hours ahead of this computer's clock - "
         "0001.0001,I,77,02/01/2031,09:00:00,,,,,,"},
        {"two days ahead", QString(R"({"user": "77", "time": "%1"})").arg(later),
         "more than 36 hours ahead of this computer's clock"},
        {"dated 2000", R"({"user": "77", "time": "2000-06-01 09:00:00"})",
         "the time 01/06/2000 09:00:00, before 2001 - 0001.0001,I,77,01/06/2000,09:00:00,,,,,,"},
        {"no user ID", R"({"user": "", "time": "2022-03-05 09:00:00"})",
         "no user ID - 0001.0001,I,,05/03/2022,09:00:00,,,,,,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        QFile::remove(clockings.rejectPath());
        ASSERT_TRUE(startClock(QString(OneRecord) + ", " + c.record));
        // The packet log goes on from the case before.
        const qsizetype before = clock.codes().size();
        EXPECT_TRUE(dispatch(7));
        EXPECT_EQ(exported(), "0001.0001,O,1234,05/03/2022,08:01:02,,,,,,\r\n");
        EXPECT_EQ(rejected().count("\r\n"), 1) << rejected().toStdString();
        EXPECT_TRUE(rejected().contains(" - clock 0001.0001 - ")) << rejected().toStdString();
        EXPECT_TRUE(rejected().contains(c.kept)) << rejected().toStdString();
        EXPECT_TRUE(lines().contains("Clock # 1.1  - Download completed"))
            << lines().join("|").toStdString();
        EXPECT_EQ(clock.codes().mid(before).count(15), 1);
        EXPECT_EQ(resultMessages(), QStringList({"1 clocking kept out of the payroll file in "
                                                 "Rejected_Transactions.txt",
                                                 "1 clocking saved", "Success"}));
        // The clock served nothing more; a rerun writes neither file again.
        EXPECT_TRUE(dispatch(7));
        EXPECT_EQ(exported().count("\r\n"), 1);
        EXPECT_EQ(rejected().count("\r\n"), 1);
    }
}

// A record kept aside that the clock still serves went to no payroll file: the next run leaves
// it out as kept aside before, never as saved before, and "saved" counts only what reached
// the payroll file.
TEST_F(ZkBranch, ARecordKeptAsideAndServedAgainIsNeverCalledSaved) {
    for (const char* odd : {R"({"user": "77", "time": "2000-06-01 09:00:00"})",
                            R"({"user": "", "time": "2022-03-05 09:00:00"})"}) {
        SCOPED_TRACE(odd);
        startAfresh();
        QFile::remove(clockings.rejectPath());
        ASSERT_TRUE(startClock(QString(OneRecord) + ", " + odd, R"("clearKeepsRecords": true)"));
        dispatch(7);
        dispatch(7);
        EXPECT_EQ(exported().count("\r\n"), 1);
        EXPECT_EQ(rejected().count("\r\n"), 1);
        EXPECT_EQ(
            resultMessages(),
            QStringList({"1 clocking kept out of the payroll file in Rejected_Transactions.txt",
                         "1 clocking saved", "FAILED!", "1 clocking left out as saved before",
                         "1 clocking left out as kept aside before in Rejected_Transactions.txt",
                         "0 clockings saved", "FAILED!"}));
    }
}

// A clock whose odd records outnumber its good ones (its own clock jumped to 2031, user IDs with
// a quote or a control character) is downloaded all the same: each odd record goes to the
// reject file, the good ones to the export, and the clock is cleared.
TEST_F(ZkBranch, MostlyOddRecordsNeverKeepTheGoodOnesOnTheClock) {
    QStringList records{OneRecord};
    for (int n = 0; n < 6; ++n)
        records << QString(R"({"user": "7%1", "time": "2031-01-02 09:00:0%1"})").arg(n);
    records << R"({"user": "12\"34", "time": "2022-03-05 09:00:00"})"
            << R"({"user": "12\u000134", "time": "2022-03-05 09:00:01"})";
    ASSERT_TRUE(startClock(records.join(',')));
    EXPECT_TRUE(dispatch(7));
    EXPECT_EQ(exported(), "0001.0001,O,1234,05/03/2022,08:01:02,,,,,,\r\n");
    EXPECT_EQ(rejected().count("\r\n"), 8) << rejected().toStdString();
    EXPECT_EQ(rejected().count("more than 36 hours ahead of this computer's clock"), 6);
    EXPECT_EQ(rejected().count("a user ID with a quote, a comma or a control character"), 2);
    EXPECT_EQ(clock.codes().count(15), 1);
    EXPECT_EQ(resultMessages().last(), "Success");
}

// A record with an in/out state or verify method the notes do not list, or bytes left after its
// user ID's end, is a clocking like the others: all ten are saved and the clock is emptied.
TEST_F(ZkBranch, FieldsNobodyListedNeitherFailNorHoldTheClock) {
    struct Case {
        const char* name;
        QString record;
        QString line;
    };
    const QList<Case> cases = {
        {"in/out state 255",
         R"({"user": "1234", "state": 255, "verify": 1, "time": "2022-03-05 08:01:02"})",
         "0001.0001,,1234,05/03/2022,08:01:02,,,,,,"},
        {"verify method 40",
         R"({"user": "1234", "state": 1, "verify": 40, "time": "2022-03-05 08:01:02"})",
         "0001.0001,O,1234,05/03/2022,08:01:02,,,,,,"},
        {"bytes after the user ID's NUL",
         R"({"idBytes": "31323334 00 35363738 20 0000000000000000000000000000", "state": 0,
             "time": "2022-03-05 08:01:02"})",
         "0001.0001,I,1234,05/03/2022,08:01:02,,,,,,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        // The odd record early, then nine ordinary ones.
        ASSERT_TRUE(startClock(c.record, R"("generatedRecords": 9)"));
        EXPECT_TRUE(dispatch(7));
        const QStringList saved = exported().split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(saved.size(), 10) << lines().join("|").toStdString();
        EXPECT_EQ(saved.first(), c.line);
        EXPECT_EQ(resultMessages(), QStringList({"10 clockings saved", "Success"}));
        devices::zk::ZkClient probe{devices::zk::ZkTimeouts{1000ms, 500ms, 100ms}};
        qint32 held = -1;
        ASSERT_TRUE(probe.ConnectClock(clockRecord.IPAddress, 4370));
        ASSERT_TRUE(probe.ReadAttendanceCount(1, held));
        EXPECT_EQ(held, 0);
    }
}

// Ten 40-byte records whose padding holds more than zeros, and would read as 25 16-byte records
// but for their reserved bytes, on a clock that counts 25: both layouts give every record a
// user, and in both some record's padding holds what no clock was seen to store there, so not
// even the count tells which the clock stored: nothing is saved or cleared.
TEST_F(ZkBranch, ADataSetNoLayoutReadsIsNeitherSavedNorCleared) {
    const QString pair =
        R"({"userSn": 1, "idBytes": "3131 00e77c2a 0001 000000000000 05000000 bee77c2a 0100",
            "spareBytes": "06000000 bee77c2a", "verify": 1, "state": 0,
            "time": "2022-03-05 08:01:02"},
           {"userSn": 2, "idBytes": "3232 00000000 07000000 bee77c2a 0001 000000000000 0100",
            "spareBytes": "0000000000000000", "verify": 1, "state": 5,
            "time": "2022-03-05 07:57:52"})";
    ASSERT_TRUE(startClock(QStringList(5, pair).join(','), R"("countedRecords": 25)"));
    EXPECT_TRUE(dispatch(7));
    EXPECT_TRUE(lines().contains(
        "Clock # 1.1  - Download failed: the 400 bytes of attendance data read as 16 and 40-byte "
        "records alike, giving 25 and 10 records where the clock counts 25, and in each a record "
        "holds what no clock was seen to store: as 16-byte records, record 2 has bytes other than "
        "zero in its padding; as 40-byte records, record 1 has bytes other than zero in its "
        "padding: which the clock stored cannot be told"))
        << lines().join("|").toStdString();
    EXPECT_EQ(exported(), "");
    EXPECT_FALSE(clock.codes().contains(15));
    EXPECT_EQ(resultMessages(), QStringList({"0 clockings saved", "FAILED!"}));
}

// A 16-byte record of state 9 dated March 2024 reads as two 8-byte records too, the first of
// state 46: in each reading a record holds a state the notes do not name. A clock that counts one
// record is downloaded as 16-byte records and cleared, its record of state 9 exported with no
// direction like any state the notes do not name; one that counts three, which neither reading
// gives, fails every run naming both readings and the count, and keeps its record.
TEST_F(ZkBranch, TheClocksCountDecidesBetweenReadingsWithUnlistedStates) {
    pinned.advance(std::chrono::days(731));
    struct Case {
        const char* knobs;
        QString exported;
        QString said;
        QStringList results;
        qsizetype clears;
    };
    const QList<Case> cases{
        {R"("recordSize": 16)",
         "0001.0001,,1234,05/03/2024,08:01:02,,,,,,\r\n",
         "Clock # 1.1  - Download completed",
         {"1 clocking saved", "Success"},
         1},
        {R"("recordSize": 16, "countedRecords": 3)",
         "",
         "Clock # 1.1  - Download failed: the 16 bytes of attendance data read as 8 and 16-byte "
         "records alike, giving 2 and 1 records where the clock counts 3, and in each a record "
         "holds what no clock was seen to store: as 8-byte records, record 1 has the in/out state "
         "46; as 16-byte records, record 1 has the in/out state 9: which the clock stored cannot "
         "be told",
         {"0 clockings saved", "FAILED!", "0 clockings saved", "FAILED!"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knobs);
        startAfresh();
        const qsizetype clearsBefore = clock.codes().count(15);
        ASSERT_TRUE(startClock(
            R"({"user": "1234", "state": 9, "verify": 1, "time": "2024-03-05 08:01:02"})",
            c.knobs));
        for (qsizetype run = 0; run < c.results.size() / 2; ++run)
            EXPECT_TRUE(dispatch(7));
        EXPECT_TRUE(lines().contains(c.said)) << lines().join("|").toStdString();
        EXPECT_EQ(exported(), c.exported);
        EXPECT_EQ(rejected(), "");
        EXPECT_EQ(resultMessages(), c.results);
        EXPECT_EQ(clock.codes().count(15) - clearsBefore, c.clears);
    }
}

} // namespace
} // namespace kl::test
