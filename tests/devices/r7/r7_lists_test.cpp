/*
 * Tests the R7 list commands end to end against the clock simulator: the builders that turn the
 * program's upload files into employee, job and relay records, the reads that page through the
 * clock's lists, the posts that send pages, the deletes, the profile read and post, and the syncs
 * that compare the two sides. Each test starts a simulator with `startClock`, makes an `R7Call`
 * with `call()`, and then checks the simulator's journal of requests, the progress lines of the
 * sessions and the audit log. `R7ListTest` sets the page size to 50, so 120 records go as pages of
 * 50, 50 and 20.
 */
#include <QJsonDocument>

#include "device_common/clock_list_builders.h"

#include "devices/r7/r7_fixture.h"
#include "devices/r7/r7_poll.h"
#include "devices/r7/r7_posts.h"
#include "devices/r7/r7_reads.h"
#include "devices/r7/r7_records.h"
#include "devices/r7/r7_sync.h"

namespace kl::test {
namespace {

using namespace devices::r7;
using namespace device_common;
using model::EmployeeRecord;
using model::JobRecord;

// A body that does not parse as a JSON object gives an empty object, so a check on a missing key
// fails instead of crashing.
QJsonObject bodyOf(const R7Request& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// Keeps the journal's order. The prefix "/" matches every path, which is how the tests ask for all
// DELETEs.
QList<R7Request> requestsTo(const QList<R7Request>& journal, const QString& method,
                            const QString& pathStart) {
    QList<R7Request> chosen;
    for (const R7Request& request : journal) {
        if (request.method == method && request.path.startsWith(pathStart))
            chosen << request;
    }
    return chosen;
}

// Employees as the clock lists them. The names come from the card, so "5" gives "F5"/"L5", and
// each has an empty Message.
QJsonArray employeesOnClock(const QStringList& cards) {
    QJsonArray employees;
    for (const QString& card : cards)
        employees.append(QJsonObject{{"CardID", card},
                                     {"FirstName", "F" + card},
                                     {"LastName", "L" + card},
                                     {"Message", ""}});
    return employees;
}

// Cards "1" to `count`, every first name "Secret": the tests search the audit log for that word to
// show names never reach it.
std::vector<EmployeeRecord> numberedEmployees(int count) {
    std::vector<EmployeeRecord> employees(size_t(count), EmployeeRecord{});
    for (int n = 0; n < count; ++n) {
        employees[size_t(n)].CardId = QString::number(n + 1);
        employees[size_t(n)].FirstName = "Secret";
    }
    return employees;
}

// Says STOP once a progress line holds `text`, as a person who presses it on seeing that line.
class StopOnProgress final : public command_run::RunReporter {
public:
    StopOnProgress(model::RunFlags& flags, QString text)
        : m_flags(flags), m_text(std::move(text)) {}
    // Once set, StopRequested is never cleared here, so every later check of the flags sees the
    // stop.
    void progress(const QString& line) override {
        if (line.contains(m_text))
            m_flags.StopRequested = true;
    }
    void auditLine(const QString&) override {}
    void resultLine(const QString&) override {}
    void runLogLine(const QString&) override {}
    // Reports an attended run, as a person at the window who could press STOP.
    bool unattended() const override { return false; }

private:
    // A reference to the flags the run's CancelToken reads, so they must outlive this reporter.
    model::RunFlags& m_flags;
    QString m_text;
};

class R7ListTest : public R7Test {
protected:
    // PaginationSize is a text setting. "50" is accepted, while "0", "51" and "ten" are refused
    // (see ReadsFailOnARefusalAndOnARefusedPageSize).
    R7ListTest() { services.settings.PaginationSize = "50"; }

    // Searches every session's progress lines joined, so a line from any call made in the test
    // counts.
    bool messageLogHas(const QString& line) { return progressText().contains(line); }
};

// The key keeps digits as text. Leading zeros and trailing fraction zeros go ("2.50" → "2.5",
// "0.0" → "0"), spaces around the text are trimmed, and a bare point gets a digit ("5." → "5",
// ".5" → "0.5"). Twenty digits stay whole. An exponent, sign, letter, inner space, second point,
// lone point or empty text gives "".
TEST(R7NumericKey, KeepsEveryDigitAndDropsOnlyPaddingZeros) {
    const QList<QPair<QString, QString>> cases{
        {"007", "7"},  {"00123", "123"}, {"2.50", "2.5"},
        {"0.0", "0"},  {" 12 ", "12"},   {"5.", "5"},
        {".5", "0.5"}, {"0", "0"},       {"12345678901234567890", "12345678901234567890"},
        {"1e3", ""},   {"-5", ""},       {"+5", ""},
        {"A7", ""},    {"", ""},         {".", ""},
        {"1.2.3", ""}, {"1 2", ""}};
    for (const auto& [text, key] : cases)
        EXPECT_EQ(numericKey(text), key) << text.toStdString();
}

// Employees: "00123" and "123" share key "123", so the first line wins and keeps its full name.
// The "0001.0003" line belongs to another clock, while "0001.0002" is this one. "1e3" and "Bob"
// have no key, and "700" has no name, so all three are dropped. Of the two 500 lines, "First"
// wins. Jobs follow the same rules: " 12 " and "007" keep the first line of their key, "15" has no
// name, and "A7" has no key.
TEST_F(R7ListTest, BuildersKeepTheClocksLinesFirstKeyWinning) {
    uploadFile("Employee.txt",
               {"****.****,00123,Anna Maria Lopez,Welcome", "****.****,123,Second Anna",
                "0001.0003,600,Other Clock", "0001.0002,601,Cher", "****.****,1e3,Exponent",
                "****.****,Bob,Not Numeric", "****.****,700",
                "****.****,12345678901234567890,Long Card", "****.****,500,First",
                "****.****,500,Second"});
    uploadFile("JOBCOSTING.TXT", {"****.****, 12 ,Cleaning", "****.****,12,Other", "****.****,15",
                                  "****.****,A7,Letters", "****.****,007,Seven",
                                  "****.****,7,Again", "****.****,2.50,Half"});
    std::vector<EmployeeRecord> employees;
    ASSERT_TRUE(blnBuildClockEmployees(services.services(), clock, employees));
    struct Expected {
        QString card, first, last, message, name;
    };
    // The first word of the name becomes FirstName and the rest LastName. The fourth field is the
    // Message. The card is stored as its key, so "00123" arrives as "123".
    const QList<Expected> expected{{"123", "Anna", "Maria Lopez", "Welcome", "Anna Maria Lopez"},
                                   {"601", "Cher", "", "", "Cher"},
                                   {"12345678901234567890", "Long", "Card", "", "Long Card"},
                                   {"500", "First", "", "", "First"}};
    ASSERT_EQ(employees.size(), size_t(expected.size()));
    for (qsizetype n = 0; n < expected.size(); ++n) {
        const EmployeeRecord& employee = employees[size_t(n)];
        EXPECT_EQ(employee.CardId, expected[n].card);
        EXPECT_EQ(employee.FirstName, expected[n].first);
        EXPECT_EQ(employee.LastName, expected[n].last);
        EXPECT_EQ(employee.Message, expected[n].message);
        EXPECT_EQ(employee.Name, expected[n].name);
        EXPECT_EQ(employee.Status, "");
    }

    std::vector<JobRecord> jobs;
    ASSERT_TRUE(blnBuildClockJobs(services.services(), clock, jobs));
    QStringList built;
    for (const JobRecord& job : jobs) {
        built << job.JobNumber + "=" + job.Name;
        // A built job gets level 1 and TriggerNext true whatever its line.
        EXPECT_EQ(job.ActivityLevel, 1);
        EXPECT_TRUE(job.TriggerNext);
    }
    EXPECT_EQ(built, QStringList({"12=Cleaning", "7=Seven", "2.5=Half"}));
}

// Of eleven lines, only the first and the last are taken. The others are refused in turn for
// minute 60, a three-digit time, six day flags, a fourth field of 2, type X, a non-numeric period,
// too few fields and too many fields, and one belongs to clock 0001.0003. EventId counts the
// accepted lines only.
TEST_F(R7ListTest, RelayBuilderTakesOnlyWellFormedLinesNumberingTheAccepted) {
    uploadFile("Relay.txt", {"****.****,0830,1111100,1,m,5", "0001.0002,2460,1111100,1,M,5",
                             "0001.0002,830,1111100,1,M,5", "0001.0002,0830,111110,1,M,5",
                             "0001.0002,0830,1111100,2,M,5", "0001.0002,0830,1111100,1,X,5",
                             "0001.0002,0830,1111100,1,M,five", "0001.0002,0830,1111100,1,M",
                             "0001.0002,0830,1111100,1,M,5,6", "0001.0003,0900,1111111,1,L,1",
                             "0001.0002,2400,0000011,1,L,1"});
    std::vector<RelayEventRecord> events;
    ASSERT_TRUE(blnBuildClockRelayEvents(services.services(), clock, events));
    ASSERT_EQ(events.size(), 2u);
    const RelayEventRecord& first = events[0];
    EXPECT_EQ(first.EventId, "1");
    // "0830" becomes "08:30:00", and the first day flag is Sunday. The lowercase type "m" is taken
    // as "M".
    EXPECT_EQ(first.TimeLocal, "08:30:00");
    EXPECT_TRUE(first.Sun && first.Mon && first.Tue && first.Wed && first.Thu);
    EXPECT_FALSE(first.Fri || first.Sat);
    EXPECT_EQ(first.EventType, "M");
    EXPECT_EQ(first.ActivationPeriod, 5);
    EXPECT_FALSE(first.Active);
    const RelayEventRecord& second = events[1];
    EXPECT_EQ(second.EventId, "2");
    // "2400" is accepted as 24:00:00. This L event gets period 0 and Active true, where the M
    // event kept its 5 and Active false.
    EXPECT_EQ(second.TimeLocal, "24:00:00");
    EXPECT_TRUE(second.Fri && second.Sat);
    EXPECT_FALSE(second.Sun);
    EXPECT_EQ(second.EventType, "L");
    EXPECT_EQ(second.ActivationPeriod, 0);
    EXPECT_TRUE(second.Active);
}

// Only Employee.txt is loaded. The job and relay builders then return false and empty the vectors
// they were given, even though each held one record.
TEST_F(R7ListTest, AMissingUploadFileBuildsNothingEvenAfterAnotherLoad) {
    uploadFile("Employee.txt", {"****.****,1,Anna"});
    std::vector<EmployeeRecord> employees;
    ASSERT_TRUE(blnBuildClockEmployees(services.services(), clock, employees));
    std::vector<JobRecord> jobs{JobRecord{}};
    EXPECT_FALSE(blnBuildClockJobs(services.services(), clock, jobs));
    EXPECT_TRUE(jobs.empty());
    std::vector<RelayEventRecord> events{RelayEventRecord{}};
    EXPECT_FALSE(blnBuildClockRelayEvents(services.services(), clock, events));
    EXPECT_TRUE(events.empty());
}

// 120 employees at 50 a page take four GETs: the read goes on past the three pages the poll's
// count implies until the clock says the list ended. "Page x of 3" comes from 120 / 50 rounded up.
TEST_F(R7ListTest, EmployeeReadPagesUntilTheClockSaysTheListEnded) {
    ASSERT_NO_FATAL_FAILURE(startClock({{"generateEmployees", 120}}));
    R7Call read = call();
    model::R7PollResult poll;
    poll.NumberOfEmployees = 120;
    std::vector<EmployeeRecord> employees;
    ASSERT_TRUE(blnR7GetEmployees(read, employees, poll)) << read.resultText.toStdString();
    ASSERT_EQ(employees.size(), 120u);
    EXPECT_EQ(employees[119].CardId, "120");
    EXPECT_EQ(employees[119].LastName, "Last120");
    QStringList paths;
    for (const R7Request& request : sim->journal())
        paths << request.path;
    EXPECT_EQ(paths,
              QStringList({"/API/Employees?Limit=50&Page=1", "/API/Employees?Limit=50&Page=2",
                           "/API/Employees?Limit=50&Page=3", "/API/Employees?Limit=50&Page=4"}));
    for (const char* line : {"Clock # 1.2   Collating Employees...", "Clock # 1.2   Page 1 of 3",
                             "Clock # 1.2   Page 3 of 3", "Clock # 1.2   Collated 120 Employees"})
        EXPECT_TRUE(messageLogHas(line)) << line;
}

// The level is read from text ("7") and from a number (2) alike. A missing TriggerNext reads as
// false.
TEST_F(R7ListTest, JobReadTakesTheLevelAsTextAndAMissingTriggerAsFalse) {
    ASSERT_NO_FATAL_FAILURE(startClock(
        {{"jobs",
          QJsonArray{QJsonObject{{"JobID", "12"}, {"Name", "Cleaning"}, {"ActivityLevel", "7"}},
                     QJsonObject{{"JobID", "13"},
                                 {"Name", "Cooking"},
                                 {"ActivityLevel", 2},
                                 {"TriggerNext", true}}}}}));
    R7Call read = call();
    std::vector<JobRecord> jobs;
    ASSERT_TRUE(blnR7GetJobs(read, jobs, model::R7PollResult()));
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].ActivityLevel, 7);
    EXPECT_FALSE(jobs[0].TriggerNext);
    EXPECT_EQ(jobs[1].ActivityLevel, 2);
    EXPECT_TRUE(jobs[1].TriggerNext);
    EXPECT_TRUE(messageLogHas("Clock # 1.2   Collated 2 Jobs"));
}

// A 500 fails the read and names the status. Each bad page size then fails both the read and the
// post before any request: the journal's length does not change, and the result names the setting.
TEST_F(R7ListTest, ReadsFailOnARefusalAndOnARefusedPageSize) {
    ASSERT_NO_FATAL_FAILURE(startClock(
        {{"generateEmployees", 3},
         {"faults",
          QJsonObject{{"GET /API/Employees", QJsonObject{{"status", 500}, {"body", "{}"}}}}}}));
    R7Call read = call();
    std::vector<EmployeeRecord> employees;
    EXPECT_FALSE(blnR7GetEmployees(read, employees, model::R7PollResult()));
    EXPECT_TRUE(read.resultText.contains("500")) << read.resultText.toStdString();

    for (const char* size : {"0", "51", "ten"}) {
        services.settings.PaginationSize = size;
        const qsizetype before = sim->journal().size();
        R7Call refused = call();
        EXPECT_FALSE(blnR7GetEmployees(refused, employees, model::R7PollResult())) << size;
        EXPECT_FALSE(blnR7PostEmployees(refused, numberedEmployees(2))) << size;
        EXPECT_EQ(sim->journal().size(), before) << size;
        EXPECT_TRUE(refused.resultText.contains("PaginationSize")) << size;
    }
}

// Templates with fingers numbered from 1 and images `prefix` plus the number, so "six" gives
// "six1" … "six7".
QJsonArray templates(int count, const QString& prefix) {
    QJsonArray list;
    for (int n = 1; n <= count; ++n)
        list.append(
            QJsonObject{{"Finger", QString::number(n)}, {"Image", prefix + QString::number(n)}});
    return list;
}

// Card 77 sends seven templates, and the six slots keep the first six, so slot 5 holds "six6". The
// audit log records the cut. The read learns the template type "ANSI378+" and saves one profile
// file under card 77.
TEST_F(R7ListTest, ProfileReadReplacesTheSlotsKeepsSixAndSavesUnderTheRequestedCard) {
    ASSERT_NO_FATAL_FAILURE(startClock(
        {{"employees", QJsonArray{QJsonObject{{"CardID", "77"},
                                              {"FirstName", "Anna"},
                                              {"Pin", "4321"},
                                              {"SpecialUser", "True"},
                                              {"RegisteredFingers", 6},
                                              {"BioTemplates", templates(7, "six")}},
                                  QJsonObject{{"CardID", "78"},
                                              {"RegisteredFingers", 3},
                                              {"BioTemplates", templates(3, "three")}}}}}));
    EmployeeRecord employee;
    R7Call read = call();
    ASSERT_TRUE(blnR7GetEmployeeProfile(read, employee, "77", true, true))
        << read.resultText.toStdString();
    EXPECT_EQ(employee.FirstName, "Anna");
    EXPECT_EQ(employee.Pin, "4321");
    EXPECT_TRUE(employee.SpecialUser);
    EXPECT_EQ(employee.BioTemplateImage[5], "six6");
    EXPECT_EQ(read.learned.templateType, "ANSI378+");
    EXPECT_EQ(read.learned.templateAvailable, 1);
    EXPECT_TRUE(auditLog().contains("7 templates sent, the first 6 kept"));
    ASSERT_EQ(services.data.profileFiles.size(), 1u);
    EXPECT_EQ(services.data.profileFiles[0].cardNumber, "77");
    EXPECT_EQ(services.data.profileFiles[0].templateFormat, "ANSI378+");
    EXPECT_FALSE(services.data.profileFiles[0].profile.isEmpty());
    EXPECT_EQ(services.data.templateStamps, 1);

    // Card 78 sends three templates, and slots 3 to 5 are emptied rather than keeping 77's images:
    // each read replaces all six slots.
    ASSERT_TRUE(blnR7GetEmployeeProfile(read, employee, "78", true, false));
    EXPECT_EQ(employee.BioTemplateImage[2], "three3");
    for (size_t slot = 3; slot < 6; ++slot)
        EXPECT_EQ(employee.BioTemplateImage[slot], "") << slot;
    EXPECT_TRUE(sim->journal().last().path.endsWith("CardID=78&blnBioTemplates=True"));

    R7Call missing = call();
    // Card 79 is not on the clock. The read fails and leaves the record as 78's read set it.
    EXPECT_FALSE(blnR7GetEmployeeProfile(missing, employee, "79", false, false));
    EXPECT_EQ(employee.CardId, "78") << "a refused read leaves the record";
}

TEST_F(R7ListTest, DeletesNameTheirRecordEncodedAndNeverGoWithoutAKey) {
    ASSERT_NO_FATAL_FAILURE(
        startClock({{"jobs", QJsonArray{QJsonObject{{"JobID", "7"}, {"ActivityLevel", "1"}}}},
                    {"employees", employeesOnClock({"5"})}}));
    struct Case {
        QString job;
        qint32 level;
        QString path; // empty: nothing sent
        bool result;
    };
    // Level 0 leaves ActivityLevel out of the path. The second delete of job 7 still returns true,
    // as its comment says. An empty job ID sends nothing and fails. "7 &x=1" is percent-encoded,
    // so it stays one JobID value and adds no parameter.
    const QList<Case> cases{{"7", 1, "/API/Jobs?JobID=7&ActivityLevel=1", true},
                            {"7", 0, "/API/Jobs?JobID=7", true}, // gone already: 410
                            {"", 1, "", false},
                            {"", 0, "", false},
                            {"7 &x=1", 0, "/API/Jobs?JobID=7%20%26x%3D1", true}};
    for (const Case& c : cases) {
        const qsizetype before = sim->journal().size();
        R7Call remove = call();
        EXPECT_EQ(blnR7DeleteJob(remove, c.job, c.level), c.result) << c.job.toStdString();
        const QList<R7Request> sent = sim->journal().mid(before);
        if (c.path.isEmpty()) {
            EXPECT_TRUE(sent.isEmpty()) << c.level;
            continue;
        }
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].method, "DELETE");
        EXPECT_EQ(sent[0].path, c.path);
        EXPECT_TRUE(sent[0].body.isEmpty());
    }
    R7Call remove = call();
    EXPECT_TRUE(blnR7DeleteEmployee(remove, "5", false));
    EXPECT_EQ(sim->journal().last().path, "/API/Employees?CardID=5&BioTemplates=False");
    // The second header of the employee delete is the JSON Content-Type, although the request has
    // no body.
    EXPECT_EQ(sim->journal().last().headers.value(1),
              (QPair<QString, QString>("Content-Type", "application/json")));
    R7Call notice = call();
    EXPECT_TRUE(blnR7PostUserNotAvailable(notice, "5"));
    EXPECT_EQ(sim->journal().last().path, "/API/UserNotAvailable?CardID=5");
}

