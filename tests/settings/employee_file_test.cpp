/*
 * Checks the two loaders of Employee.txt in the fixture's data folder. blnGetEmployeeFile splits
 * each line on commas and keeps a fourth-field message. blnGetEmployeeDetails reads each line by
 * position, fills ListIndex and counts matching template files under BioImages. Each test first
 * writes the file with writeData, then calls a loader on the shared app, then inspects
 * app.EmployeeTable, the audit log or BioFileNames. Other tests cover table growth, the letter
 * case of the file name, a locked or missing file, and which upload path the first export format
 * selects.
 */
#include <gtest/gtest.h>

#include "data_files_fixture.h"
#include "settings/employee_file.h"

using namespace kl::model;
using namespace kl::settings;

namespace {

// Adds one helper to the data-files fixture: cards() lists each loaded CardId in table order, so a
// single assertion checks both which lines were kept and their order.
class EmployeeFile : public kl::test::DataFilesTest {
protected:
    QStringList cards() const {
        QStringList list;
        for (const EmployeeRecord& employee : app.EmployeeTable)
            list << employee.CardId;
        return list;
    }
};

// Six CRLF lines: a plain three-field line, one with a message, one with five fields, a blank
// line, and two lines with too few fields. The same bytes feed both loaders, so their different
// rules can be compared directly.
const QByteArray ExampleLines = "0001.0002,1234,John Smith\r\n"
                                "****.****,77,Ann Lee,Welcome\r\n"
                                "****.****,78,Bo Ray,Hi,x\r\n"
                                "\r\n"
                                "abc,def\r\n"
                                "0001.0002\r\n";

TEST_F(EmployeeFile, SplitLoaderReadsTheExampleLines) {
    writeData("Employee.txt", ExampleLines);
    ASSERT_TRUE(blnGetEmployeeFile(app));
    ASSERT_EQ(cards(), QStringList({"1234", "77", "78"}));
    const EmployeeRecord& john = app.EmployeeTable[0];
    EXPECT_EQ(john.SiteClockMask, "0001.0002");
    EXPECT_EQ(john.Name, "John Smith");
    EXPECT_EQ(john.Message, "");
    EXPECT_EQ(app.EmployeeTable[1].SiteClockMask, "****.****");
    EXPECT_EQ(app.EmployeeTable[1].Name, "Ann Lee");
    EXPECT_EQ(app.EmployeeTable[1].Message, "Welcome");
    EXPECT_EQ(app.EmployeeTable[2].Message, "") << "five fields carry no message";
    // The lines "abc,def" and "0001.0002" (lines 5 and 6) are skipped and noted.
    EXPECT_TRUE(auditLog().contains("Employee.txt line 5 skipped"));
    EXPECT_TRUE(auditLog().contains("Employee.txt line 6 skipped"));
    EXPECT_FALSE(auditLog().contains("line 4 ")) << "a blank line is skipped quietly";
}

TEST_F(EmployeeFile, PositionLoaderReadsTheExampleLinesAndCountsTemplates) {
    writeData("Employee.txt", ExampleLines);
    // Only names that start with card 77 and an underscore are counted for that record. 177_0.tem
    // contains the same digits but not as a prefix, and 7_0.tem matches no loaded card.
    for (const char* name : {"77_0.tem", "77_0_ANSI378.tem", "177_0.tem", "7_0.tem"})
        writeData(QString("BioImages/") + name, "x");
    ASSERT_TRUE(blnGetEmployeeDetails(app));
    // "abc,def" is 7 characters and "0001.0002" 9: both too short for a position line.
    ASSERT_EQ(cards(), QStringList({"1234", "77", "78"}));
    const EmployeeRecord& ann = app.EmployeeTable[1];
    EXPECT_EQ(ann.SiteClockMask, "****.****");
    EXPECT_EQ(ann.Name, "Ann Lee");
    EXPECT_EQ(ann.Message, "") << "the fourth field is not read";
    EXPECT_EQ(ann.ListIndex, 1);
    EXPECT_EQ(ann.ImageCount, 2) << "77_0.tem and 77_0_ANSI378.tem, not 177_0.tem";
    EXPECT_EQ(app.EmployeeTable[0].ImageCount, 0);
    EXPECT_EQ(app.EmployeeTable[2].ListIndex, 2);
    // BioFileNames holds every written template name, including those that match no card.
    EXPECT_EQ(app.BioFileNames.size(), 4);
}

TEST_F(EmployeeFile, PositionLineWithoutCommaIsSkippedAndTheLoadGoesOn) {
    // The first line has a space where the comma after the card should be, so the position loader
    // cannot find where the name starts. It skips that line with a logged reason and still loads
    // the next one.
    writeData("Employee.txt", "0001.0002,1234 John Smith\r\n"
                              "0001.0002,99,Zoe Park\r\n");
    ASSERT_TRUE(blnGetEmployeeDetails(app));
    ASSERT_EQ(cards(), QStringList({"99"}));
    // ListIndex counts only kept records, so the one loaded line gets 0 rather than 1.
    EXPECT_EQ(app.EmployeeTable[0].ListIndex, 0);
    EXPECT_TRUE(auditLog().contains("Employee.txt line 1 skipped: no comma after the card"));
}

TEST_F(EmployeeFile, TheTableGrowsPastItsStartSize) {
    QByteArray lines;
    // 130 lines are more than the table's start size, so the test checks that the loader grows the
    // table rather than stopping or dropping the tail.
    for (int i = 1; i <= 130; ++i)
        lines +=
            "****.****," + QByteArray::number(i) + ",Employee " + QByteArray::number(i) + "\r\n";
    writeData("Employee.txt", lines);
    ASSERT_TRUE(blnGetEmployeeFile(app));
    ASSERT_EQ(app.EmployeeTable.size(), 130u);
    EXPECT_EQ(app.EmployeeTable[129].Name, "Employee 130");
}

TEST_F(EmployeeFile, AnyLetterCaseOfTheFileNameIsFound) {
    // The upper-case name with a bare LF shows that the file lookup ignores letter case and that
    // LF alone also ends a line.
    writeData("EMPLOYEE.TXT", "****.****,5,Al Bo\n");
    ASSERT_TRUE(blnGetEmployeeFile(app));
    EXPECT_EQ(cards(), QStringList({"5"}));
}

TEST_F(EmployeeFile, MissingOrLockedFileEmptiesTheTable) {
    writeData("Employee.txt", "****.****,5,Al Bo\r\n");
    ASSERT_TRUE(blnGetEmployeeFile(app));
    {
        // While the lock is held the read fails and the table is emptied, rather than keeping the
        // record from the earlier load.
        kl::test::HeldLock writer(dataPath("Employee.txt"));
        EXPECT_FALSE(blnGetEmployeeFile(app));
        EXPECT_TRUE(app.EmployeeTable.empty());
    }
    ASSERT_TRUE(blnGetEmployeeFile(app));
    // Once the file is removed, both loaders return false and leave the table empty.
    QFile::remove(dataPath("Employee.txt"));
    EXPECT_FALSE(blnGetEmployeeFile(app));
    EXPECT_TRUE(app.EmployeeTable.empty());
    EXPECT_FALSE(blnGetEmployeeDetails(app));
    EXPECT_TRUE(app.EmployeeTable.empty());
}

TEST_F(EmployeeFile, UploadsReadTheConvertersFileForTheirFormats) {
    // For these two formats the upload path is Employee.txt in the fixture's folder itself. Any
    // other format, such as TXT, gives the copy in the data path.
    for (const char* format : {"KRONOS", "SHIFTHARBOR"}) {
        app.settings.TransFileFormat[0] = format;
        EXPECT_EQ(employeeUploadFilePath(app.settings), folder.filePath("Employee.txt")) << format;
    }
    app.settings.TransFileFormat[0] = "TXT";
    EXPECT_EQ(employeeUploadFilePath(app.settings), dataPath("Employee.txt"));
}

} // namespace
