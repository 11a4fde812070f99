/*
 * Tests the helpers that turn queue-file lines into clockings and claim queue files for the
 * worker. Single field sets are checked into transaction records, and rows are split on separators
 * and quotes. A whole work file is read into accepted and refused lines, and rows are sorted into
 * bulk records. Dates are written as each engine's literal, and queue files are claimed into the
 * one work file. Tests that touch files run inside a TempProgramFolder, so queue and work files
 * live in a throwaway program folder.
 */
#include "external_db/clocking_fields.h"

#include <gtest/gtest.h>

#include <QFile>

#include "external_db/clocking_readers.h"
#include "external_db/sql_text.h"
#include "external_db/work_files.h"
#include "platform/journal/append_transaction.h"
#include "platform/program_folder.h"
#include "support/planted_files.h"
#include "support/temp_program_folder.h"

namespace kl::external_db {
namespace {

using namespace Qt::StringLiterals;

// Fills only the first five fields: clock, direction "I", card, date and time. ClockingFields has
// room for more, since a test writes index 5, and the rest keep their defaults.
ClockingFields line(const QString& card, const QString& date, const QString& time) {
    return {u"0001.0001"_s, u"I"_s, card, date, time};
}

TEST(InputTransactionAdd, TakesOnlyRealCardsDatesAndTimes) {
    struct Case {
        const char* name;
        QString card, date, time;
        ClockingRefusal refusal;
    };
    // Times may be short ("7:5") or have no seconds. 2147483648 is one past the largest signed
    // 32-bit value, so it counts as no number. 31/02 is no real day, and only two slashes separate
    // the date. Hour 24, minute 60 and second 60 are out of range.
    const Case cases[] = {
        {"ShortTime", u"123"_s, u"05/03/2024"_s, u"7:5"_s, ClockingRefusal::None},
        {"NoSeconds", u"123"_s, u"05/03/2024"_s, u"23:59"_s, ClockingRefusal::None},
        {"CardBeyond32Bits", u"2147483648"_s, u"05/03/2024"_s, u"07:05"_s,
         ClockingRefusal::CardNotANumber},
        {"CardWithLetter", u"12A"_s, u"05/03/2024"_s, u"07:05"_s, ClockingRefusal::CardNotANumber},
        {"NoSuchDay", u"123"_s, u"31/02/2024"_s, u"07:05"_s, ClockingRefusal::DateNotValid},
        {"Hyphens", u"123"_s, u"05-03-2024"_s, u"07:05"_s, ClockingRefusal::DateNotValid},
        {"OneSlash", u"123"_s, u"05/032024"_s, u"07:05"_s, ClockingRefusal::DateNotValid},
        {"Hour24", u"123"_s, u"05/03/2024"_s, u"24:00:00"_s, ClockingRefusal::TimeNotValid},
        {"Minute60", u"123"_s, u"05/03/2024"_s, u"12:60"_s, ClockingRefusal::TimeNotValid},
        {"Second60", u"123"_s, u"05/03/2024"_s, u"12:30:60"_s, ClockingRefusal::TimeNotValid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<model::TransactionRecord> table;
        // A refusal must leave the table untouched, and an accepted field set adds exactly one
        // record.
        EXPECT_EQ(subInputTransactionAdd(line(c.card, c.date, c.time), u"raw"_s, table), c.refusal);
        EXPECT_EQ(table.size(), c.refusal == ClockingRefusal::None ? 1u : 0u);
    }
}

TEST(InputTransactionAdd, FillsTheRecordFromTheFields) {
    std::vector<model::TransactionRecord> table;
    // Trace: "7:5" becomes TimeText "07:05" and 7*60+5 = 425 minutes of the day. "05/03/2024" is
    // read day first and becomes 05-Mar-2024.
    ClockingFields fields = line(u"123"_s, u"05/03/2024"_s, u"7:5"_s);
    fields[5] = u"D1"_s;
    ASSERT_EQ(subInputTransactionAdd(fields, u"the line"_s, table), ClockingRefusal::None);
    const model::TransactionRecord& r = table[0];
    EXPECT_EQ(r.TimeText, u"07:05"_s);
    EXPECT_EQ(r.MinutesOfDay, 425);
    EXPECT_EQ(r.DateText, u"05-Mar-2024"_s);
    EXPECT_EQ(r.DateTime, QDateTime(QDate(2024, 3, 5), QTime(7, 5)));
    EXPECT_EQ(r.CardNumber, 123);
    // Field 5 lands in ExtraField[1], so ExtraField index k holds field k+4. ExtraField[6] would
    // be field 10, which was never set.
    EXPECT_EQ(r.ExtraField[1], u"D1"_s);
    EXPECT_TRUE(r.ExtraField[6].isEmpty());
    EXPECT_EQ(r.RawLine, u"the line"_s);
}

TEST(ParseRow, SplitsQuotedAndPlainFields) {
    struct Case {
        const char* name;
        QString row;
        QStringList fields;
    };
    // A quoted separator stays inside the field, and a quote in mid-field is plain text. A doubled
    // quote inside quotes is kept as two quotes. Only trailing blanks are trimmed, so leading
    // blanks survive. An unclosed quote runs to the end of the row.
    const Case cases[] = {
        {"QuotedSeparator", u"a,\"b,c\",d"_s, {u"a"_s, u"b,c"_s, u"d"_s}},
        {"QuoteInsideField", u"a\"b,c"_s, {u"a\"b"_s, u"c"_s}},
        {"DoubledQuoteKept", u"\"a\"\"b\""_s, {u"a\"\"b"_s}},
        {"TrailingBlanksGo", u"  a  ,b "_s, {u"  a"_s, u"b"_s}},
        {"UnclosedQuote", u"\"a,b"_s, {u"a,b"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seventeen slots, so the test can check that the slot after the last filled field is
        // blank.
        QStringList fields(17);
        qint32 last = 0;
        // Null separator and quote strings are passed. The expected splits show that comma and
        // double quote are used then.
        blnParseRow(c.row, QString(), QString(), fields, last);
        EXPECT_EQ(last, c.fields.size() - 1);
        EXPECT_EQ(fields.mid(0, last + 1), c.fields);
        EXPECT_TRUE(fields.value(last + 1).isEmpty());
    }
    // An empty row gives last = -1 and clears the stale "old" entry, so entries left over from an
    // earlier row do not survive.
    QStringList fields{u"old"_s};
    qint32 last = 0;
    blnParseRow(QString(), u","_s, u"\""_s, fields, last);
    EXPECT_EQ(last, -1);
    EXPECT_TRUE(fields[0].isEmpty());
}

TEST(CsvReader, RefusesWhatItCannotStoreWithTheReason) {
    test::TempProgramFolder folder;
    // Of the five lines, the blank one is neither stored nor refused. The 10-field line is stored
    // and the 12-field line is refused for its field count. The 31/02 line is refused for its
    // date. The refused line is kept without its line ending, as refused[2] shows.
    folder.writeFile(u"work.txt"_s, "0001.0001,I,123,05/03/2024,07:05:00,,,,,\r\n"
                                    "   \r\n"
                                    "0001.0001,I,123,05/03/2024,07:05:00,,,,,,,12\r\n"
                                    "0001.0001,I,123,05/03/2024,07:05:00,,,,\r\n"
                                    "0001.0001,I,123,31/02/2024,07:05:00,,,,,,\n");
    ClockingRead read;
    QString failure;
    ASSERT_TRUE(subReadTempovantClockings(folder.filePath(u"work.txt"_s), read, failure));
    EXPECT_EQ(read.clockings.size(), 1u);
    ASSERT_EQ(read.refused.size(), 3u);
    EXPECT_EQ(read.refused[0].reason, refusalText(ClockingRefusal::WrongFieldCount));
    EXPECT_EQ(read.refused[2].reason, refusalText(ClockingRefusal::DateNotValid));
    EXPECT_EQ(read.refused[2].line, u"0001.0001,I,123,31/02/2024,07:05:00,,,,,,"_s);
}

TEST(Sort, OrdersByTheClockingsOwnDateAndTimeKeepingTiesInFileOrder) {
    test::TempProgramFolder folder;
    // D has an empty card and the earliest time, 09:15:10. B and C tie at 09:15:30 and must stay
    // in file order. A falls on the next day, so the expected order is D, B, C, A.
    folder.writeFile(u"work.txt"_s, "A,I,42,06/03/2024,08:00:00,,,,,\r\n"
                                    "B,I,123456,05/03/2024,09:15:30,,,,,\r\n"
                                    "C,I,7,05/03/2024,09:15:30,,,,,\r\n"
                                    "D,I,,05/03/2024,09:15:10,,,,,\r\n");
    QString failure;
    ASSERT_TRUE(
        subReadClockings(folder.filePath(u"work.txt"_s), folder.filePath(u"rows"_s), failure));
    std::vector<ExtDbBulkRecord> bulk;
    ASSERT_TRUE(funcSortClockings(folder.filePath(u"rows"_s), bulk, failure));
    ASSERT_EQ(bulk.size(), 4u);
    QStringList order;
    for (const ExtDbBulkRecord& r : bulk)
        order << r.ClockText;
    EXPECT_EQ(order, (QStringList{u"D"_s, u"B"_s, u"C"_s, u"A"_s}));
    // Cards are zero-padded to five digits: empty becomes "00000" and 42 becomes "00042". Six
    // digits stay as they are.
    EXPECT_EQ(bulk[0].CardNumber, u"00000"_s);
    EXPECT_EQ(bulk[1].CardNumber, u"123456"_s);
    EXPECT_EQ(bulk[3].CardNumber, u"00042"_s);
    // ClockingTime drops the seconds, so 09:15:30 becomes 09:15. RowIndex 1 is B's zero-based
    // position in the file.
    EXPECT_EQ(bulk[1].ClockingTime, QTime(9, 15));
    EXPECT_EQ(bulk[1].RowIndex, 1);
}

TEST(DateConversion, WritesEachEngineLiteral) {
    // SQL Server gets an ISO literal with padded time and seconds, so "8:30" becomes 08:30:00, and
    // midnight is used when no time is given. Access wraps the original text in CDate(). An
    // unknown engine gives an empty string, and strDBTextSet doubles single quotes only.
    EXPECT_EQ(funcDateConversion(u"05-Mar-2024 8:30"_s, SqlServerDatabase),
              u"'2024-03-05 08:30:00'"_s);
    EXPECT_EQ(funcDateConversion(u"05-Mar-2024"_s, SqlServerDatabase), u"'2024-03-05 00:00:00'"_s);
    EXPECT_EQ(funcDateConversion(u"05-Mar-2024 8:30"_s, AccessDatabase),
              u"CDate('05-Mar-2024 8:30')"_s);
    EXPECT_EQ(funcDateConversion(u"05-Mar-2024"_s, AccessDatabase), u"CDate('05-Mar-2024')"_s);
    EXPECT_TRUE(funcDateConversion(u"05-Mar-2024"_s, u"Oracle"_s).isEmpty());
    EXPECT_EQ(strDBTextSet(u"O'Brien \"x\""_s), u"O''Brien \"x\""_s);
}

// Numbered queue files are claimed in numeric order, 2 before 10, although "10" sorts first as
// text. The plain name comes last, and a fourth round claims nothing.
TEST(QueueClaim, TakesNumberedFilesInOrderAndNeverReplacesTheWorkFile) {
    test::TempProgramFolder folder;
    folder.writeFile(u"DB_Transactions.txt"_s, "plain\r\n");
    folder.writeFile(u"DB_Transactions2.txt"_s, "two\r\n");
    folder.writeFile(u"DB_Transactions10.txt"_s, "ten\r\n");
    QStringList taken;
    for (int i = 0; i < 4; ++i) {
        const bool renamed = subRenameTransactionFile();
        EXPECT_FALSE(subRenameTransactionFile()) << "a work file must never be replaced";
        if (renamed)
            taken << QString::fromLatin1(folder.readFile(u"TempTransactions.txt"_s)).trimmed();
        // Removing the work file is what lets the next round claim again.
        QFile::remove(workFilePath());
    }
    EXPECT_EQ(taken, (QStringList{u"two"_s, u"ten"_s, u"plain"_s}));
}

// Only the program's own queue file is taken: a link, another user's file (a way to put
// clockings into the database), a pipe or a folder in a queue file's place stays there, named,
// and the next queue file is taken.
TEST(QueueClaim, AQueueFileThatIsNotTheUsersOwnIsNeverTaken) {
    test::TempProgramFolder folder;
    // The planted entry takes DB_Transactions1.txt, a numbered name that would be claimed before
    // the plain queue file.
    const QString planted = platform::programPath(u"DB_Transactions1.txt"_s);
    for (const test::PlantedCase& c : test::PlantedCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(workFilePath());
        folder.writeFile(u"DB_Transactions.txt"_s, "own\r\n");
        test::plant(c.kind, planted, folder.filePath(u"private.csv"_s),
                    "0001.0001,I,99,05/03/2024,07:05\r\n");
        QStringList refusals;
        bool renamed = false;
        // The claim must move past the planted name and take the plain file instead. It reports
        // exactly one refusal, which starts with the planted path.
        test::readsPromptly(planted, [&] { renamed = subRenameTransactionFile(&refusals); });
        ASSERT_TRUE(renamed);
        EXPECT_EQ(folder.readFile(u"TempTransactions.txt"_s), "own\r\n");
        ASSERT_EQ(refusals.size(), 1);
        EXPECT_TRUE(refusals.first().startsWith(u"Refused "_s + planted + u": "_s))
            << refusals.first().toStdString();
    }
}

// An export's save holds the queue file from its first append to its end: the worker takes the
// file only afterwards, with the whole save in it, never in the middle of it.
TEST(QueueClaim, WaitsWhileAnExportAppendsToTheQueue) {
    test::TempProgramFolder folder;
    folder.writeFile(u"DB_Transactions.txt"_s, "old\r\n");
    const QString queue = platform::programPath(u"DB_Transactions.txt"_s);
    // The save journals the queue file and is given a callback that does nothing.
    platform::journal::AppendTransaction save({platform::programPath(u"Save.journal"_s),
                                               platform::journal::filesAt({queue}),
                                               [](const QString&) {
                                               }});
    QString failure;
    ASSERT_TRUE(save.append(queue, "new\r\n", failure)) << failure.toStdString();
    // While the save is open after its first append, the claim refuses and the queue file stays
    // where it is.
    EXPECT_FALSE(subRenameTransactionFile());
    EXPECT_TRUE(QFile::exists(queue));
    ASSERT_TRUE(save.sync(failure)) << failure.toStdString();
    save.finish();
    // After sync and finish, one claim takes the old line and the appended line together.
    ASSERT_TRUE(subRenameTransactionFile());
    EXPECT_EQ(folder.readFile(u"TempTransactions.txt"_s), "old\r\nnew\r\n");
}

} // namespace
} // namespace kl::external_db