// 120 employees go as pages of 50, 50 and 20. Each page starts at element 0 with card page*50+1
// (1, 51, 101), and each carries the same six headers in the same order.
TEST_F(R7ListTest, EmployeePagesGoFromElementZeroInTheHeaderOrderWithoutNamesInTheLog) {
    ASSERT_NO_FATAL_FAILURE(startClock());
    R7Call post = call();
    ASSERT_TRUE(blnR7PostEmployees(post, numberedEmployees(120)));
    EXPECT_EQ(post.resultText, "Upload Employees OK");
    const QList<R7Request> pages = sim->journal();
    ASSERT_EQ(pages.size(), 3);
    const QList<int> sizes{50, 50, 20};
    for (int page = 0; page < 3; ++page) {
        const QJsonArray elements = bodyOf(pages[page])["Employees"].toArray();
        EXPECT_EQ(elements.size(), sizes[page]);
        EXPECT_EQ(elements[0].toObject()["CardID"], QString::number(page * 50 + 1));
        QStringList names;
        for (const auto& header : pages[page].headers)
            names << header.first;
        EXPECT_EQ(names, QStringList({"Host", "Accept", "Accept-Encoding", "Content-Type",
                                      "Authorization", "Content-Length"}));
    }
    // Empty LastName and Message are still sent as keys, in the order CardID, FirstName, LastName,
    // Message.
    EXPECT_EQ(QJsonDocument(bodyOf(pages[2])["Employees"].toArray()[0].toObject())
                  .toJson(QJsonDocument::Compact),
              R"({"CardID":"101","FirstName":"Secret","LastName":"","Message":""})");
    for (const char* line : {"Clock # 1.2   Page 1 of 3", "Clock # 1.2   Page 3 of 3"})
        EXPECT_TRUE(messageLogHas(line)) << line;
    // The audit log names the cards of a page but never the first names.
    EXPECT_FALSE(auditLog().contains("Secret"));
    EXPECT_TRUE(auditLog().contains("20 employees, cards 101, 102"));
}

