/*
 * Checks the legacy upload-file matching routines on small tables. A fixture loads lines into a
 * key/payload table that ends with an empty spare record. The routines sort that table by key
 * without regard to case and number each run of equal keys as "key-n". They then gather the
 * all-clocks lines, followed by one clock's own lines, into a payload joined by CRLF, and count
 * the packets that payload needs. The gathering cases run sort, then resequence, then search, each
 * on the table the step before left.
 */
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "legacy/commands/record_matching.h"
#include "support/standalone_error_reporter.h"
#include "support/temp_program_folder.h"

namespace kl::legacy::commands {
namespace {

class RecordMatching : public ::testing::Test {
protected:
    // `lines` as an upload file's load leaves them: each line of ten or more characters split
    // into its key (characters 1 to 9) and payload (11 on), in file order, then the spare record.
    void load(const QStringList& lines) {
        // Clearing first lets one test load a second file into the same fixture, as the
        // clock-without-own-lines case does.
        table.clear();
        for (const QString& line : lines)
            if (line.size() >= 10)
                table.push_back({line.left(9), line.mid(10)});
        // The spare record has an empty key, so after sorting it sits at index 0; every expected
        // list below starts with "".
        table.emplace_back();
    }
    QStringList payloads() const {
        QStringList result;
        for (const auto& record : table)
            result << record.Payload;
        return result;
    }
    QStringList keys() const {
        QStringList result;
        for (const auto& record : table)
            result << record.Key;
        return result;
    }

