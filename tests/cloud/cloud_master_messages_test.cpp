#include <gtest/gtest.h>

#include <QDir>

#include "cloud/cloud_master_messages.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"

using namespace Qt::StringLiterals;

namespace {

using kl::model::EmployeeRecord;
using kl::model::JobRecord;

TEST(CloudFlatReply, ObjectsAreSplitAsTheServiceWritesThem) {
    EXPECT_TRUE(kl::cloud::flatReplyObjects(u"[]"_s).empty());
    const auto objects = kl::cloud::flatReplyObjects(
        uR"([{"JobID":"J1","JobName": "A:B"}, {"jobname":"C","JobName":"D"}])"_s);
    ASSERT_EQ(objects.size(), 2u);
    // A blank after a colon stays with the value; one after a comma joins the next key.
    EXPECT_EQ(objects[0].value(u"jobname"_s), " A:B");
    EXPECT_EQ(objects[1].value(u"jobname"_s), "D");
    EXPECT_FALSE(objects[1].contains(u"jobid"_s));
}

TEST(CloudFlatReply, AnUploadReplyOfNoObjectsCountsNone) {
    std::vector<EmployeeRecord> table(3);
    qint32 count = -1;
    kl::cloud::subDeconstructAndUpdateCloudEmployees(u"[]"_s, table, 0, count);
    EXPECT_EQ(count, 0);
}

TEST(CloudFlatReply, JobPagesAppendPastSixteenBitCounts) {
    std::vector<JobRecord> jobs(32767);
    QString page = u"["_s;
    for (int n = 0; n < 100; ++n)
        page += u"{\"JobID\":\"J%1\",\"JobActivityLevel\":\"2.5\"},"_s.arg(n);
    page += u"]"_s;
    qint32 count = 0;
    kl::cloud::subDeconstructCloudJobs(page, jobs, count);
    EXPECT_EQ(count, 100);
    ASSERT_EQ(jobs.size(), 32867u);
    // Halves round to the even number.
    EXPECT_EQ(jobs.back().ActivityLevel, 2);
}

TEST(CloudToCloudFiles, OnlyLinesAfterAFullHeaderAreRead) {
    kl::test::TempProgramFolder folder;
    kl::test::StandaloneFamilyServices family;
    family.settings.ClockImportExportDir[0] = folder.path();
    const struct {
        const char* name;
        QByteArray file;
        qsizetype count;
    } cases[] = {
        {"header only",
         "EmployeeId,EmployeeFirstName,EmployeeLastName,EmployeeCardNumber,"
         "EmployeeStatus\r\n",
         0},
        {"data before the header", "1,A,B,2,Active\r\nEmployeeId,x,y,z,w\r\n", 0},
        {"short line skipped",
         "EmployeeStatus,EmployeeCardNumber,EmployeeLastName,EmployeeFirstName,EmployeeId\r\n"
         "Active,2,B,A\r\nActive,2,B,A,G1,extra\r\n",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.writeFile(u"EmployeesToCloud.txt"_s, c.file);
        std::vector<EmployeeRecord> table;
        kl::cloud::blnGetEmployeesToCloudDetails(family.services(), table);
        ASSERT_EQ(qsizetype(table.size()), c.count);
        if (c.count > 0) {
            EXPECT_EQ(table[0].EmployeeGUID, "G1");
            EXPECT_EQ(table[0].Name, "A");
            EXPECT_EQ(table[0].CardId, "2");
        }
    }
}

} // namespace