// Only one of the three POSTs is refused, yet all three are sent. The post fails, and its result
// text also appears as a progress line after "Clock # 1.2 - ".
TEST_F(R7ListTest, ARefusedPageFailsThePostButTheLaterPagesStillGo) {
    ASSERT_NO_FATAL_FAILURE(startClock(
        {{"faults", QJsonObject{{"POST /API/Employees",
                                 QJsonObject{{"status", 500}, {"from", 1}, {"times", 1}}}}}}));
    R7Call post = call();
    EXPECT_FALSE(blnR7PostEmployees(post, numberedEmployees(120)));
    EXPECT_EQ(sim->journal().size(), 3);
    EXPECT_TRUE(post.resultText.contains("status 500")) << post.resultText.toStdString();
    EXPECT_TRUE(messageLogHas("Clock # 1.2 - " + post.resultText));
}

// The level is sent as the string "2" and TriggerNext as a JSON boolean: the exact body is
// compared.
TEST_F(R7ListTest, JobPagesSendTheLevelAsTextAndTheTriggerAsABoolean) {
    ASSERT_NO_FATAL_FAILURE(startClock());
    JobRecord job;
    job.JobNumber = "12";
    job.Name = "Cleaning";
    job.ActivityLevel = 2;
    job.TriggerNext = true;
    R7Call post = call();
    ASSERT_TRUE(blnR7PostJobs(post, {job}));
    EXPECT_EQ(post.resultText, "Upload Jobs OK");
    EXPECT_EQ(
        sim->journal()[0].body,
        R"({"Jobs":[{"JobID":"12","Name":"Cleaning","ActivityLevel":"2","TriggerNext":true}]})");
}

