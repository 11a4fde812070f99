// Names with letters beyond ASCII through each file the program writes and the reader that
// takes it back: every such file is Latin-1, JSON alone UTF-8.

#include <QFile>
#include <QJsonDocument>

#include "cloud/cloud_data_files.h"
#include "device_common/clock_list_builders.h"
#include "devices/r7/r7_posts.h"
#include "export/export_writer.h"
#include "settings/reference_lists.h"
#include "settings/settings_cycle.h"
#include "settings/upload_file.h"
#include "support/r7_program_fixture.h"
#include "support/test_family_services.h"

namespace {

using kl::model::EmployeeRecord;

class TextEncodingTest : public kl::test::R7ProgramTest {};

struct NameCase {
    QString first;
    QString last;
};

// Every name holds letters found in Latin-1 but not in ASCII (é, ü, Ñ, ú, ë), plus an apostrophe.
const NameCase Names[] = {{"José Müller", "Ñandú"}, {"Zoë", "O'Brien"}};

// Each writer's bytes are compared with toLatin1 of the expected text, then handed to the reader
// that takes them back.
TEST_F(TextEncodingTest, NamesComeBackFromEveryWriterAndReaderPair) {
    ASSERT_NO_FATAL_FAILURE(startClock());
    for (const NameCase& name : Names) {
        const QString full = name.first + ' ' + name.last;
        SCOPED_TRACE(full.toStdString());

        // Cloud employees into Employee.txt, in Latin-1.
        EmployeeRecord fromCloud;
        fromCloud.CardId = "1001";
        fromCloud.Name = name.first;
        fromCloud.LastName = name.last;
        app.EmployeeTable = {fromCloud};
        ASSERT_TRUE(kl::cloud::blnWriteEmployeeFile(kl::test::TestFamilyServices(app).services()));
        // First and last names are joined by one space into a single field, e.g.
        // "****.****,1001,José Müller Ñandú" ending in CRLF.
        EXPECT_EQ(dataFile("Employee.txt"), ("****.****,1001," + full + "\r\n").toLatin1());

        // Employee.txt into the legacy upload's lines...
        ASSERT_TRUE(kl::settings::blnLoadFileDetails(app, folder.filePath("data/Employee.txt")));
        ASSERT_EQ(app.FileDetailsCount, 1);
        // The reader keeps the line without its "****.****," prefix, e.g. "1001,José Müller
        // Ñandú".
        EXPECT_EQ(app.FileDetailsTable[0].Payload, "1001," + full);

        // ...and into the R7-series employee list and its JSON post.
        std::vector<EmployeeRecord> employees;
        // The clock's employee list is built from Employee.txt, with Name holding the whole name
        // as one string.
        ASSERT_TRUE(kl::device_common::blnBuildClockEmployees(
            kl::test::TestFamilyServices(app).services(), app.ClockTable[0], employees));
        ASSERT_EQ(employees.size(), 1u);
        EXPECT_EQ(employees[0].Name, full);
        // The journal size is noted first, so that growth proves this post reached the simulator
        // and last() is its body.
        const qsizetype before = sim->journal().size();
        kl::devices::r7::R7Call post = call();
        ASSERT_TRUE(kl::devices::r7::blnR7PostEmployees(post, employees));
        ASSERT_GT(sim->journal().size(), before);
        const QJsonObject posted = QJsonDocument::fromJson(sim->journal().last().body)
                                       .object()["Employees"]
                                       .toArray()[0]
                                       .toObject();
        // The JSON body carries first and last names apart; joined by a space they must match the
        // name exactly, so the UTF-8 post lost no letter.
        EXPECT_EQ(posted["FirstName"].toString() + ' ' + posted["LastName"].toString(), full);

        // The export writer into the payroll file.
        app.settings.TransFileFormat[0] = "CSV";
        // The old CSV is removed so the comparison sees only the line written here.
        QFile::remove(folder.filePath("data/Transactions.csv"));
        const QString clocking = "0001.0002,I,1001,20/09/2024,08:00:00," + full + ",,,,,";
        ASSERT_TRUE(kl::exporting::blnWritePacketToEmpRecsFile(app, clocking));
        EXPECT_EQ(QString::fromLatin1(dataFile("Transactions.csv")), clocking + "\r\n");

        // A clock's name through KVDClock.ini.
        app.ClockTable[0].ClockName = full;
        app.ClockTable[0].Kept = true;
        ASSERT_TRUE(kl::settings::blnWriteOutIniFile(app));
        // The name is cleared before the read, so the later match can only come from KVDClock.ini.
        app.ClockTable[0].ClockName.clear();
        ASSERT_TRUE(kl::settings::blnReadIniFiles(app));
        ASSERT_FALSE(app.ClockTable.empty());
        EXPECT_EQ(app.ClockTable[0].ClockName, full);
        // The raw bytes of the ini must hold the Latin-1 form of the name.
        EXPECT_TRUE(folder.readFile("KVDClock.ini").contains(full.toLatin1()));
    }
}

TEST_F(TextEncodingTest, JobDepartmentAndModelListsFromTheCloudAreLatin1) {
    for (const NameCase& name : Names) {
        const QString full = name.first + ' ' + name.last;
        SCOPED_TRACE(full.toStdString());
        kl::model::JobRecord job;
        job.JobNumber = "7";
        job.Name = full;
        app.JobTable = {job};
        ASSERT_TRUE(
            kl::cloud::blnWriteJobCostingFile(kl::test::TestFamilyServices(app).services()));
        ASSERT_TRUE(
            kl::cloud::blnWriteDepartmentFile(kl::test::TestFamilyServices(app).services()));
        // Both files are expected to hold the same bytes from JobTable alone, each line ending in
        // "\r\r\n".
        const QByteArray jobLine = ("****.****,7," + full + "\r\r\n").toLatin1();
        EXPECT_EQ(dataFile("JobCosting.txt"), jobLine);
        EXPECT_EQ(dataFile("Department.txt"), jobLine);

        // The model value goes out through the models file and comes back through
        // blnGetModelDetails into an emptied table.
        app.ModelTable = {{"R7", full}};
        ASSERT_TRUE(kl::cloud::blnWriteModelsFile(kl::test::TestFamilyServices(app).services()));
        app.ModelTable.clear();
        ASSERT_TRUE(kl::settings::blnGetModelDetails(app));
        ASSERT_EQ(app.ModelTable.size(), 1u);
        EXPECT_EQ(app.ModelTable[0].Value, full);
    }
}

TEST_F(TextEncodingTest, ALetterBeyondLatin1IsWrittenAsAQuestionMarkAndLogged) {
    EmployeeRecord fromCloud;
    fromCloud.CardId = "77";
    fromCloud.Name = QString::fromUtf8("Łukasz");
    fromCloud.LastName = "Nowak";
    app.EmployeeTable = {fromCloud};
    ASSERT_TRUE(kl::cloud::blnWriteEmployeeFile(kl::test::TestFamilyServices(app).services()));
    // "Ł" lies outside Latin-1 and becomes one "?", while the rest of the line is written
    // unchanged.
    EXPECT_EQ(dataFile("Employee.txt"), "****.****,77,?ukasz Nowak\r\n");
    // The audit line must name both the file and the card, 77.
    EXPECT_TRUE(auditLog().contains("Employee.txt: the record of card 77 holds characters outside "
                                    "Latin-1, written as \"?\""))
        << auditLog().toStdString();
}

} // namespace
