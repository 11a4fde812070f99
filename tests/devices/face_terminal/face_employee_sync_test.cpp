/*
 * Tests how employees are uploaded to a simulated face terminal and how each employee is marked
 * against the persons the terminal already holds. The fixture starts the terminal with a person
 * list and a matching person count. upload() runs one blnUface_UploadEmployees call and keeps its
 * result text and unfinished flag. The tests then read three things: the progress lines, the
 * request journal filtered by path, and each employee's Status. The last three tests call
 * markEmployees directly; one of them counts its instructions under callgrind by running the
 * disabled test.
 */
#include <QJsonArray>
#include <QJsonDocument>

#include "devices/face_terminal/face_employee_sync.h"
#include "devices/face_terminal/face_terminal_fixture.h"
#include "support/callgrind_counts.h"

namespace kl::test {
namespace {

using namespace devices::face_terminal;
using namespace Qt::StringLiterals;

// Sets only CardId and Name, so each test's expectations rest on those two fields and on whatever
// marking writes into Status.
model::EmployeeRecord employee(const QString& cardId, const QString& name) {
    model::EmployeeRecord record;
    record.CardId = cardId;
    record.Name = name;
    return record;
}

// Ids run from prefix+1 to prefix+count; for example persons(3) gives P1, P2 and P3, all named
// "Person", so the tests can build lists longer than one page.
QJsonArray persons(int count, const QString& prefix = "P") {
    QJsonArray list;
    for (int i = 1; i <= count; ++i)
        list.append(QJsonObject{{"id", prefix + QString::number(i)}, {"name", "Person"}});
    return list;
}

class FaceEmployeeSyncTest : public FaceTerminalTest {
protected:
    // Starts the terminal holding `held` (its person count reported likewise) with `extra`.
    void startWith(const QJsonArray& held, QJsonObject extra = {}) {
        // `extra` is taken by value, so writing here leaves the caller's scenario alone; any
        // "information" or "persons" it carried is replaced, keeping the reported person count
        // equal to held.size().
        extra["information"] = QJsonObject{{"personCount", held.size()}};
        extra["persons"] = held;
        startTerminal(extra);
    }

    // Clears the progress lines first, so lines() shows only this call; the FaceCall is local,
    // which is why its result text and unfinished flag are copied into the fields that the tests
    // check.
    bool upload(std::vector<model::EmployeeRecord>& employees, qsizetype partLimit = 0) {
        clearLines();
        FaceCall c = call();
        const bool result = blnUface_UploadEmployees(c, reads, employees, partLimit);
        resultText = c.resultText;
        unfinished = c.unfinished;
        return result;
    }

    // The progress lines, oldest first.
    QStringList lines() const {
        // Keeps the text after the clock prefix; for example "...Clock # 1.2   Page 1 of 3" gives
        // "Page 1 of 3", while lines without the prefix give an empty string that removeAll drops.
        QStringList found;
        for (const QString& line : progressLines())
            found.append(line.section("Clock # 1.2   ", 1));
        found.removeAll(QString());
        return found;
    }

    // Keeps journal order and matches by prefix, so "/person/" also catches the findByPage reads.
    QList<FaceRequest> requests(const QString& pathStart) const {
        QList<FaceRequest> found;
        for (const FaceRequest& request : sim->journal())
            if (request.path.startsWith(pathStart))
                found << request;
        return found;
    }