// Ansi378PlusCount decides the templates sent: 0 sends no BioTemplates key, 1 sends one, and 5 is
// capped at two, the second with finger "2". Neither the PIN nor any image reaches the audit log.
TEST_F(R7ListTest, AProfilePostCarriesAtMostTwoTemplatesAndNeedsACard) {
    ASSERT_NO_FATAL_FAILURE(startClock());
    EmployeeRecord employee;
    employee.CardId = "77";
    employee.Pin = "4321";
    for (size_t slot = 0; slot < 6; ++slot)
        employee.BioTemplateImage[slot] = QString("image%1").arg(slot);
    const QList<QPair<int, int>> cases{{0, 0}, {1, 1}, {5, 2}};
    for (const auto& [registered, sent] : cases) {
        employee.Ansi378PlusCount = registered;
        R7Call post = call();
        ASSERT_TRUE(blnR7PostEmployeeProfile(post, employee)) << registered;
        EXPECT_EQ(post.resultText, "Upload Employee OK");
        const QJsonObject element = bodyOf(sim->journal().last())["Employees"][0].toObject();
        EXPECT_EQ(element.keys().contains("BioTemplates"), sent > 0) << registered;
        EXPECT_EQ(element["BioTemplates"].toArray().size(), sent) << registered;
        if (sent == 2) {
            EXPECT_EQ(element["BioTemplates"][1].toObject()["Finger"], "2");
        }
    }
    EXPECT_FALSE(auditLog().contains("4321"));
    EXPECT_FALSE(auditLog().contains("image0"));

    // Without a card, the post fails with its message before any request.
    const qsizetype before = sim->journal().size();
    employee.CardId.clear();
    R7Call post = call();
    EXPECT_FALSE(blnR7PostEmployeeProfile(post, employee));
    EXPECT_EQ(post.resultText, "Error no CardID detected!");
    EXPECT_EQ(sim->journal().size(), before);
}