    // A fault reported goes to the audit log of a program folder of the test's own.
    test::TempProgramFolder folder;
    test::StandaloneErrorReporter reporter;
    // The reporter owns the error sink; the routines under test take it by reference.
    base::ErrorReporter& errors = reporter.errors;
    FileDetailsTable table;
    // A clock's gathered lines.
    QString payload;
};

TEST_F(RecordMatching, ThreeAllClocksLinesSortToTheThirdFirst) {
    load({"****.****,L1", "****.****,L2", "****.****,L3"});
    ASSERT_TRUE(blnSortFileDetails(errors, table));
    // Equal keys do not keep file order: L3 comes before L1 and L2.
    EXPECT_EQ(payloads(), QStringList({"", "L3", "L1", "L2"}));
}

TEST_F(RecordMatching, MixedFileSortsNumbersAndGathersAsTheExampleShows) {
    load({"0001.0002,A1", "****.****,W1", "0001.0001,B1", "0001.0002,A2", "****.****,W2"});
    ASSERT_TRUE(blnSortFileDetails(errors, table));
    EXPECT_EQ(payloads(), QStringList({"", "W2", "W1", "B1", "A1", "A2"}));

    ASSERT_TRUE(blnResequenceInputFile(errors, table));
    // Numbering follows the sorted table order, so W2 becomes "-1" and W1 "-2".
    EXPECT_EQ(keys(), QStringList({"", "****.****-1", "****.****-2", "0001.0001-1", "0001.0002-1",
                                   "0001.0002-2"}));

    bool found = false;
    qint64 index = -1;
    QString wildcards;
    // The range is inclusive: 5 is the last index of a table of five loaded lines plus the spare
    // record.
    ASSERT_TRUE(
        blnSearchWildCards(errors, table, 0, 5, FirstAllClocksKey, found, index, wildcards));
    EXPECT_TRUE(found);
    // Index 1 is the first all-clocks record; index 0 is the spare record.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(wildcards, "W2\r\nW1\r\n");

    EXPECT_TRUE(
        blnSearchSpecificCards(errors, table, ClockKeyIndex(table), 0, 5, "0001.0002", payload));
    // A clock's payload starts with every all-clocks line, then its own lines in table order.
    EXPECT_EQ(payload, "W2\r\nW1\r\nA1\r\nA2\r\n");
    EXPECT_TRUE(
        blnSearchSpecificCards(errors, table, ClockKeyIndex(table), 0, 5, "0001.0001", payload));
    EXPECT_EQ(payload, "W2\r\nW1\r\nB1\r\n");
}

// A clock without lines of its own still takes the lines meant for every clock; only a file
// with neither gives it nothing.
TEST_F(RecordMatching, ClockWithoutOwnLinesTakesTheAllClocksLinesOnly) {
    // This line is 13 characters long, so it loads with key "1.2,short" and payload "key". That
    // key matches no clock.
    load({"****.****,W1", "0001.0001,B1", "1.2,short key"});
    ASSERT_TRUE(blnSortFileDetails(errors, table));
    ASSERT_TRUE(blnResequenceInputFile(errors, table));
    EXPECT_TRUE(
        blnSearchSpecificCards(errors, table, ClockKeyIndex(table), 0, 3, "0001.0002", payload));
    EXPECT_EQ(payload, "W1\r\n");

    load({"0001.0001,B1"});
    ASSERT_TRUE(blnSortFileDetails(errors, table));
    ASSERT_TRUE(blnResequenceInputFile(errors, table));
    // With neither all-clocks lines nor the clock's own lines, the search reports false and leaves
    // the payload empty.
    EXPECT_FALSE(
        blnSearchSpecificCards(errors, table, ClockKeyIndex(table), 0, 1, "0001.0002", payload));
    EXPECT_TRUE(payload.isEmpty());
}

TEST_F(RecordMatching, KeysMatchWithoutRegardToCase) {
    load({"000A.0001,own line", "****.****,W1"});
    ASSERT_TRUE(blnSortFileDetails(errors, table));
    ASSERT_TRUE(blnResequenceInputFile(errors, table));
    EXPECT_TRUE(
        blnSearchSpecificCards(errors, table, ClockKeyIndex(table), 0, 2, "000a.0001", payload));
    EXPECT_EQ(payload, "W1\r\nown line\r\n");
}

TEST_F(RecordMatching, PayloadsLoseTheirOuterBlanksOnly) {
    load({"0001.0001,  padded  ", "0001.0001,\ttabbed\t"});
    ASSERT_TRUE(blnSortFileDetails(errors, table));
    ASSERT_TRUE(blnResequenceInputFile(errors, table));
    EXPECT_TRUE(
        blnSearchSpecificCards(errors, table, ClockKeyIndex(table), 0, 2, "0001.0001", payload));
    // Only spaces are trimmed: "  padded  " becomes "padded", while the tabs around "tabbed" stay.
    EXPECT_EQ(payload, "\ttabbed\t\r\npadded\r\n");
}

TEST_F(RecordMatching, EqualKeysAreNumberedThroughTheirRun) {
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines << QString("****.****,W%1").arg(i);
    lines << "0002.0001,X";
    load(lines);
    ASSERT_TRUE(blnSortFileDetails(errors, table));
    ASSERT_TRUE(blnResequenceInputFile(errors, table));
    // Sorting both lists checks that the numbers 1 to 12 each appear once, without fixing which
    // payload got which number, since equal keys lose file order.
    QStringList wildcardKeys = keys().mid(1, 12);
    std::sort(wildcardKeys.begin(), wildcardKeys.end());
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << QString("****.****-%1").arg(i);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(wildcardKeys, expected);
    EXPECT_EQ(table[1].Key, "****.****-1");
    // Index 13 holds the only clock key, after the twelve all-clocks records at 1 to 12.
    EXPECT_EQ(table[13].Key, "0002.0001-1");

    bool found = false;
    qint64 index = -1;
    QString wildcards;
    ASSERT_TRUE(
        blnSearchWildCards(errors, table, 0, 13, FirstAllClocksKey, found, index, wildcards));
    EXPECT_TRUE(found);
    EXPECT_EQ(wildcards.count("\r\n"), 12);
}

TEST_F(RecordMatching, EmptyFileKeepsItsSpareRecordOnly) {
    // "short" has fewer than ten characters, so load drops it.
    load({"short"});
    ASSERT_TRUE(blnSortFileDetails(errors, table));
    ASSERT_TRUE(blnResequenceInputFile(errors, table));
    EXPECT_EQ(keys(), QStringList({""}));
}

TEST_F(RecordMatching, SortOrdersAnyKeysWithoutRegardToCase) {
    std::mt19937 random(20240920);
    const QString alphabet = "*.09aAbB-";
    for (int i = 0; i < 2000; ++i) {
        QString key;
        for (int c = 0; c < 9; ++c)
            key += alphabet[int(random() % alphabet.size())];
        table.push_back({key, QString::number(i)});
    }
    table.emplace_back();
    FileDetailsTable sorted = table;
    // The upper bound is inclusive, so size minus 1 sorts the spare record as well.
    ASSERT_TRUE(blnKeySort(errors, sorted, 0, qint64(sorted.size()) - 1));
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.Key, b.Key, Qt::CaseInsensitive) < 0;
    }));
    const auto byPayload = [](const auto& a, const auto& b) {
        return a.Payload < b.Payload;
    };
    // Every payload is a distinct number, and the spare record's payload is empty and also unique.
    // So sorting both copies by payload lines their records up one to one, and the comparison
    // proves the key sort only reordered records.
    std::sort(sorted.begin(), sorted.end(), byPayload);
    std::sort(table.begin(), table.end(), byPayload);
    EXPECT_TRUE(
        std::equal(sorted.begin(), sorted.end(), table.begin(), [](const auto& a, const auto& b) {
            return a.Key == b.Key && a.Payload == b.Payload;
        }));
}