    UfaceReads reads;
    QString resultText;
    bool unfinished = false;
};

// With a person count of zero, no page is read at all; the empty name travels as "Anonymous", and
// the person goes as a JSON string nested inside the outer body, sent to port 8090.
TEST_F(FaceEmployeeSyncTest, ATerminalWithoutPersonsGetsEveryEmployeeCreated) {
    startWith({});
    std::vector<model::EmployeeRecord> employees{employee("12", "Test User"), employee("13", ""),
                                                 employee("14", "Bo")};
    EXPECT_TRUE(upload(employees));
    EXPECT_EQ(resultText, "Upload Complete");
    EXPECT_EQ(lines(), QStringList({"No updates required", "Sending 3 new Employees...",
                                    "Create 1 of 3", "Create 2 of 3", "Create 3 of 3"}));
    EXPECT_TRUE(requests("/person/findByPage").isEmpty());
    const QList<FaceRequest> creates = requests("/person/create");
    ASSERT_EQ(creates.size(), 3);
    EXPECT_EQ(creates[0].body,
              R"({"pass":"1234","person":"{\"id\":\"12\",\"name\":\"Test User\"}"})");
    EXPECT_EQ(creates[1].nested["person"].toObject()["name"], "Anonymous");
    EXPECT_EQ(creates[0].port, 8090);
}

// A part of the list goes, updates first; the next call reads what the terminal holds now and
// sends the rest, each person once.
TEST_F(FaceEmployeeSyncTest, APartGoesAndTheNextCallSendsTheRest) {
    // Person 13 is held under a different name. With a part limit of 2, the first call sends
    // update 13 and create 12 and leaves 14 and 15. The second call reads 12 and 13 as now
    // current, so it sends only the two creates.
    startTerminal({{"persons", QJsonArray{QJsonObject{{"id", "13"}, {"name", "Old"}}}}});
    const std::vector<model::EmployeeRecord> list{employee("12", "Al"), employee("13", "Ann"),
                                                  employee("14", "Bo"), employee("15", "Cy")};
    // Each call gets its own copy, since upload marks Status in the vector it is given.
    std::vector<model::EmployeeRecord> first = list;
    EXPECT_TRUE(upload(first, 2));
    EXPECT_TRUE(unfinished);
    EXPECT_EQ(resultText, "Upload part sent: 2 Employees left for the next turn");
    std::vector<model::EmployeeRecord> second = list;
    EXPECT_TRUE(upload(second, 2));
    EXPECT_FALSE(unfinished);
    EXPECT_EQ(resultText, "Upload Complete");
    QStringList sent;
    for (const FaceRequest& request : requests("/person/"))
        if (!request.path.startsWith("/person/findByPage"))
            sent << request.path + " " + request.nested["person"].toObject()["id"].toString();
    EXPECT_EQ(sent, QStringList({"/person/update 13", "/person/create 12", "/person/create 14",
                                 "/person/create 15"}));
}

// Ids compare as exact text, so "0012" does not match "12" and 12 is created, leaving Status
// empty. "ann lee" differs from "Ann Lee" only in case, which makes 13 an update ("U"). 14 is
// identical and gets "S". Held person 99 only adds to the collated count of 4.
TEST_F(FaceEmployeeSyncTest, IdsCompareExactlyAndNamesByCase) {
    startWith({QJsonObject{{"id", "0012"}, {"name", "Test User"}},
               QJsonObject{{"id", "13"}, {"name", "ann lee"}},
               QJsonObject{{"id", "14"}, {"name", "Bo"}},
               QJsonObject{{"id", "99"}, {"name", "Nobody's"}}});
    std::vector<model::EmployeeRecord> employees{employee("12", "Test User"),
                                                 employee("13", "Ann Lee"), employee("14", "Bo")};
    EXPECT_TRUE(upload(employees));
    EXPECT_EQ(employees[0].Status, "");
    EXPECT_EQ(employees[1].Status, "U");
    EXPECT_EQ(employees[2].Status, "S");
    EXPECT_EQ(lines(), QStringList({"Collating Employees...", "Page 1 of 1", "Collated 4 Employees",
                                    "Sending 1 updated Employee...", "Update 1 of 1",
                                    "Sending 1 new Employee...", "Create 1 of 1"}));
    const QList<FaceRequest> updates = requests("/person/update");
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].nested["person"].toObject()["id"], "13");
    const QList<FaceRequest> creates = requests("/person/create");
    ASSERT_EQ(creates.size(), 1);
    EXPECT_EQ(creates[0].nested["person"].toObject()["id"], "12");
    // The first page asks for 100 persons at index 0, with personId -1.
    EXPECT_EQ(requests("/person/findByPage")[0].path,
              "/person/findByPage?pass=1234&personId=-1&length=100&index=0");
    // The reply line of a page carries its size and total, never the names.
    EXPECT_FALSE(auditLog().contains("ann lee"));
    EXPECT_TRUE(auditLog().contains("<<< 200 - personInfos: 4, total: 4"));
}