// The clock holds "00123" and "900", and the local list holds "123". The sync posts "123" and then
// deletes both clock cards, the first under its own "00123": the clock's card text and the local
// key are not taken as the same card.
TEST_F(R7ListTest, EmployeeSyncPostsTheNewRemovesTheUnknownAndCompletes) {
    ASSERT_NO_FATAL_FAILURE(startClock({{"employees", employeesOnClock({"00123", "900"})}}));
    uploadFile("Employee.txt", {"****.****,00123,Anna Lopez"});
    std::vector<EmployeeRecord> local;
    ASSERT_TRUE(blnBuildClockEmployees(services.services(), clock, local));
    R7Call sync = call();
    ASSERT_TRUE(blnR7UploadEmployees(sync, local)) << sync.resultText.toStdString();
    EXPECT_EQ(sync.resultText, "Upload Complete");
    const QList<R7Request> journal = sim->journal();
    const QList<R7Request> posts = requestsTo(journal, "POST", "/API/Employees");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(bodyOf(posts[0])["Employees"][0].toObject()["CardID"], "123");
    const QList<R7Request> removals = requestsTo(journal, "DELETE", "/API/Employees");
    ASSERT_EQ(removals.size(), 2);
    EXPECT_EQ(removals[0].path, "/API/Employees?CardID=00123&BioTemplates=False");
    EXPECT_EQ(removals[1].path, "/API/Employees?CardID=900&BioTemplates=False");
    for (const char* line :
         {"Clock # 1.2   Sending 1 updated Employee...", "Clock # 1.2   Removing 2 Employees...",
          "Clock # 1.2   Remove 1 of 2", "Clock # 1.2   Remove 2 of 2"})
        EXPECT_TRUE(messageLogHas(line)) << line;
    // After a completed employee sync, the local record's Status is left empty.
    EXPECT_EQ(local[0].Status, "");
}

