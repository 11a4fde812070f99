/*
 * Runs each transfer command end to end against a simulated cloud. Employee and job costing
 * uploads go from files in the data folder, and job and department downloads go into
 * JobCosting.txt and Department.txt. The job table upload reads family.data.jobList, and the
 * employee download writes Employee.txt. The fixture supplies `sim`, the data folder, the shared
 * `family` settings, data and flags, and the `link` settings. Each test checks `result`, the files
 * left and the requests the simulator recorded. A failed batch or page fails the command and
 * leaves no new output file.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cloud/cloud_data_folder_fixture.h"
#include "cloud/cloud_master_messages.h"
#include "model/command_code.h"
#include "support/planted_files.h"

using namespace Qt::StringLiterals;

namespace {

namespace Command = kl::model::Command;

// The jobs, departments and employees the cloud and the data folder exchange.
class CloudMasterTransfer : public kl::test::CloudDataFolderFixture {
protected:
    // Counts the top-level entries of a request's JSON body; a body that is not an array counts as
    // 0, since QJsonDocument::array() is then empty.
    static qsizetype entriesOf(const kl::test::CloudSimRequest& request) {
        return QJsonDocument::fromJson(request.body.toUtf8()).array().size();
    }
    // `count` level-2 jobs as the cloud lists them, numbers 1 and on.
    static QJsonArray jobs(int count) {
        QJsonArray list;
        for (int n = 1; n <= count; ++n)
            list.append(QJsonObject{{"JobID", u"J%1"_s.arg(n)},
                                    {"JobName", u"Job %1"_s.arg(n)},
                                    {"JobNumber", QString::number(n)},
                                    {"JobActivityLevel", 2}});
        return list;
    }
    static QByteArray scenario(const QJsonObject& object) {
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    // Replaces the job table with `count` jobs that carry only a number and a name, numbered from
    // 1; the job upload reads this table, not a file.
    void loadJobTable(int count) {
        family.data.jobList.clear();
        for (int n = 1; n <= count; ++n) {
            kl::model::JobRecord job;
            job.JobNumber = QString::number(n);
            job.Name = u"Job %1"_s.arg(n);
            family.data.jobList.push_back(job);
        }
    }
};

TEST_F(CloudMasterTransfer, EmployeesGoUpInBatchesOfAHundredAndComeBackInTheFromCloudFile) {
    ASSERT_TRUE(startSim());
    // The header names are lower case here, yet the file written back uses the capitalised header
    // checked below.
    QByteArray file = "employeeid,employeefirstname,employeelastname,employeecardnumber,"
                      "employeestatus\r\n";
    // 250 employees with empty IDs and card numbers 5000 to 5249, which makes three batches of
    // 100, 100 and 50.
    for (int n = 0; n < 250; ++n)
        file += u",First%1,Last%1,%2,Active\r\n"_s.arg(n).arg(5000 + n).toLatin1();
    writeDataFile(u"EmployeesToCloud.txt"_s, file);
    // A stale file that the upload must replace whole.
    writeDataFile(u"EmployeesFromCloud.txt"_s, "old");

    EXPECT_TRUE(run(Command::UploadEmployeesToCloud));
    EXPECT_TRUE(result.endsWith("Upload Complete")) << result.toStdString();
    const auto posts = sim.requestsTo(u"POST"_s, u"/APIv2/rest/Employees/Employees"_s);
    ASSERT_EQ(posts.size(), 3);
    EXPECT_EQ(entriesOf(posts[0]), 100);
    EXPECT_EQ(entriesOf(posts[1]), 100);
    EXPECT_EQ(entriesOf(posts[2]), 50);
    // The third batch starts with employee 200, the first after two batches of 100, and sends its
    // fields in this order with an empty EmployeeID.
    EXPECT_TRUE(posts[2].body.startsWith(
        R"([{"EmployeeID":"","EmployeeFirstName":"First200","EmployeeLastName":"Last200",)"
        R"("EmployeeCardNumber":"5200","EmployeeStatus":"Active"})"))
        << posts[2].body.toStdString();

    const QStringList lines = QString::fromLatin1(dataFile(u"EmployeesFromCloud.txt"_s))
                                  .split(u"\r\n"_s, Qt::SkipEmptyParts);
    // One header line plus 250 rows, with nothing left of "old".
    ASSERT_EQ(lines.size(), 251);
    EXPECT_EQ(lines[0], "EmployeeId,EmployeeFirstName,EmployeeLastName,EmployeeCardNumber,"
                        "EmployeeStatus");
    // The identifiers the cloud gave come back in the file.
    EXPECT_EQ(lines[1], "E1,First0,Last0,5000,Active");
    // The IDs run on across batches, so the last of the 250 employees gets E250.
    EXPECT_EQ(lines[250], "E250,First249,Last249,5249,Active");
}

// Needs no simulator. The name holds a quote, a backslash and text shaped like a further key, and
// parsing the bodies back must give the whole name as one value with EmployeeStatus still Active.
// Both builders take the table from index 0 and set `entries`, which the second call reuses.
TEST(CloudMasterBodies, ANameThatLooksLikeJsonStaysOneValue) {
    const QString name = uR"(A"n\n","EmployeeStatus":"Archived)"_s;
    std::vector<kl::model::EmployeeRecord> employees(1);
    employees[0].Name = name;
    employees[0].Status = u"Active"_s;
    std::vector<kl::model::JobRecord> costings(1);
    costings[0].Name = name;
    qint32 entries = 0;
    const QJsonArray sentEmployees =
        QJsonDocument::fromJson(kl::cloud::subConstructCloudEmployeeBody(employees, 0, entries))
            .array();
    ASSERT_EQ(sentEmployees.size(), 1);
    EXPECT_EQ(sentEmployees[0]["EmployeeFirstName"].toString(), name);
    EXPECT_EQ(sentEmployees[0]["EmployeeStatus"].toString(), "Active");
    const QJsonArray sentCostings =
        QJsonDocument::fromJson(kl::cloud::subConstructCloudJobCostingBody(costings, 0, entries))
            .array();
    ASSERT_EQ(sentCostings.size(), 1);
    EXPECT_EQ(sentCostings[0]["JobName"].toString(), name);
}

// A missing upload file fails and names it; an empty one has nothing to send. Neither makes a
// request.
TEST_F(CloudMasterTransfer, AnEmployeeUploadWithoutWorkMakesNoRequest) {
    ASSERT_TRUE(startSim());
    // With no file at all the upload fails and the result names the file.
    EXPECT_FALSE(run(Command::UploadEmployeesToCloud));
    EXPECT_EQ(result, "No file (EmployeesToCloud.txt) found");
    // The only row has four of the five fields, so it is skipped and the file holds no employees;
    // that run succeeds with its own message.
    writeDataFile(u"EmployeesToCloud.txt"_s, "EmployeeId,EmployeeFirstName,EmployeeLastName,"
                                             "EmployeeCardNumber,EmployeeStatus\r\n1,2,3,4\r\n");
    EXPECT_TRUE(run(Command::UploadEmployeesToCloud));
    EXPECT_EQ(result, "No employees in file (EmployeesToCloud.txt)");
    EXPECT_TRUE(sim.requests().isEmpty());
}

// EmployeesToCloud.txt is left by a payroll program, maybe as another user: that user's plain
// file goes up and its owner is said; a link, a pipe (which once held the run, and the program
// folder with it) or a folder is refused at once and named, failing the command, and nothing
// of a private file a link leads to reaches the cloud or a log.
TEST_F(CloudMasterTransfer, TheEmployeeFileIsReadOnlyAsAPlainFileAndAnotherUsersIsSaid) {
    // AuditLogEnabled makes refusals and owner notes reach folder.auditLog(). Each planted kind
    // puts something at the upload file's path, with private.csv beside it. Only OtherUsersFile is
    // read and posted; every other kind fails the command with the file named and sends no post.
    ASSERT_TRUE(startSim());
    family.settings.AuditLogEnabled = true;
    const QString path = folder.filePath(u"data/EmployeesToCloud.txt"_s);
    for (const kl::test::PlantedCase& c : kl::test::PlantedCases) {
        SCOPED_TRACE(c.name);
        kl::test::plant(c.kind, path, folder.filePath(u"private.csv"_s),
                        "EmployeeId,EmployeeFirstName,EmployeeLastName,EmployeeCardNumber,"
                        "EmployeeStatus\r\n,Their,Employee,7001,Active\r\n");
        // The simulator is started once for all passes, so posts are counted from the start of
        // this pass.
        const qsizetype postsBefore =
            sim.requestsTo(u"POST"_s, u"/APIv2/rest/Employees/Employees"_s).size();
        bool ran = false;
        kl::test::readsPromptly(path, [&] { ran = run(Command::UploadEmployeesToCloud); });
        // A refused file fails the command: it is not a file with nothing to send.
        EXPECT_EQ(ran, c.kind == kl::test::Planted::OtherUsersFile);
        const QString audit = QString::fromLatin1(folder.auditLog());
        const auto posts = sim.requestsTo(u"POST"_s, u"/APIv2/rest/Employees/Employees"_s);
        if (c.kind == kl::test::Planted::OtherUsersFile) {
            ASSERT_EQ(posts.size(), postsBefore + 1);
            EXPECT_TRUE(posts.last().body.contains(u"Their"_s));
            EXPECT_TRUE(audit.contains(path + u" belongs to another user"_s))
                << audit.toStdString();
        } else {
            EXPECT_TRUE(audit.contains(u"Refused "_s + path + u": "_s)) << audit.toStdString();
            EXPECT_EQ(result, "File (EmployeesToCloud.txt) not read");
            EXPECT_EQ(posts.size(), postsBefore);
        }
        // Every request so far, across all passes, is searched for the private file's text, and so
        // is the audit log.
        for (const kl::test::CloudSimRequest& request : sim.requests())
            EXPECT_FALSE(request.body.contains(QLatin1String(kl::test::PrivateText)));
        EXPECT_FALSE(audit.contains(QLatin1String(kl::test::PrivateText)));
    }
}

TEST_F(CloudMasterTransfer, AFailedEmployeeBatchFailsTheCommandAndWritesNoFromCloudFile) {
    // "after": 1 lets the first employee request through and answers the second one with 500.
    ASSERT_TRUE(startSim(R"({"faults": [{"path": "/APIv2/rest/Employees/Employees",
                                         "after": 1, "status": 500}]})"));
    QByteArray file = "EmployeeId,EmployeeFirstName,EmployeeLastName,EmployeeCardNumber,"
                      "EmployeeStatus\r\n";
    // 150 employees make two batches, so the failure lands on the last one.
    for (int n = 0; n < 150; ++n)
        file += u",F,L,%1,Active\r\n"_s.arg(n).toLatin1();
    writeDataFile(u"EmployeesToCloud.txt"_s, file);
    writeDataFile(u"EmployeesFromCloud.txt"_s, "old");
    EXPECT_FALSE(run(Command::UploadEmployeesToCloud));
    EXPECT_TRUE(result.contains("batch 2 of 2 failed (status 500)")) << result.toStdString();
    // The stale "old" file is removed rather than kept, so no FromCloud file lists employees from
    // a failed upload.
    EXPECT_FALSE(dataFileExists(u"EmployeesFromCloud.txt"_s));
}

// The cloud's answer to an employee batch accounts for each employee sent: one with another
// number of entries, an entry without an identifier or a page that is no JSON fails the
// upload with what came, and no EmployeesFromCloud.txt holds an employee as done.
TEST_F(CloudMasterTransfer, AnEmployeeAnswerThatDoesNotAccountForTheBatchFails) {
    // The count is checked before the entries: "two entries for one" reports the count even though
    // its second entry lacks an ID. An HTML page gets its own wording and quotes the page.
    const struct {
        const char* name;
        QString body;
        QString error;
    } answers[] = {
        {"two entries for one",
         R"([{"EmployeeID":"E1","EmployeeCardNumber":"5000"},{"EmployeeID":"E2"}])",
         "Error: the cloud answered 2 entries for the 1 sent"},
        {"no entry", "[]", "Error: the cloud answered 0 entries for the 1 sent"},
        {"an empty entry", "[{}]", "Error: entry 1 of the cloud's answer carries no EmployeeID"},
        {"an empty identifier", R"([{"EmployeeID":"","EmployeeCardNumber":"5000"}])",
         "Error: entry 1 of the cloud's answer carries no EmployeeID"},
        {"an HTML page", "<html><head><title>Router login</title></head></html>",
         R"(Error: the cloud answered 200 with an HTML page ("<html><head><title>Router )"
         R"(login</title></head></html>"))"},
    };
    QJsonArray faults;
    // Fault entry n answers only request n, counted from 0, and only once. Each run posts one
    // batch, so the k-th run below meets the k-th answer.
    for (int n = 0; n < int(std::size(answers)); ++n)
        faults.append(QJsonObject{{"path", "/APIv2/rest/Employees/Employees"},
                                  {"after", n},
                                  {"times", 1},
                                  {"status", 200},
                                  {"body", answers[n].body}});
    ASSERT_TRUE(startSim(scenario(QJsonObject{{"faults", faults}})));
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.name);
        writeDataFile(u"EmployeesToCloud.txt"_s, "EmployeeId,EmployeeFirstName,EmployeeLastName,"
                                                 "EmployeeCardNumber,EmployeeStatus\r\n"
                                                 ",Ann,Lee,5000,Active\r\n");
        // "old" is written again before each run, so every pass proves the file is removed after
        // that failure.
        writeDataFile(u"EmployeesFromCloud.txt"_s, "old");
        EXPECT_FALSE(run(Command::UploadEmployeesToCloud));
        EXPECT_EQ(result, answer.error);
        EXPECT_FALSE(dataFileExists(u"EmployeesFromCloud.txt"_s));
    }
}

// 150 job costings make batches of 100 and 50. The level text "2.5x" is sent as "2", and the body
// puts JobStatus last although the file has it first.
TEST_F(CloudMasterTransfer, JobCostingsGoUpAndComeBackWithTheirLevels) {
    ASSERT_TRUE(startSim());
    QByteArray file = "JobStatus,JobId,JobName,JobNumber,JobActivityLevel\r\n";
    for (int n = 0; n < 150; ++n)
        file += u"Active,,Job %1,%1,2.5x\r\n"_s.arg(n).toLatin1();
    // The upload reads this file name with "JOB" in capitals.
    writeDataFile(u"JOBCostingToCloud.txt"_s, file);
    EXPECT_TRUE(run(Command::UploadJobCostingsToCloud));
    const auto posts = sim.requestsTo(u"POST"_s, u"/APIv2/rest/JobCostings/JobCostings"_s);
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(entriesOf(posts[0]), 100);
    EXPECT_EQ(entriesOf(posts[1]), 50);
    EXPECT_TRUE(posts[0].body.startsWith(R"([{"JobID":"","JobName":"Job 0","JobNumber":"0",)"
                                         R"("JobActivityLevel":"2","JobStatus":"Active"})"))
        << posts[0].body.toStdString();
    // The answer is written back under a header in another column order, and the simulator numbers
    // the jobs from J1.
    const QStringList lines = QString::fromLatin1(dataFile(u"JobCostingFromCloud.txt"_s))
                                  .split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 151);
    EXPECT_EQ(lines[0], "JobId,JobName,JobNumber,JobActivityLevel,JobStatus");
    EXPECT_EQ(lines[1], "J1,Job 0,0,2,Active");
}

TEST_F(CloudMasterTransfer, JobCostingsWithoutAFileFailWithoutARequest) {
    ASSERT_TRUE(startSim());
    writeDataFile(u"JobCostingFromCloud.txt"_s, "old");
    EXPECT_FALSE(run(Command::UploadJobCostingsToCloud));
    EXPECT_FALSE(dataFileExists(u"JobCostingFromCloud.txt"_s));
    EXPECT_TRUE(sim.requests().isEmpty());
}

// A page of 100 jobs is full, so a second page is asked for; the simulator has no more jobs, and
// the download ends with 100.
TEST_F(CloudMasterTransfer, AFirstJobPageOfAHundredAsksForTheNextAndWritesNumbersFirst) {
    ASSERT_TRUE(startSim(scenario({{"jobs", jobs(100)}})));
    EXPECT_TRUE(run(Command::DownloadJobsFromCloud));
    EXPECT_EQ(result, "Downloaded (100) Jobs");
    const auto gets = sim.requestsTo(u"GET"_s, u"/JobCostings/JobCostings"_s);
    ASSERT_EQ(gets.size(), 2);
    // The first query ends with the levels asked for, 2, 3, 4 and 5, with their commas
    // URL-encoded; the second query ends with the page number instead.
    EXPECT_TRUE(gets[0].query.endsWith("&JobActivityLevel=2%2C3%2C4%2C5"))
        << gets[0].query.toStdString();
    EXPECT_TRUE(gets[1].query.endsWith("&Page=2")) << gets[1].query.toStdString();
    const QByteArray written = dataFile(u"JobCosting.txt"_s);
    // Each job line is the leading field, then JobNumber, then JobName, ending "\r\r\n"; one
    // ending per job gives 100.
    EXPECT_TRUE(written.startsWith("****.****,1,Job 1\r\r\n****.****,2,Job 2\r\r\n"));
    EXPECT_EQ(written.count("\r\r\n"), 100);
}

// Job 50, at index 49, has an empty level. The 49 jobs before it are kept and the page ends there
// with success. No second page is asked for, although the page held 100 entries.
TEST_F(CloudMasterTransfer, AJobWithoutALevelEndsThePage) {
    QJsonArray list = jobs(100);
    QJsonObject broken = list[49].toObject();
    broken["JobActivityLevel"] = "";
    list[49] = broken;
    ASSERT_TRUE(startSim(scenario({{"jobs", list}})));
    EXPECT_TRUE(run(Command::DownloadJobsFromCloud));
    EXPECT_EQ(result, "Downloaded (49) Jobs");
    EXPECT_EQ(sim.requestsTo(u"GET"_s, u"/JobCostings/JobCostings"_s).size(), 1);
}

// Departments are the jobs of level 1 alone, written to Department.txt.
TEST_F(CloudMasterTransfer, DepartmentsAskForLevelOneAndKeepValuesToOneField) {
    // A raw line break and tab inside a value, as a careless service might send them.
    const QString page = u"[{\"JobName\":\"Sales\r\nEast\t\",\"JobNumber\":\"D1\","
                         u"\"JobActivityLevel\":1}]"_s;
    ASSERT_TRUE(
        startSim(scenario({{"faults", QJsonArray{QJsonObject{{"status", 200}, {"body", page}}}}})));
    EXPECT_TRUE(run(Command::DownloadDepartmentsFromCloud));
    EXPECT_EQ(result, "Downloaded (1) Departments");
    EXPECT_TRUE(sim.requestsTo(u"GET"_s, u"/JobCostings/JobCostings"_s)[0].query.endsWith(
        "&JobActivityLevel=1"));
    // The carriage return, line feed and tab are dropped from the name, so the department stays
    // one line of three fields.
    EXPECT_EQ(dataFile(u"Department.txt"_s), "****.****,D1,SalesEast\r\r\n");
}

// Every job list request gets the same full page of 100, so page 2 repeats page 1. The download
// stops after these two requests, fails, and keeps JobCosting.txt.
TEST_F(CloudMasterTransfer, AServiceThatRepeatsAJobPageEndsTheDownload) {
    const QByteArray page = QJsonDocument(jobs(100)).toJson(QJsonDocument::Compact);
    ASSERT_TRUE(startSim(
        scenario({{"faults", QJsonArray{QJsonObject{{"path", "/APIv2/rest/JobCostings/JobCostings"},
                                                    {"status", 200},
                                                    {"body", QString::fromLatin1(page)}}}}})));
    writeDataFile(u"JobCosting.txt"_s, "kept");
    EXPECT_FALSE(run(Command::DownloadJobsFromCloud));
    EXPECT_EQ(sim.requestsTo(u"GET"_s, u"/JobCostings/JobCostings"_s).size(), 2);
    EXPECT_EQ(dataFile(u"JobCosting.txt"_s), "kept");
}

// A page refused, or one that is no JSON (a proxy's page with 200), is no job list: the
// download fails and the job file stays as it was.
TEST_F(CloudMasterTransfer, AFailedJobPageWritesNoFile) {
    // A 503 fails with an empty result. A 200 with an HTML body fails with a message that only
    // starts with the fixed text.
    const struct {
        const char* fault;
        QString result;
    } pages[] = {
        {R"("status": 503)", ""},
        {R"("status": 200, "body": "<html><body>Proxy</body></html>")",
         "Error: job page 1: Not the service's answer: status 200 OK with an HTML page, "},
    };
    writeDataFile(u"JobCosting.txt"_s, "****.****,Paint,7\r\n");
    for (const auto& page : pages) {
        SCOPED_TRACE(page.fault);
        ASSERT_TRUE(
            startSim(QByteArray(R"({"faults": [{"path": "/APIv2/rest/JobCostings/JobCostings", )") +
                     page.fault + "}]}"));
        EXPECT_FALSE(run(Command::DownloadJobsFromCloud));
        // What came is said with how long after the request it came.
        EXPECT_EQ(result.left(page.result.size()), page.result);
        // left(0) of any result is empty, so only this line holds the 503 case to an empty result.
        EXPECT_EQ(result.isEmpty(), page.result.isEmpty()) << result.toStdString();
        // The file is written once before the loop and must still hold these bytes after each
        // pass.
        EXPECT_EQ(dataFile(u"JobCosting.txt"_s), "****.****,Paint,7\r\n");
    }
}

TEST_F(CloudMasterTransfer, JobsAreArchivedThenUploadedInBatchesOfAHundred) {
    ASSERT_TRUE(startSim());
    // With an empty job table the upload fails before any request, including the archive request.
    EXPECT_FALSE(run(Command::UploadJobs));
    EXPECT_TRUE(sim.requests().isEmpty());

    loadJobTable(101);
    // 101 jobs give one archive request, then UpdateJobs batches of 100 and 1.
    EXPECT_TRUE(run(Command::UploadJobs));
    EXPECT_EQ(result, "Uploaded (101) Jobs");
    const auto requests = sim.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_TRUE(requests[0].path.endsWith("/JobCostings/ArchiveActiveJobs"));
    EXPECT_EQ(entriesOf(requests[1]), 100);
    // Job table batches carry only Name and Number, unlike the JobCostings bodies.
    EXPECT_EQ(requests[2].body, R"([{"Name":"Job 101","Number":"101"}])");
}

TEST_F(CloudMasterTransfer, AFailedJobBatchFailsTheUploadAndSaysWhich) {
    // "after" counts only requests to UpdateJobs. The archive request goes to another path, so the
    // second batch is the one refused.
    ASSERT_TRUE(startSim(R"({"faults": [{"path": "/APIv2/rest/JobCostings/UpdateJobs",
                                         "after": 1, "status": 500}]})"));
    loadJobTable(101);
    EXPECT_FALSE(run(Command::UploadJobs));
    EXPECT_EQ(result, "Error: batch 2 of 2 failed (status 500)");
}

// The job upload reads neither answer, but a page that is no JSON is no answer of the
// service's: the upload fails with what came, and no batch follows a refused archive.
TEST_F(CloudMasterTransfer, AJobUploadAnsweredWithAPageFails) {
    // Each case puts the same sign-in page on one path. An HTML answer to the archive fails before
    // any batch, worded like a failed job page and followed by more text. An HTML answer to the
    // only batch of three jobs quotes the page.
    const QString page = "<!DOCTYPE html><html><body>Sign in</body></html>";
    const struct {
        const char* path;
        QString error;
        qsizetype batches;
    } cases[] = {
        {"/APIv2/rest/JobCostings/ArchiveActiveJobs",
         "Error: ArchiveActiveJobs: Not the service's answer: status 200 OK with an HTML page, ",
         0},
        {"/APIv2/rest/JobCostings/UpdateJobs",
         "Error: batch 1 of 1 was answered 200 with an HTML page (\"" + page + "\")", 1},
    };
    loadJobTable(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(startSim(scenario(QJsonObject{
            {"faults",
             QJsonArray{QJsonObject{{"path", c.path}, {"status", 200}, {"body", page}}}}})));
        EXPECT_FALSE(run(Command::UploadJobs));
        EXPECT_TRUE(result.startsWith(c.error)) << result.toStdString();
        EXPECT_EQ(sim.requestsTo(u"POST"_s, u"/JobCostings/UpdateJobs"_s).size(), c.batches);
    }
}

// The download writes each employee as the leading field, the card number, then first and last
// name joined by a space, ending "\r\n". It also fills family.data.employeeList, whose Name holds
// the first name alone.
TEST_F(CloudMasterTransfer, EmployeesFromTheCloudReplaceEmployeeTxt) {
    link.APIMode = "1";
    const QJsonArray employees{QJsonObject{{"EmployeeGUID", "G1"},
                                           {"EmployeeFirstName", "Ann"},
                                           {"EmployeeLastName", "Lee"},
                                           {"EmployeeCardNumber", "1234"}}};
    ASSERT_TRUE(startSim(scenario({{"employees", employees}})));
    EXPECT_TRUE(run(Command::DownloadEmployeesFromCloud));
    EXPECT_EQ(result, "Downloaded (1) Employees");
    EXPECT_EQ(dataFile(u"Employee.txt"_s), "****.****,1234,Ann Lee\r\n");
    ASSERT_EQ(family.data.employeeList.size(), 1u);
    EXPECT_EQ(family.data.employeeList[0].Name, "Ann");
}

// A page size of 2 splits five employees into pages of 2, 2 and 1, and the short third page ends
// the download after three requests. The comma in a last name such as "L,4" is dropped so it
// cannot split the line.
TEST_F(CloudMasterTransfer, EmployeePagesAreFollowedUntilOneIsShort) {
    link.APIMode = "1";
    QJsonArray employees;
    for (int n = 0; n < 5; ++n)
        employees.append(QJsonObject{{"EmployeeFirstName", u"F%1"_s.arg(n)},
                                     {"EmployeeLastName", u"L,%1"_s.arg(n)},
                                     {"EmployeeCardNumber", QString::number(n)}});
    ASSERT_TRUE(startSim(scenario({{"employees", employees}, {"employeePageSize", 2}})));
    EXPECT_TRUE(run(Command::DownloadEmployeesFromCloud));
    EXPECT_EQ(sim.requestsTo(u"GET"_s, u"/Employees/Employees"_s).size(), 3);
    const QStringList lines =
        QString::fromLatin1(dataFile(u"Employee.txt"_s)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[4], "****.****,4,F4 L4");
}

// Three services with which the employee download cannot finish; each run fails and leaves
// Employee.txt as "kept".
TEST_F(CloudMasterTransfer, AnEmployeeDownloadThatCannotEndLeavesEmployeeTxt) {
    link.APIMode = "1";
    const QJsonArray employees{QJsonObject{{"EmployeeCardNumber", "1"}}};
    const struct {
        const char* name;
        QByteArray scenario;
    } cases[] = {
        {"page size 0", scenario({{"employees", employees}, {"employeePageSize", 0}})},
        {"refused", R"({"keys": ["other"]})"},
        {"no headers", R"({"faults": [{"status": 200, "body": "{\"Employees\": []}"}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeDataFile(u"Employee.txt"_s, "kept");
        // Each case gets its own CloudSim, started directly and reached through
        // link.APIEndPointURL in place of startSim.
        kl::test::CloudSim service;
        ASSERT_TRUE(service.start(c.scenario)) << service.failure().toStdString();
        link.APIEndPointURL = service.baseUrl();
        EXPECT_FALSE(run(Command::DownloadEmployeesFromCloud));
        EXPECT_EQ(dataFile(u"Employee.txt"_s), "kept");
    }
}

// StopRequested is set before the first command and stays set, so each transfer checks it before
// its first request and fails with its own stop message.
TEST_F(CloudMasterTransfer, StopEndsTheTransfersBeforeTheirNextRequest) {
    ASSERT_TRUE(startSim());
    writeDataFile(u"EmployeesToCloud.txt"_s, "EmployeeId,EmployeeFirstName,EmployeeLastName,"
                                             "EmployeeCardNumber,EmployeeStatus\r\n,A,B,1,C\r\n");
    family.flags.StopRequested = true;
    EXPECT_FALSE(run(Command::UploadEmployeesToCloud));
    EXPECT_EQ(result, "Upload stopped");
    EXPECT_FALSE(run(Command::DownloadJobsFromCloud));
    EXPECT_EQ(result, "Download stopped");
    link.APIMode = "1";
    EXPECT_FALSE(run(Command::DownloadEmployeesFromCloud));
    EXPECT_EQ(result, "Download stopped");
    EXPECT_TRUE(sim.requests().isEmpty());
}

} // namespace
