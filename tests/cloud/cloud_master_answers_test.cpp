/*
 * Checks how employee uploads and job downloads treat what a simulated cloud service answers. Each
 * test serialises a scenario, starts the simulator with it through the fixture, writes the input
 * file into the data folder, runs one command, then compares `result` and the files left behind.
 * An employee answer is taken only when its entries match the employees sent one each by card
 * number and each carries an EmployeeID. A job answer is taken only as a JSON array. On each
 * refusal the command fails and the output file is not written, or keeps the bytes it had.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cloud/cloud_data_folder_fixture.h"
#include "model/command_code.h"

using namespace Qt::StringLiterals;

namespace {

namespace Command = kl::model::Command;

// The EmployeeId column is empty in both rows, so any ID in EmployeesFromCloud.txt must come from
// the cloud's answer. The card numbers 1001 and 1002 are what the answers below are matched
// against.
const QByteArray TwoEmployees = "EmployeeId,EmployeeFirstName,EmployeeLastName,"
                                "EmployeeCardNumber,EmployeeStatus\r\n"
                                ",Ann,Lee,1001,Active\r\n,Bob,Ray,1002,Active\r\n";

// What the cloud answers to what was sent: its layout is its own, its entries must answer the
// employees sent one each, and a job list must be a list.
class CloudMasterAnswers : public kl::test::CloudDataFolderFixture {
protected:
    // Compact JSON of `object`, as startSim takes it; the keys used here are "faults",
    // "answerLayout" and "jobs".
    static QByteArray scenario(const QJsonObject& object) {
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    // The service answering every request to `path` with 200 and `body`.
    static QByteArray answering(const QString& path, const QString& body) {
        return scenario(
            {{"faults", QJsonArray{QJsonObject{{"path", path}, {"status", 200}, {"body", body}}}}});
    }
};

TEST_F(CloudMasterAnswers, AnEmployeeAnswerInAnyJsonLayoutIsRead) {
    // Each pass restarts the simulator with only a layout key and writes the upload file again, so
    // the simulator's own employee handling answers.
    for (const char* layout : {"spaced", "pretty"}) {
        SCOPED_TRACE(layout);
        ASSERT_TRUE(startSim(scenario({{"answerLayout", layout}})));
        writeDataFile(u"EmployeesToCloud.txt"_s, TwoEmployees);
        EXPECT_TRUE(run(Command::UploadEmployeesToCloud)) << result.toStdString();
        EXPECT_EQ(result, "Upload Complete");
        // The empty EmployeeId column is filled from the answer, E1 and E2 in the order sent,
        // whichever layout carried it.
        EXPECT_EQ(dataFile(u"EmployeesFromCloud.txt"_s),
                  "EmployeeId,EmployeeFirstName,EmployeeLastName,EmployeeCardNumber,"
                  "EmployeeStatus\r\nE1,Ann,Lee,1001,Active\r\nE2,Bob,Ray,1002,Active\r\n");
    }
}

// An answer that names each employee by card number answers that employee, whatever its order.
TEST_F(CloudMasterAnswers, AnEmployeeAnswerInAnotherOrderGoesToTheEmployeesItNames) {
    // The answer lists card 1002 before 1001, so a match by position would give Ann E7. The
    // expected line gives her E6, the ID given beside her card number 1001.
    ASSERT_TRUE(startSim(answering(u"/APIv2/rest/Employees/Employees"_s,
                                   uR"([{"EmployeeID": "E7", "EmployeeCardNumber": "1002"},
             {"EmployeeID": "E6", "EmployeeCardNumber": "1001"}])"_s)));
    writeDataFile(u"EmployeesToCloud.txt"_s, TwoEmployees);
    EXPECT_TRUE(run(Command::UploadEmployeesToCloud)) << result.toStdString();
    // contains() leaves the header out of this check; the rows keep the order of the file sent,
    // not of the answer.
    const QByteArray written = dataFile(u"EmployeesFromCloud.txt"_s);
    EXPECT_TRUE(written.contains("E6,Ann,Lee,1001,Active\r\nE7,Bob,Ray,1002,Active\r\n"))
        << written.toStdString();
}

// An answer that does not answer the employees sent one each fails the upload with what is
// wrong, before any of it is written back.
TEST_F(CloudMasterAnswers, AnEmployeeAnswerThatDoesNotMatchWhatWasSentFails) {
    // Entries are numbered from 1 in the answer's order. "one ID, no cards" shows that the shared
    // EmployeeID is reported even with no card number to match. "one employee twice" shows that a
    // card already answered counts as an employee not sent. A null ID and an ID of one blank both
    // count as none.
    const struct {
        const char* name;
        QString body;
        QString error;
    } answers[] = {
        {"one ID for both",
         R"([{"EmployeeID":"E1","EmployeeCardNumber":"1001"},
             {"EmployeeID":"E1","EmployeeCardNumber":"1002"}])",
         "Error: entries 1 and 2 of the cloud's answer give two employees the one EmployeeID E1"},
        {"one ID, no cards", R"([{"EmployeeID":"E1"}, {"EmployeeID":"E1"}])",
         "Error: entries 1 and 2 of the cloud's answer give two employees the one EmployeeID E1"},
        {"an employee never sent",
         R"([{"EmployeeID":"E1","EmployeeCardNumber":"1001"},
             {"EmployeeID":"E2","EmployeeCardNumber":"9999"}])",
         R"(Error: entry 2 of the cloud's answer is for no employee sent (card number "9999"))"},
        {"one employee twice",
         R"([{"EmployeeID":"E1","EmployeeCardNumber":"1001"},
             {"EmployeeID":"E2","EmployeeCardNumber":"1001"}])",
         R"(Error: entry 2 of the cloud's answer is for no employee sent (card number "1001"))"},
        {"a null ID",
         R"([{"EmployeeID":"E1","EmployeeCardNumber":"1001"},
             {"EmployeeID":null,"EmployeeCardNumber":"1002"}])",
         "Error: entry 2 of the cloud's answer carries no EmployeeID"},
        {"an empty ID",
         R"([{"EmployeeID":"E1","EmployeeCardNumber":"1001"},
             {"EmployeeID":" ","EmployeeCardNumber":"1002"}])",
         "Error: entry 2 of the cloud's answer carries no EmployeeID"},
        {"an error object", R"({"Message": "An error has occurred."})",
         R"(Error: the cloud answered 200 with no list of entries ("{"Message": "An error )"
         R"(has occurred."}"))"},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.name);
        ASSERT_TRUE(startSim(answering(u"/APIv2/rest/Employees/Employees"_s, answer.body)));
        writeDataFile(u"EmployeesToCloud.txt"_s, TwoEmployees);
        EXPECT_FALSE(run(Command::UploadEmployeesToCloud));
        EXPECT_EQ(result, answer.error);
        // A failed upload leaves no EmployeesFromCloud.txt at all, not even the part of the answer
        // that did match.
        EXPECT_FALSE(dataFileExists(u"EmployeesFromCloud.txt"_s));
    }
}

// Only a list is the job list: an answer of nothing, an object or entries of which none is a
// job leaves JobCosting.txt as it was; an empty list is a list of no jobs.
TEST_F(CloudMasterAnswers, AJobListOfNothingLeavesJobCostingTxt) {
    // The job file as it stood before the download, in the "\r\r\n" line ending that the download
    // itself writes; each failing pass must leave exactly these bytes.
    const QByteArray kept = "****.****,Paint,7\r\r\n";
    // "jobs without a level" fails because no entry of the page is a job. A level missing later in
    // a page only ends that page, as the transfer tests show.
    const struct {
        const char* name;
        QJsonObject fault;
        QString error;
    } answers[] = {
        {"an empty body",
         {{"status", 200}, {"emptyBody", true}},
         "Error: job page 1: Not the service's answer: status 200 OK with an empty body, "},
        {"an empty object",
         {{"status", 200}, {"body", "{}"}},
         R"(Error: job page 1 was answered 200 with no job list ("{}"))"},
        {"an error object",
         {{"status", 200}, {"body", R"({"Message":"Denied"})"}},
         R"(Error: job page 1 was answered 200 with no job list ("{"Message":"Denied"}"))"},
        {"jobs without a level",
         {{"status", 200}, {"body", R"([{"JobName":"Paint"}])"}},
         "Error: job 1 of page 1 carries no whole JobActivityLevel"},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.name);
        // Copying the case lets the loop add the job list path to a fault entry that is otherwise
        // const.
        QJsonObject fault = answer.fault;
        fault["path"] = "/APIv2/rest/JobCostings/JobCostings";
        ASSERT_TRUE(startSim(scenario({{"faults", QJsonArray{fault}}})));
        // Written again each pass, so a pass that changed the file cannot carry over into the next
        // pass's check.
        writeDataFile(u"JobCosting.txt"_s, kept);
        EXPECT_FALSE(run(Command::DownloadJobsFromCloud));
        // What came is said with how long after the request it came.
        EXPECT_TRUE(result.startsWith(answer.error)) << result.toStdString();
        EXPECT_EQ(dataFile(u"JobCosting.txt"_s), kept);
    }
    // A list of no jobs, with blanks and a line break around it, is still a list. The download
    // succeeds, and JobCosting.txt, which still holds `kept` from the last pass, becomes an empty
    // file.
    ASSERT_TRUE(startSim(answering(u"/APIv2/rest/JobCostings/JobCostings"_s, u" [ ]\r\n"_s)));
    EXPECT_TRUE(run(Command::DownloadJobsFromCloud));
    EXPECT_EQ(result, "Downloaded (0) Jobs");
    EXPECT_TRUE(dataFileExists(u"JobCosting.txt"_s));
    EXPECT_EQ(dataFile(u"JobCosting.txt"_s), "");
}

TEST_F(CloudMasterAnswers, APrettyPrintedJobListIsRead) {
    const QJsonArray jobs{QJsonObject{
        {"JobID", "J1"}, {"JobName", "Paint"}, {"JobNumber", "7"}, {"JobActivityLevel", 2}}};
    // One job is less than the hundred that make a full page, so this page ends the download; the
    // written line puts JobNumber before JobName.
    ASSERT_TRUE(startSim(scenario({{"jobs", jobs}, {"answerLayout", "pretty"}})));
    EXPECT_TRUE(run(Command::DownloadJobsFromCloud));
    EXPECT_EQ(result, "Downloaded (1) Jobs");
    EXPECT_EQ(dataFile(u"JobCosting.txt"_s), "****.****,7,Paint\r\r\n");
}

} // namespace