// The clock has jobs but no employees, and its jobs are still read. Job 1 is unchanged and marked
// "S". Job 2's new name is posted alone and marked "U". Job 3, unknown locally, is deleted with
// its level.
TEST_F(R7ListTest, JobSyncReadsTheClocksJobsEvenWithoutEmployeesAndSendsOnlyChanges) {
    ASSERT_NO_FATAL_FAILURE(startClock(
        {{"jobs",
          QJsonArray{QJsonObject{{"JobID", "1"}, {"Name", "Same"}, {"ActivityLevel", "3"}},
                     QJsonObject{{"JobID", "2"}, {"Name", "Old"}, {"ActivityLevel", "1"}},
                     QJsonObject{{"JobID", "3"}, {"Name", "Gone"}, {"ActivityLevel", "1"}}}}}));
    uploadFile("JOBCOSTING.TXT", {"****.****,1,Same", "****.****,2,New"});
    std::vector<JobRecord> local;
    ASSERT_TRUE(blnBuildClockJobs(services.services(), clock, local));
    R7Call sync = call();
    ASSERT_TRUE(blnR7UploadJobs(sync, local)) << sync.resultText.toStdString();
    EXPECT_EQ(local[0].Status, "S");
    EXPECT_EQ(local[1].Status, "U");
    const QList<R7Request> journal = sim->journal();
    const QList<R7Request> posts = requestsTo(journal, "POST", "/API/Jobs");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(bodyOf(posts[0])["Jobs"].toArray().size(), 1);
    const QList<R7Request> removals = requestsTo(journal, "DELETE", "/API/Jobs");
    ASSERT_EQ(removals.size(), 1);
    EXPECT_EQ(removals[0].path, "/API/Jobs?JobID=3&ActivityLevel=1");
}

