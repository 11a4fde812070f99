/*
 * Tests the PeopleSoft reading of employees per clock. OracleEmployeeReader is checked directly
 * against ScriptedProcedures, reply by reply, for which records become rows. The PeopleSoft
 * fixture defines the get-clockers procedure as a postgres function, writes an old Employee.txt,
 * and triggers a run with "Trigger Now". Tests then step the GetClockersMachine and check whether
 * the old list was replaced and kept aside in EmployeeTemp.txt, kept in place, or guarded against
 * a planted link or pipe.
 */
#include "external_db/oracle_employee_reader.h"

#include <optional>

#include <gtest/gtest.h>

#include <QFile>

#include "external_db/oracle_procedures.h"
#include "external_db/worker_logs.h"
#include "external_db_test_database.h"
#include "scripted_procedures.h"
#include "support/planted_files.h"

namespace kl::external_db {
namespace {

using namespace Qt::StringLiterals;

using test::ScriptedProcedures;

TEST(OracleEmployeeReader, RepliesAndTheRowsTheyAdd) {
    struct Case {
        const char* name;
        std::optional<QString> reply;
        bool callFails;
        bool read;
        QStringList cards; // of the rows added after the ten earlier ones
    };
    // Records are "card,name;": those with a third field, an empty card or an empty name are
    // dropped, and an empty reply reads no employees; a last record lacking its ';', a Null or a
    // failed call fails the read and adds no rows, not even the complete first one.
    const Case cases[] = {
        {"three records", u"1,A;2,B;3,C;"_s, false, true, {u"1"_s, u"2"_s, u"3"_s}},
        {"bad records left out", u"1,A;2,B,X;,C;4,;5,E;"_s, false, true, {u"1"_s, u"5"_s}},
        {"no employees", u""_s, false, true, {}},
        {"cut short", u"1,A;2,B"_s, false, false, {}},
        {"Null", std::nullopt, false, false, {}},
        {"run-time error", u"1,A;"_s, true, false, {}},
    };
    test::TempProgramFolder folder;
    state::AppContext app;
    WorkerLogs logs(app);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProcedures procedures;
        procedures.reply = c.reply;
        procedures.callFails = c.callFails;
        OracleEmployeeReader reader(app, procedures, logs);
        // Ten rows already present show that the read appends after them rather than replacing the
        // vector.
        std::vector<ExtDbClockerRecord> clockers(10);
        EXPECT_EQ(reader.funcReadQVXClockers({u"0001.0002"_s, u"GATE"_s}, clockers), c.read);
        // The procedure receives the clock's name, GATE, not its address.
        EXPECT_EQ(procedures.calls, QStringList{u"GATE"_s});
        ASSERT_EQ(clockers.size(), 10 + c.cards.size());
        for (qsizetype i = 0; i < c.cards.size(); ++i) {
            const ExtDbClockerRecord& row = clockers[10 + i];
            EXPECT_EQ(row.CardNumber, c.cards[i]);
            EXPECT_EQ(row.ClockAddress, u"0001.0002"_s);
            EXPECT_EQ(row.ClockName, u"GATE"_s);
            EXPECT_TRUE(row.Message.isEmpty());
        }
    }
}

class PeopleSoft : public test::EngineDatabase {
protected:
    void SetUp() override {
        test::EngineDatabase::SetUp();
        m_app.ExtDbSettings.ConnectionType = u"PeopleSoft"_s;
        m_app.ExtDbSettings.ODBC_TNS = m_app.ExtDbSettings.ODBC_DSN;
        // Both clocks are on site 1, numbered 1 and 2 in push order, so in the written list GATE's
        // address is 0001.0001 and DOOR's is 0001.0002.
        for (const char* name : {"GATE", "DOOR"}) {
            model::ClockRecord clock;
            clock.SiteNumber = u"1"_s;
            clock.ClockNumber = QString::number(m_app.ClockTable.size() + 1);
            clock.ClockName = QString::fromLatin1(name);
            m_app.ClockTable.push_back(clock);
        }
    }
    // Creates the get-clockers procedure with `body`, leaves an old Employee.txt and presses
    // "Trigger Now".
    GetClockersMachine& triggerWithOldList(const QString& body) {
        exec(u"CREATE FUNCTION QVX_GET_CLOCKERS_String(Clock_ID text, OUT Empl_Info text) "
             "AS $$ "_s +
             body + u" $$ LANGUAGE sql"_s);
        // An old list in Employee.txt shows whether a run replaced it, kept it or moved it aside.
        QFile old(m_app.settings.ClockImportExportDir[0] + u"/Employee.txt"_s);
        EXPECT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
        old.close();
        GetClockersMachine& machine = m_worker->getClockers();
        machine.restart();
        m_worker->cmdTestNow_Click();
        return machine;
    }
    QByteArray read(const QString& name) {
        QFile file(m_app.settings.ClockImportExportDir[0] + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_P(PeopleSoft, TriggerNowWritesEachClocksEmployeesAndKeepsTheOldList) {
    const QString procedureBody =
        u"SELECT CASE Clock_ID WHEN 'GATE' THEN '11,ANN;12,BOB;' ELSE '11,ANN;' END"_s;
    GetClockersMachine& machine = triggerWithOldList(procedureBody);
    // Steps until Employee.txt differs from the old list; lines come clock by clock in table
    // order, GATE's two then DOOR's one.
    for (int step = 0; step < 20 && read(u"Employee.txt"_s) == "old\r\n"; ++step)
        machine.subLoadEmpClockersStateMachine();
    EXPECT_EQ(read(u"Employee.txt"_s),
              "0001.0001,11,ANN\r\n0001.0001,12,BOB\r\n0001.0002,11,ANN\r\n");
    EXPECT_EQ(read(u"EmployeeTemp.txt"_s), "old\r\n");
    EXPECT_EQ(m_app.ExtDbSettings.ReadProfileState[0], 2);
}

TEST_P(PeopleSoft, AClockWhoseEmployeesCannotBeReadKeepsEmployeeTxt) {
    // Without an ELSE the CASE gives DOOR a Null reply, so one unreadable clock keeps the whole
    // old list and the machine returns to its trigger states.
    const QString procedureBody = u"SELECT CASE Clock_ID WHEN 'GATE' THEN '11,ANN;' END"_s;
    GetClockersMachine& machine = triggerWithOldList(procedureBody);
    for (int step = 0; step < 20; ++step)
        machine.subLoadEmpClockersStateMachine();
    EXPECT_EQ(read(u"Employee.txt"_s), "old\r\n");
    EXPECT_TRUE(machine.state() == GlngLES_CHECK_TRIGGER_EVENTS ||
                machine.state() == GlngLES_NO_TRIGGER_EVENTS);
}

// A link or a pipe another user put at Employee.txt in a shared data folder: the triggered
// run's step that would keep the old list aside refuses it within the tick and names it, and
// nothing of what the link leads to reaches a file; once it is gone the run goes on.
TEST_P(PeopleSoft, ALinkOrAPipeAtEmployeeTxtIsRefusedAndNothingOfItsTargetCopied) {
    const QString privateFile = m_files.filePath(u"KVDClockKeys.ini"_s);
    for (const test::Planted kind : {test::Planted::LinkToPrivateFile, test::Planted::Pipe}) {
        SCOPED_TRACE(kind == test::Planted::Pipe ? "a pipe" : "a link");
        // Removing the EmployeeTemp.txt left by the previous kind keeps the "<missing>" check
        // below about this kind alone.
        QFile::remove(m_app.settings.ClockImportExportDir[0] + u"/EmployeeTemp.txt"_s);
        GetClockersMachine& machine =
            triggerWithOldList(u"SELECT CASE Clock_ID WHEN 'GATE' THEN '11,ANN;' ELSE "
                               "'12,BOB;' END"_s);
        const QString employees = m_app.settings.ClockImportExportDir[0] + u"/Employee.txt"_s;
        // Planting after the trigger means the earlier steps run normally and only the step that
        // keeps the old list aside meets the link or pipe.
        test::plant(kind, employees, privateFile, {});
        for (int step = 0; step < 20 && machine.state() != GlngLES_EMPLOYEE_GROUPS_RETRIEVED;
             ++step)
            machine.subLoadEmpClockersStateMachine();
        ASSERT_EQ(machine.state(), GlngLES_EMPLOYEE_GROUPS_RETRIEVED);
        // The log size is taken before the guarded steps, so only this kind's refusal lines are
        // counted.
        const qsizetype logBefore = m_folder.auditLog().size();

        test::readsPromptly(employees, [&] {
            for (int step = 0; step < 3; ++step)
                machine.subLoadEmpClockersStateMachine();
        });

        EXPECT_EQ(machine.state(), GlngLES_EMPLOYEE_GROUPS_RETRIEVED);
        EXPECT_EQ(read(u"EmployeeTemp.txt"_s), "<missing>");
        const QString said = QString::fromLatin1(m_folder.auditLog().mid(logBefore));
        EXPECT_EQ(said.count(u"Refused "_s + employees + u": "_s), 1) << said.toStdString();
        EXPECT_EQ(test::filesHoldingPrivateText(m_folder.path()), QStringList());

        // Once the planted path is gone the run goes on and writes both clocks' employees.
        QFile::remove(employees);
        for (int step = 0; step < 5 && read(u"Employee.txt"_s) == "<missing>"; ++step)
            machine.subLoadEmpClockersStateMachine();
        EXPECT_EQ(read(u"Employee.txt"_s), "0001.0001,11,ANN\r\n0001.0002,12,BOB\r\n");
        // Dropping the function lets the next kind's triggerWithOldList create it again.
        exec(u"DROP FUNCTION QVX_GET_CLOCKERS_String"_s);
    }
}

// Only postgres runs these, since the fixture defines the procedure as a server SQL function.
INSTANTIATE_TEST_SUITE_P(Engines, PeopleSoft, ::testing::Values("postgres"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace kl::external_db
