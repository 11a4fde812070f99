/*
 * Checks the two converters that turn an export file in the data folder into the program folder's
 * Employee.txt. One reads TC-Employees.txt and addresses each employee by region. The other reads
 * contacts.csv and also fills the cloud upload table. Before each test the fixture plants
 * Regions.txt and an old Employee.txt and loads the regions, so a test can show that a failed
 * conversion leaves the old file and table in place. Audit messages are read back from the general
 * and import audit logs.
 */
#include <gtest/gtest.h>

#include "data_files_fixture.h"
#include "settings/employee_converters.h"
#include "settings/reference_lists.h"
#include "support/planted_files.h"

using namespace kl::model;
using namespace kl::settings;

namespace {

// This is the header the contacts.csv rows below follow; other orders of the same names are also
// accepted.
const QByteArray ContactsHeader = "Status,FirstName,LastName,DateOfBirth,Mobile,PersonalEmail,"
                                  "EmployeeID,ClockOntoJobs,Username,Groups,Timezone\r\n";

class EmployeeConverters : public kl::test::DataFilesTest {
protected:
    EmployeeConverters() {
        // Maps region names to site clock addresses. The Dashes and Short regions carry addresses
        // that are not in the 0001.0002 form, and their employees end up addressed to all clocks.
        folder.writeFile("Regions.txt", "Region,SiteClock\r\n"
                                        "North,0001.0002\r\n"
                                        "Dashes,0001-0002\r\n"
                                        "Short,12.34\r\n");
        folder.writeFile("Employee.txt", "****.****,1,Old Employee\r\n");
        blnLoadRegions(app);
    }
    QByteArray programEmployeeFile() const { return folder.readFile("Employee.txt"); }
    // Returns card ids in table order, so a whole table can be compared in one assertion.
    QStringList cards(const std::vector<EmployeeRecord>& table) const {
        QStringList list;
        for (const EmployeeRecord& employee : table)
            list << employee.CardId;
        return list;
    }
};

TEST_F(EmployeeConverters, KronosAddressesEachEmployeeToTheClockOfItsRegion) {
    writeData("TC-Employees.txt", "Number,First,Last,Region\r\n"
                                  "1234,John,Smith,North\r\n"
                                  "1235,Ann,Lee,NORTH\r\n"
                                  "1236,Bo,Ray,Nowhere\r\n"
                                  "1237,Cy,Day,Dashes\r\n"
                                  "1238,Di,Fay,Short\r\n");
    ASSERT_TRUE(blnConvertKronosToEmployeeTxt(app));
    // Region lookup ignores case, as NORTH shows. An unknown region, or a region whose address is
    // malformed, falls back to ****.****. First and last names are joined with a space.
    EXPECT_EQ(programEmployeeFile(), "0001.0002,1234,John Smith\r\n"
                                     "0001.0002,1235,Ann Lee\r\n"
                                     "****.****,1236,Bo Ray\r\n"
                                     "****.****,1237,Cy Day\r\n"
                                     "****.****,1238,Di Fay\r\n");
    // The converter also refreshes EmployeeTable in memory and keeps the region name beside each
    // joined name.
    ASSERT_EQ(app.EmployeeTable.size(), 5u);
    EXPECT_EQ(app.EmployeeTable[0].Name, "John Smith");
    EXPECT_EQ(app.EmployeeTable[0].Region, "North");
    EXPECT_TRUE(readData("Employee.txt").isEmpty()) << "the data folder's file is not touched";
}

TEST_F(EmployeeConverters, KronosPrunesBadLines) {
    // The file name is matched without regard to case.
    writeData("tc-employees.TXT", "1,Header,Is,Skipped\r\n"
                                  "12x,Non,Numeric,North\r\n"
                                  "12,Three,Fields\r\n"
                                  "13,Five,Fields,North,x\r\n"
                                  "14,Good,One,North\r\n");
    // The first line is taken as the header and skipped, even though it looks like a valid row.
    // The next three lines fail the numeric card or four-field checks, and each one is logged as
    // pruned.
    ASSERT_TRUE(blnConvertKronosToEmployeeTxt(app));
    EXPECT_EQ(programEmployeeFile(), "0001.0002,14,Good One\r\n");
    EXPECT_EQ(auditLog().count("Pruning bad TC-Employees.txt transaction"), 3);
}

// TC-Employees.txt is left by a payroll program, maybe as another user: that user's plain file
// is read and its owner said; a link, a pipe or a folder is refused at once, named, and nothing
// of a private file a link leads to reaches the employee file or a log.
TEST_F(EmployeeConverters, KronosReadsOnlyAPlainFileAndSaysWhoseItIs) {
    const QString path = dataPath("TC-Employees.txt");
    for (const kl::test::PlantedCase& c : kl::test::PlantedCases) {
        SCOPED_TRACE(c.name);
        kl::test::plant(c.kind, path, folder.filePath("private.csv"),
                        "Number,First,Last,Region\r\n14,Their,One,North\r\n");
        bool converted = false;
        // readsPromptly checks that the converter returns without hanging on the planted path.
        kl::test::readsPromptly(path, [&] { converted = blnConvertKronosToEmployeeTxt(app); });
        const QString audit = auditLog();
        // Only another user's plain file is converted, and the audit names its owner. Every other
        // planted kind makes the converter return false and log a Refused entry.
        if (c.kind == kl::test::Planted::OtherUsersFile) {
            EXPECT_TRUE(converted);
            EXPECT_TRUE(audit.contains(path + " belongs to another user")) << audit.toStdString();
            EXPECT_EQ(programEmployeeFile(), "0001.0002,14,Their One\r\n");
        } else {
            EXPECT_FALSE(converted);
            EXPECT_TRUE(audit.contains("Refused " + path + ": ")) << audit.toStdString();
        }
        // Whatever the kind, the private text behind a link never reaches the audit log or
        // Employee.txt.
        EXPECT_FALSE(audit.contains(kl::test::PrivateText));
        EXPECT_FALSE(programEmployeeFile().contains(kl::test::PrivateText));
    }
}

TEST_F(EmployeeConverters, KronosWithoutItsFileChangesNothing) {
    // This marker row shows the table is left alone whenever the converter returns false.
    app.EmployeeTable.emplace_back().CardId = "kept";
    EXPECT_FALSE(blnConvertKronosToEmployeeTxt(app));
    writeData("TC-Employees.txt", "Number,First,Last,Region\r\n14,Good,One,North\r\n");
    {
        // While another handle holds an exclusive lock, the converter returns false instead of
        // reading a file that is still being written.
        kl::test::HeldLock writer(dataPath("TC-Employees.txt"));
        EXPECT_FALSE(blnConvertKronosToEmployeeTxt(app));
    }
    EXPECT_EQ(cards(app.EmployeeTable), QStringList({"kept"}));
    EXPECT_EQ(programEmployeeFile(), "****.****,1,Old Employee\r\n");
}

TEST_F(EmployeeConverters, RosteringImportsActiveEmployeesAndKeepsAllForTheCloud) {
    writeData("Import_contacts_audit.txt", "last run\r\n");
    writeData("contacts.csv", ContactsHeader +
                                  "Active,John,Smith,1990-01-02,0400,j@x.invalid,1234,Y,jsmith,"
                                  "Crew,AEST\r\n"
                                  "Inactive,Ann,Lee,1991-03-04,0401,a@x.invalid,77,no,alee,"
                                  "Office,AEST\r\n"
                                  "Active,Bo,Ray,Jr,1992-05-06,0402,b@x.invalid,78,1,bray,"
                                  "Crew,AEST\r\n"
                                  "Active,Cy,Day,1993-01-01,0403,c@x.invalid,C9,1,cday,Crew,"
                                  "AEST\r\n");
    // Only Active rows reach Employee.txt, each with the all-clocks address. The cloud table keeps
    // inactive rows too, marked Archived.
    ASSERT_TRUE(blnConvertShiftharborToEmployeeTxt(app));
    EXPECT_EQ(programEmployeeFile(), "****.****,1234,John Smith\r\n");
    // The row with the extra Jr field has twelve fields, and the next row has the non-numeric card
    // C9. Both are rejected and logged, leaving 2 of 4 parsed.
    ASSERT_EQ(cards(app.CloudUploadEmployeeTable), QStringList({"1234", "77"}));
    const EmployeeRecord& john = app.CloudUploadEmployeeTable[0];
    EXPECT_FALSE(john.Archived);
    EXPECT_EQ(john.FirstName, "John");
    EXPECT_EQ(john.LastName, "Smith");
    EXPECT_EQ(john.Birthday, "1990-01-02");
    EXPECT_EQ(john.Mobile, "0400");
    EXPECT_EQ(john.PersonalEmail, "j@x.invalid");
    // ClockOntoJobs reads Y as true and no as false.
    EXPECT_TRUE(john.UseJobCostingFeature);
    EXPECT_EQ(john.UserName, "jsmith");
    EXPECT_EQ(john.GroupNames, "Crew");
    EXPECT_EQ(john.TimeZone, "AEST");
    EXPECT_TRUE(john.IsMobileUser);
    EXPECT_TRUE(app.CloudUploadEmployeeTable[1].Archived);
    EXPECT_FALSE(app.CloudUploadEmployeeTable[1].UseJobCostingFeature);

    const QString audit = importAuditLog();
    EXPECT_TRUE(audit.contains("Start parsing " + dataPath("contacts.csv")));
    EXPECT_TRUE(audit.contains("Bad contacts.csv record: Active,Bo,Ray,Jr,"));
    EXPECT_TRUE(audit.contains("Bad contacts.csv record: Active,Cy,Day,"));
    EXPECT_TRUE(audit.contains("Successfully parsed 2 of 4"));
    const QString progress = app.messageLog.text();
    EXPECT_TRUE(progress.contains("Tempovant Cloud API - Read employees"));
    EXPECT_TRUE(progress.contains("Tempovant Cloud API - Successfully parsed 2 of 4"));
    // A conversion deletes the previous Import_contacts_audit.txt from the data folder.
    EXPECT_FALSE(QFile::exists(dataPath("Import_contacts_audit.txt")));
}

TEST_F(EmployeeConverters, RosteringHeaderMatchesNamesInAnyOrderAndCase) {
    // Header names are matched regardless of case and order. The data row ends with a bare LF, and
    // its status is in upper case.
    writeData("Contacts.CSV", "groups,timezone,status,firstname,lastname,dateofbirth,mobile,"
                              "personalemail,employeeid,clockontojobs,username\r\n"
                              "Crew,AEST,ACTIVE,Di,Fay,1990-01-01,0404,d@x.invalid,55,0,dfay\n");
    ASSERT_TRUE(blnConvertShiftharborToEmployeeTxt(app));
    EXPECT_EQ(programEmployeeFile(), "****.****,55,Di Fay\r\n");
    ASSERT_EQ(app.CloudUploadEmployeeTable.size(), 1u);
    EXPECT_EQ(app.CloudUploadEmployeeTable[0].GroupNames, "Crew");
}

TEST_F(EmployeeConverters, RosteringTakesAFileWithAByteOrderMarkAndCrLineEnds) {
    QByteArray header = ContactsHeader;
    header.replace("\r\n", "\r");
    // A UTF-8 byte order mark before the header is accepted, and each bare CR ends a row.
    writeData("contacts.csv",
              "\xEF\xBB\xBF" + header +
                  "Active,Di,Fay,1990-01-01,0404,d@x.invalid,55,0,dfay,Crew,AEST\r"
                  "Active,Bo,Ray,1990-01-01,0404,b@x.invalid,56,0,bray,Crew,AEST\r");
    ASSERT_TRUE(blnConvertShiftharborToEmployeeTxt(app));
    EXPECT_EQ(programEmployeeFile(), "****.****,55,Di Fay\r\n****.****,56,Bo Ray\r\n");
}

TEST_F(EmployeeConverters, RosteringBadHeaderKeepsTheOldEmployeeFile) {
    const QByteArray noGroups = "Status,FirstName,LastName,DateOfBirth,Mobile,PersonalEmail,"
                                "EmployeeID,ClockOntoJobs,Username,Team,Timezone";
    writeData("contacts.csv", noGroups + "\r\nActive,A,B,C,D,E,5,1,u,Crew,AEST\r\n");
    app.EmployeeTable.emplace_back().CardId = "kept";
    app.CloudUploadEmployeeTable.emplace_back().CardId = "stale";
    // The header names Team where Groups is expected, so the whole file is rejected. Employee.txt
    // and EmployeeTable stay as they were, but the cloud table is emptied.
    EXPECT_FALSE(blnConvertShiftharborToEmployeeTxt(app));
    EXPECT_TRUE(importAuditLog().contains("Bad contacts.csv header format: " + noGroups));
    EXPECT_EQ(programEmployeeFile(), "****.****,1,Old Employee\r\n");
    EXPECT_EQ(cards(app.EmployeeTable), QStringList({"kept"}));
    EXPECT_TRUE(app.CloudUploadEmployeeTable.empty());

    // An empty file is rejected as well, again without touching Employee.txt.
    writeData("contacts.csv", "");
    EXPECT_FALSE(blnConvertShiftharborToEmployeeTxt(app));
    EXPECT_EQ(programEmployeeFile(), "****.****,1,Old Employee\r\n");
}

TEST_F(EmployeeConverters, RosteringWithoutItsFileChangesNothing) {
    // A missing contacts.csv is not a failure. The call returns true, reports the file as not
    // found in the message log and leaves Employee.txt as it was.
    EXPECT_TRUE(blnConvertShiftharborToEmployeeTxt(app));
    EXPECT_TRUE(app.messageLog.text().contains(
        "Tempovant Cloud API - Employee file (contacts.csv) not found"));
    EXPECT_EQ(programEmployeeFile(), "****.****,1,Old Employee\r\n");
}

} // namespace
