/*
 * Unit tests of three cloud message helpers, called directly with no simulator. replyObjects turns
 * an answer body into entries read by lower-case key. subDeconstructCloudJobs appends a page's
 * jobs to a table and adds to a count. blnGetEmployeesToCloudDetails reads EmployeesToCloud.txt
 * from the first ClockImportExportDir in the settings.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "cloud/cloud_master_messages.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"

using namespace Qt::StringLiterals;

namespace {

using kl::model::EmployeeRecord;
using kl::model::JobRecord;

// The service's answer is JSON: blanks, line breaks and escapes are its layout, not its values,
// and anything but an array of entries is no list at all.
TEST(CloudReplyObjects, AnswersAreReadAsJson) {
    // An empty array gives a result that tests true but holds no entries; an empty body, an object
    // or a cut-off array tests false.
    EXPECT_TRUE(kl::cloud::replyObjects("[]")->empty());
    const auto objects = kl::cloud::replyObjects(
        "[{\"JobID\":\"J1\",\"JobName\": \"A:B, \\\"C\\\"\"},\r\n  {\"jobname\":\"C\", "
        "\"JobName\":\"D\", \"JobID\": null, \"JobActivityLevel\": 2}, 7]");
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->size(), 3u);
    // Keys are looked up in lower case, and the escaped quotes come back as plain quotes.
    EXPECT_EQ((*objects)[0].value(u"jobname"_s), "A:B, \"C\"");
    // This entry has both "jobname" and "JobName"; the lookup gives "D", the value under JobName.
    EXPECT_EQ((*objects)[1].value(u"jobname"_s), "D");
    EXPECT_EQ((*objects)[1].value(u"jobid"_s), "");
    EXPECT_EQ((*objects)[1].value(u"jobactivitylevel"_s), "2");
    // The bare 7 keeps its place as an empty entry, so entry positions still match the answer's.
    EXPECT_TRUE((*objects)[2].isEmpty());
    for (const QByteArray& reply :
         {QByteArray(), QByteArray("{}"), QByteArray("{\"Message\":\"x\"}"),
          QByteArray("[{\"JobID\":\"J1\"}")})
        EXPECT_FALSE(kl::cloud::replyObjects(reply)) << reply.toStdString();
}

TEST(CloudReplyObjects, JobPagesAppendPastSixteenBitCounts) {
    // The table already holds 32767 jobs, the most a signed 16-bit count can hold; the page of 100
    // must grow it to 32867.
    std::vector<JobRecord> jobs(32767);
    QByteArray page = "[";
    for (int n = 0; n < 100; ++n)
        page +=
            (n ? "," : "") + u"{\"JobID\":\"J%1\",\"JobActivityLevel\":\"2.5\"}"_s.arg(n).toUtf8();
    page += "]";
    qint32 count = 0;
    // The return is the number read from this page; `count`, starting at 0, ends at 100.
    EXPECT_EQ(kl::cloud::subDeconstructCloudJobs(page, jobs, count), 100);
    EXPECT_EQ(count, 100);
    ASSERT_EQ(jobs.size(), 32867u);
    // Halves round to the even number.
    EXPECT_EQ(jobs.back().ActivityLevel, 2);
}

// Columns are found by header name in any order, as the reversed header shows. Data before a full
// header is not read. A line of fewer than five fields is skipped and a sixth field is ignored, so
// only "Active,2,B,A,G1,extra" becomes a record.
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