// A single match gives both "no required" lines and the singular "Employee" in the collated line.
TEST_F(FaceEmployeeSyncTest, AllPresentSendsNothingAndSucceeds) {
    startWith({QJsonObject{{"id", "12"}, {"name", "Al"}}});
    std::vector<model::EmployeeRecord> employees{employee("12", "Al")};
    EXPECT_TRUE(upload(employees));
    EXPECT_TRUE(lines().contains("No updates required"));
    EXPECT_TRUE(lines().contains("No creates required"));
    EXPECT_TRUE(lines().contains("Collated 1 Employee"));
    EXPECT_TRUE(requests("/person/update").isEmpty());
    EXPECT_TRUE(requests("/person/create").isEmpty());
}

// 250 held persons need three pages of 100; the index counts pages, not persons (0, 1, 2), and
// P250, found on the last page, is marked "S".
TEST_F(FaceEmployeeSyncTest, PagesOfOneHundredUpToTheTotal) {
    startWith(persons(250));
    std::vector<model::EmployeeRecord> employees{employee("P250", "Person")};
    EXPECT_TRUE(upload(employees));
    QStringList indexes;
    for (const FaceRequest& request : requests("/person/findByPage"))
        indexes << request.path.section("&index=", 1);
    EXPECT_EQ(indexes, QStringList({"0", "1", "2"}));
    for (const char* page : {"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"})
        EXPECT_TRUE(lines().contains(page)) << page;
    EXPECT_EQ(employees[0].Status, "S");
}

// Each case leaves the read short of its total, and the request counts asserted are 3, 4, 5 and 4;
// in every case no create or update follows.
TEST_F(FaceEmployeeSyncTest, AReadThatDoesNotReachItsTotalSendsNothing) {
    struct Case {
        const char* name;
        QJsonObject scenario;
        int pageRequests;
    };
    const QJsonObject refused{{"status", 500}};
    const QList<Case> cases{
        {"refused first page", {{"faults", QJsonObject{{"GET /person/findByPage", refused}}}}, 3},
        {"later page failing three times",
         {{"faults",
           QJsonObject{{"GET /person/findByPage", QJsonObject{{"status", 500}, {"from", 2}}}}}},
         4},
        {"total beyond the persons held", {{"personTotal", 400}}, 5},
        // A terminal that serves the same persons on every page brings nothing new after the
        // first.
        {"the same persons on every page",
         {{"faults",
           QJsonObject{
               {"GET /person/findByPage",
                QJsonObject{
                    {"body",
                     QJsonObject{{"code", "LAN_SUS-0"},
                                 {"msg", "success"},
                                 {"success", true},
                                 {"data", QJsonObject{{"pageInfo", QJsonObject{{"total", 1000000}}},
                                                      {"personInfos",
                                                       QJsonArray{QJsonObject{
                                                           {"id", "7"}, {"name", "A"}}}}}}}}}}}}},
         4},
    };
    // Every case restarts the terminal with 150 persons, which a complete read takes two pages to
    // fetch, and layers the case's scenario on top.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startWith(persons(150), c.scenario);
        std::vector<model::EmployeeRecord> employees{employee("1", "New")};
        EXPECT_FALSE(upload(employees));
        EXPECT_TRUE(resultText.contains("nothing sent")) << resultText.toStdString();
        EXPECT_EQ(requests("/person/findByPage").size(), c.pageRequests);
        EXPECT_TRUE(requests("/person/create").isEmpty());
        EXPECT_TRUE(requests("/person/update").isEmpty());
    }
}

// With personSuccess false, every person request is still sent (one update, two creates), but the
// run is false and the refusals are counted in the text.
TEST_F(FaceEmployeeSyncTest, RefusedPersonsMakeTheRunFalseAndAreCounted) {
    startWith({QJsonObject{{"id", "1"}, {"name", "Old"}}}, {{"personSuccess", false}});
    std::vector<model::EmployeeRecord> employees{employee("1", "New"), employee("2", "B"),
                                                 employee("3", "C")};
    EXPECT_FALSE(upload(employees));
    EXPECT_EQ(resultText, "Upload Complete: the terminal refused 3 Employees");
    EXPECT_EQ(requests("/person/update").size(), 1);
    EXPECT_EQ(requests("/person/create").size(), 2);
}