TEST_F(RecordMatching, RangesOutsideTheTableAreReportedFailures) {
    load({"****.****,W1"});
    bool found = true;
    qint64 index = 0;
    // Upper bound 5 lies beyond this two-record table, so both calls report failure.
    EXPECT_FALSE(blnKeySort(errors, table, 0, 5));
    EXPECT_FALSE(blnBinarySearchRecs(errors, table, 0, 5, FirstAllClocksKey, found, index));
    EXPECT_FALSE(found);
    // A failed search leaves found false and index -1, overwriting the true and 0 set above.
    EXPECT_EQ(index, -1);
}

struct PacketCase {
    const char* name;
    QString payload;
    qint32 packets;
};

// Lets gtest print the case by its name instead of dumping its bytes.
void PrintTo(const PacketCase& c, std::ostream* os) {
    *os << c.name;
}

// `size` characters with line feeds at the given 1-based positions.
QString payloadWithLineFeeds(qsizetype size, std::initializer_list<qsizetype> lineFeeds) {
    QString text(size, QChar('x'));
    for (const qsizetype position : lineFeeds)
        text[position - 1] = QChar('\n');
    return text;
}

class PacketCounts : public ::testing::TestWithParam<PacketCase> {};

TEST_P(PacketCounts, CountTheRequestsOfAPayload) {
    EXPECT_EQ(lngFindNoOfPacketsToSend(GetParam().payload), GetParam().packets);
}

// Worked counts: 1024 characters fit one packet and 3000 characters take three. The 100 repeated
// lines of 21 characters total 2100 characters and take three packets. A payload of only blanks
// takes none.
INSTANTIATE_TEST_SUITE_P(
    Payloads, PacketCounts,
    ::testing::Values(
        PacketCase{"Empty", "", 0}, PacketCase{"Blanks", "      ", 0},
        PacketCase{"LineEndOnly", "\r\n", 1}, PacketCase{"OneCharacter", "x", 1},
        PacketCase{"ExactlyOnePacket", QString(1024, QChar('x')), 1},
        PacketCase{"OneOverWithLineFeedAt1000", payloadWithLineFeeds(1025, {1000}), 2},
        PacketCase{"LineFeedsAt500And1030", payloadWithLineFeeds(1030, {500, 1030}), 2},
        PacketCase{"LongLineWithoutLineFeeds", QString(3000, QChar('x')), 3},
        PacketCase{"ManyShortLines", QString("0123456789abcdefghi\r\n").repeated(100), 3}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kl::legacy::commands
