// The integration queue that the export feeds: by mode, its file and the clock identifier in
// field 1, and the lines it refuses.
#include <gtest/gtest.h>

#include "export_fixture.h"
#include "support/held_file.h"

using kl::test::HeldFile;
using kl::test::TwoClockings;

namespace {

// The integration queue, by mode: its file and the clock identifier in field 1.
struct QueueCase {
    // Gives the test its name suffix and is what PrintTo shows.
    const char* name;
    const char* mode;
    // Converted to DeviceFamily as a raw number; the ApiV2 cases use 3 and 2.
    qint16 family;
    // Replaces the fixture's " SN-77 "; the spaces in " SN-7 " are expected to be trimmed, and
    // all-space "  " counts as no serial.
    QString serial;
    QString clockName;
    QString address;
    // Path relative to the program folder's root, not the data folder.
    const char* file;
    // The expected appended line, without its \r\n.
    QByteArray line;
};

// Makes a failing case print its name instead of the struct's raw bytes.
void PrintTo(const QueueCase& c, std::ostream* os) {
    *os << c.name;
}

// Every case keeps the twelfth "late bus" field, which TXT drops. The mode is matched regardless
// of case ("peoplesoft"). TempovantV2, TempovantV3 and a family-2 clock under APIv2 keep the
// original field 1.
const QueueCase QueueCases[] = {
    {"PeopleSoftUsesTheName", "PeopleSoft", 0, "", "Front Door", "10.0.0.1", "DB_Transactions.txt",
     "Front Door,I,1234,05/03/2024,08:30:00,,,,,,,late bus"},
    {"PeopleSoftFallsBackToTheAddress", "PeopleSoft", 0, "", "", "10.0.0.1", "DB_Transactions.txt",
     "10.0.0.1,I,1234,05/03/2024,08:30:00,,,,,,,late bus"},
    {"PeopleSoftWithNeither", "peoplesoft", 0, "", "", "", "DB_Transactions.txt",
     "[NOT SET],I,1234,05/03/2024,08:30:00,,,,,,,late bus"},
    {"ApiV1PullWritesTheDatabaseQueue", "Tempovant Cloud APIv1(Pull)", 0, "", "Front Door", "",
     "DB_Transactions.txt", "Front Door,I,1234,05/03/2024,08:30:00,,,,,,,late bus"},
    {"CloudPushUsesTheSerial", "Tempovant Cloud (Push)", 0, "SN-1", "Front Door", "",
     "DB_Transactions.txt", "SN-1,I,1234,05/03/2024,08:30:00,,,,,,,late bus"},
    {"CloudPushWithoutSerial", "Tempovant Cloud (Push)", 0, "", "Front Door", "",
     "DB_Transactions.txt", "[NOT SET],I,1234,05/03/2024,08:30:00,,,,,,,late bus"},
    {"TempovantV2KeepsTheAddress", "TempovantV2", 0, "SN-1", "Front Door", "",
     "DB_Transactions.txt", "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,,late bus"},
    {"TempovantV3KeepsTheAddress", "TempovantV3", 0, "", "", "", "DB_Transactions.txt",
     "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,,late bus"},
    {"ApiV2UsesTheTrimmedSerial", "Tempovant Cloud APIv2", 3, " SN-7 ", "Front Door", "",
     "API_Transactions.txt", "SN-7,I,1234,05/03/2024,08:30:00,,,,,,,late bus"},
    {"ApiV2FallsBackToTheName", "Tempovant Cloud APIv2", 3, "  ", "Front Door", "",
     "API_Transactions.txt", "Front Door,I,1234,05/03/2024,08:30:00,,,,,,,late bus"},
    {"ApiV2CloudClockKeepsItsField", "Tempovant Cloud APIv2", 2, "SN-7", "Front Door", "",
     "API_Transactions.txt", "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,,late bus"},
};

class QueueTest : public kl::test::ExportFixture,
                  public ::testing::WithParamInterface<QueueCase> {};

TEST_P(QueueTest, AppendsToTheModesQueueWithItsClockIdentifier) {
    const QueueCase& c = GetParam();
    useQueue(c.mode);
    kl::model::ClockRecord& clock = app.ClockTable[0];
    clock.DeviceFamily = kl::model::DeviceFamily(c.family);
    clock.SerialNumber = c.serial;
    clock.ClockName = c.clockName;
    clock.IPAddress = c.address;
    // Seeding the file with "earlier" shows that the queue is appended to rather than replaced.
    folder.writeFile(c.file, "earlier\r\n");
    EXPECT_TRUE(exportText("0001.0002,I,1234,05/03/2024,08:30:00,,,,,,,late bus\r\n"));
    EXPECT_EQ(folder.readFile(c.file), "earlier\r\n" + c.line + "\r\n");
}

// Test names come from QueueCase::name, so each must be a valid test-name identifier.
INSTANTIATE_TEST_SUITE_P(Modes, QueueTest, ::testing::ValuesIn(QueueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With field 1 empty, a Cloud-family clock under APIv2 gets the clock's name written there.
TEST_F(QueueTest, ACloudClockWithAnEmptyFieldGetsItsName) {
    useQueue("Tempovant Cloud APIv2");
    app.ClockTable[0].DeviceFamily = kl::model::DeviceFamily::Cloud;
    EXPECT_TRUE(exportText(",I,1234,05/03/2024,08:30:00,,,,,,"));
    EXPECT_EQ(folder.readFile("API_Transactions.txt"),
              "Front Door,I,1234,05/03/2024,08:30:00,,,,,,\r\n");
}

// The link is off at first (the fixture never enables it) and then "-not used-"; with no slot in
// use either, both calls return false and no queue file appears in the program folder's root.
TEST_F(QueueTest, NoQueueWhenTheLinkIsOffOrNotUsed) {
    app.ExtDbSettings.ConnectionType = "PeopleSoft";
    EXPECT_FALSE(exportText(TwoClockings));
    useQueue("-not used-");
    EXPECT_FALSE(exportText(TwoClockings));
    EXPECT_TRUE(QDir(folder.path()).entryList({"*Transactions*"}, QDir::Files).isEmpty());
}

TEST_F(QueueTest, BadLinesArePrunedWithTheLine) {
    useQueue("TempovantV2");
    // Thirteen fields, a two-letter direction, an empty card, 31 February, and a time without
    // seconds; each is logged with the whole line.
    const QByteArray bad[] = {
        "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,,notes,extra",
        "0001.0002,IN,1234,05/03/2024,08:30:00,,,,,,",
        "0001.0002,I,,05/03/2024,08:30:00,,,,,,",
        "0001.0002,I,1234,31/02/2024,08:30:00,,,,,,",
        "0001.0002,I,1234,05/03/2024,08:30,,,,,,",
    };
    QByteArray text;
    QStringList expectedLog;
    for (const QByteArray& line : bad) {
        text += line + "\r\n";
        expectedLog << "Pruning bad transaction - " + QString::fromLatin1(line);
    }
    // A good line, then a line of spaces that is skipped without being logged.
    text += "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,\r\n  \r\n";
    EXPECT_TRUE(exportText(text));
    EXPECT_EQ(folder.readFile("DB_Transactions.txt"),
              "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,\r\n");
    EXPECT_EQ(logTexts(), expectedLog);
}

TEST_F(QueueTest, AQueueInUseGoesToItsNumberedAlternate) {
    useQueue("Tempovant Cloud APIv2");
    // With API_Transactions.txt held, the line goes to API_Transactions1.txt, carrying the
    // fixture's serial trimmed to SN-77.
    const HeldFile held(folder.filePath("API_Transactions.txt"));
    EXPECT_TRUE(exportText("0001.0002,I,1234,05/03/2024,08:30:00,,,,,,"));
    EXPECT_EQ(folder.readFile("API_Transactions1.txt"),
              "SN-77,I,1234,05/03/2024,08:30:00,,,,,,\r\n");
}

// A comma in the name would shift every later field, so the line is pruned and the queue file is
// created empty.
TEST_F(QueueTest, AClockNameWithACommaIsRefusedRatherThanShiftingFields) {
    useQueue("PeopleSoft");
    app.ClockTable[0].ClockName = "Front, Door";
    EXPECT_TRUE(exportText("0001.0002,I,1234,05/03/2024,08:30:00,,,,,,"));
    EXPECT_EQ(folder.readFile("DB_Transactions.txt"), "");
    EXPECT_EQ(logTexts(), QStringList({"Pruning bad transaction - "
                                       "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,"}));
}

// Index 4 is past the one-clock table, so the call fails and error 9 is logged.
TEST_F(QueueTest, AClockIndexOutsideTheTableFails) {
    useQueue("PeopleSoft");
    app.run.ExportClockIndex = 4;
    EXPECT_FALSE(exportText("0001.0002,I,1234,05/03/2024,08:30:00,,,,,,"));
    EXPECT_TRUE(logged("Error 9 in basThisApp:blnWritePacketToEmpRecsFile()"));
}

} // namespace