// A refused POST ends the sync before any DELETE.
TEST_F(R7ListTest, SyncFailuresAndStopEndItWithoutRemovals) {
    ASSERT_NO_FATAL_FAILURE(startClock(
        {{"employees", employeesOnClock({"900"})},
         {"faults", QJsonObject{{"POST /API/Employees", QJsonObject{{"status", 503}}}}}}));
    std::vector<EmployeeRecord> local = numberedEmployees(1);
    R7Call refused = call();
    EXPECT_FALSE(blnR7UploadEmployees(refused, local));
    EXPECT_TRUE(refused.resultText.contains("503")) << refused.resultText.toStdString();
    EXPECT_TRUE(requestsTo(sim->journal(), "DELETE", "/").isEmpty());

    ASSERT_NO_FATAL_FAILURE(startClock({{"employees", employeesOnClock({"900"})}}));
    // STOP is pressed on the first page's progress line. The run needs its own RunSession, because
    // only that session carries this reporter.
    StopOnProgress reporter(services.flags, "Page 1 of 3");
    const command_run::RunSession stopping(clock, 0, model::Command::UploadEmployees,
                                           command_run::CancelToken(services.flags), reporter);
    local = numberedEmployees(120);
    R7Call stopped{services.services(),
                   facts(),
                   stopping,
                   {clock.UserName, clock.Password},
                   findings.emplace_back()};
    // A stopped sync clears resultText, so "before" must be gone. Only the first page was posted
    // and nothing was removed.
    stopped.resultText = "before";
    EXPECT_FALSE(blnR7UploadEmployees(stopped, local));
    EXPECT_EQ(stopped.resultText, "");
    EXPECT_EQ(requestsTo(sim->journal(), "POST", "/API/Employees").size(), 1);
    EXPECT_TRUE(requestsTo(sim->journal(), "DELETE", "/").isEmpty());
}

} // namespace
} // namespace kl::test