// The quote, backslash, tab and control character must come back unchanged after the nested string
// is decoded, and the person must carry only its id and name.
TEST_F(FaceEmployeeSyncTest, NamesWithQuotesAndControlsTravelEscaped) {
    startWith({});
    const QString name = "Zoë \"Q\" O\\Neil\t\x01";
    std::vector<model::EmployeeRecord> employees{employee("7", name)};
    EXPECT_TRUE(upload(employees));
    const QList<FaceRequest> creates = requests("/person/create");
    ASSERT_EQ(creates.size(), 1);
    const QJsonObject person = creates[0].nested["person"].toObject();
    EXPECT_EQ(person["name"].toString(), name);
    EXPECT_EQ(person.keys().size(), 2);
}

// An empty list still reads one page before it returns false. After StopRequested, the call
// returns false with empty text and sends no create; the page count is not reset between the two
// calls.
TEST_F(FaceEmployeeSyncTest, EmptyListAndStopSendNothingAndAreFalse) {
    startWith({QJsonObject{{"id", "1"}, {"name", "Old"}}});
    std::vector<model::EmployeeRecord> none;
    EXPECT_FALSE(upload(none));
    EXPECT_EQ(requests("/person/findByPage").size(), 1);
    family.flags.StopRequested = true;
    std::vector<model::EmployeeRecord> employees{employee("2", "New")};
    EXPECT_FALSE(upload(employees));
    EXPECT_EQ(resultText, "");
    EXPECT_TRUE(requests("/person/create").isEmpty());
}

// Marks 10,000 employees against 10,000 held persons: the run the next test counts under
// callgrind.
TEST(FaceEmployeeMarking, DISABLED_MarksTenThousandAgainstTenThousand) {
    // Odd-numbered entries hold the same name and so are marked "S"; even ones differ and are
    // marked "U", so index 0 gets "U" and index 9999 gets "S".
    std::vector<model::EmployeeRecord> employees;
    std::vector<model::EmployeeRecord> held;
    for (int i = 0; i < 10000; ++i) {
        employees.push_back(employee(QString::number(100000 + i), "Name"));
        held.push_back(employee(QString::number(100000 + i), i % 2 ? "Name" : "Other"));
    }
    markEmployees(employees, held);
    EXPECT_EQ(employees[0].Status, "U");
    EXPECT_EQ(employees[9999].Status, "S");
}

// Marking finds each employee's person by look-up, not by a walk of every pair (100,000,000
// of them here): within 2,000 instructions an employee, as callgrind counts them, which a busy
// machine does not move.
TEST(FaceEmployeeMarking, TenThousandAgainstTenThousandWithin2000InstructionsAnEmployee) {
    // Counts the instructions spent inside markEmployees while the disabled test runs; dividing by
    // 10,000 gives the cost per employee.
    const double instructions = instructionsInsideTest(
        u"kl::devices::face_terminal::markEmployees(*"_s,
        u"FaceEmployeeMarking.DISABLED_MarksTenThousandAgainstTenThousand"_s);
    ASSERT_GT(instructions, 0) << "callgrind could not count the marking";
    std::printf("marking 10000 x 10000: %.0f instructions an employee\n", instructions / 10000);
    EXPECT_LT(instructions / 10000, 2000);
}

// Two employees share id 5: only the first is marked, and it is compared with the last held person
// of that id ("A"), so it gets "S" while the second keeps an empty Status.
TEST(FaceEmployeeMarking, TheFirstEmployeeOfAnIdIsMarkedAndTheLastPersonDecides) {
    std::vector<model::EmployeeRecord> employees{employee("5", "A"), employee("5", "B")};
    markEmployees(employees, {employee("5", "B"), employee("5", "A")});
    EXPECT_EQ(employees[0].Status, "S");
    EXPECT_EQ(employees[1].Status, "");
}

} // namespace
} // namespace kl::test
