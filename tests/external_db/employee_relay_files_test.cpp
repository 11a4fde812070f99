/*
 * Tests EmployeeRelayFiles and the GetClockersMachine on PostgreSQL and SQLite. EmployeeRelayFiles
 * builds Employee.txt and Relay.txt in steps: read rows from the database, set the current file
 * aside, write the new list to a work file, then rename the work file into place. The tests check
 * the lines written, that the current file stays in place between steps, and that entries planted
 * at the four file names are refused and left alone. GetClockers tests drive the machine by steps
 * and read request rows in tblAppMessaging to see which requests it took and finished.
 */
#include "external_db/employee_relay_files.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "external_db/get_clockers_machine.h"
#include "external_db/worker_logs.h"
#include "external_db_test_database.h"
#include "model/command_code.h"
#include "support/held_file.h"
#include "support/planted_files.h"

namespace kl::external_db {
namespace {

using namespace Qt::StringLiterals;

class EmployeeRelayFilesTest : public test::EngineDatabase {
protected:
    // The values follow the column list in order, with the seven days running Sunday to Saturday.
    // A null QString day becomes a typed null string, so that column gets SQL NULL.
    void addRelay(const QString& clock, const QVariant& minutes, const QStringList& days,
                  const QVariant& duration, const QString& status, const QVariant& channel = 1,
                  const QString& type = u"M"_s, const QString& state = {}) {
        QVariantList values{clock, minutes};
        for (const QString& day : days)
            values << (day.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(day));
        values << duration << status << channel << type << state;
        exec(u"INSERT INTO tblRelayTimes (strClockNum, intRelayTimeInMins, strSunday, "
             "strMonday, strTuesday, strWednesday, strThursday, strFriday, strSaturday, "
             "bytRelayDuration, strStatus, bytRelayChannel, strType, strState) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             values);
    }
    QString dataFile(const QString& name) { return m_folder.path() + u'/' + name; }
    QByteArray read(const QString& name) {
        QFile file(dataFile(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Runs the relay refresh step by step; Relay.txt must be there between every two steps
    // once it existed.
    void refreshRelays(EmployeeRelayFiles& files) {
        // Checks that Relay.txt keeps existing through every step until the work file replaces it.
        // Afterwards RelayTemp.txt must be gone.
        const bool existed = QFile::exists(dataFile(u"Relay.txt"_s));
        ASSERT_TRUE(files.funcReadTempovantHooters());
        ASSERT_TRUE(files.funcRenameRelaytxtFile());
        EXPECT_EQ(QFile::exists(dataFile(u"Relay.txt"_s)), existed);
        ASSERT_TRUE(files.funcWriteRelayToTextFile());
        EXPECT_EQ(QFile::exists(dataFile(u"Relay.txt"_s)), existed);
        ASSERT_TRUE(files.blnRenameHootertxtFile());
        EXPECT_FALSE(QFile::exists(dataFile(u"RelayTemp.txt"_s)));
    }

    WorkerLogs m_logs{m_app};
};

// Sunday to Saturday. The expected mask "0111110" shows that "N" and the null Saturday read as
// off, while "Y", "yes", "T", "true" and "1" read as on.
const QStringList MondayToFriday{u"N"_s, u"Y"_s, u"yes"_s, u"T"_s, u"true"_s, u"1"_s, {}};

// 450 minutes becomes "0730". 1440 lies outside the day and is left out, and so is the row with
// status "D". Each line holds the clock, the time as HHMM, the day mask, the channel, the type and
// a two-digit duration.
TEST_P(EmployeeRelayFilesTest, RelayTimesOfV2AndV3AndTimesOutsideTheDayLeftOut) {
    m_app.ExtDbSettings.ConnectionType = u"TempovantV2"_s;
    addRelay(u"0001.0002"_s, 450, MondayToFriday, 5, u"A"_s);
    addRelay(u"0001.0003"_s, 1440, MondayToFriday, 5, u"A"_s);
    addRelay(u"0001.0004"_s, 60, MondayToFriday, 5, u"D"_s);
    EmployeeRelayFiles files(m_app, m_worker->link(), m_logs);
    refreshRelays(files);
    EXPECT_EQ(read(u"Relay.txt"_s), "0001.0002,0730,0111110,1,M,05\r\n");
    EXPECT_EQ(m_app.ExtDbSettings.GetClockersStatus, u"Generating relay file with 1 Records"_s);

    // In V3, minutes 0 and 1439 (23*60+59 = "2359") are kept. Lines come out in time order, and
    // the lowercase type "l" is written as given.
    m_app.ExtDbSettings.ConnectionType = u"TempovantV3"_s;
    addRelay(u"0001.0002"_s, 0, MondayToFriday, 7, u"A"_s, 2, u"l"_s, u"1"_s);
    addRelay(u"0001.0002"_s, 1439, MondayToFriday, 9, u"A"_s, 3, u"P"_s, u"1"_s);
    refreshRelays(files);
    EXPECT_EQ(read(u"Relay.txt"_s), "0001.0002,0000,0111110,2,l,01\r\n"
                                    "0001.0002,0730,0111110,1,M,05\r\n"
                                    "0001.0002,2359,0111110,3,P,09\r\n");
}

TEST_P(EmployeeRelayFilesTest, ARelayRowWithoutDurationFailsTheReadAndKeepsRelayTxt) {
    QFile old(dataFile(u"Relay.txt"_s));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();
    // A typed null duration fails the read, so the rename steps never run and the old Relay.txt
    // stays.
    addRelay(u"0001.0002"_s, 450, MondayToFriday, QVariant(QMetaType(QMetaType::Int)), u"A"_s);
    EmployeeRelayFiles files(m_app, m_worker->link(), m_logs);
    EXPECT_FALSE(files.funcReadTempovantHooters());
    EXPECT_EQ(read(u"Relay.txt"_s), "old\r\n");
}

TEST_P(EmployeeRelayFilesTest, EmployeesWithAndWithoutAMessageAndNoTextAddsAField) {
    // A NULL or empty message gives three fields, and only a real message adds a fourth. Status
    // "L" is left out. The comma in "SMITH, JO" becomes a space, which leaves two spaces.
    exec(u"INSERT INTO tblEmployees (strEmpCardNum, strEmpName, strEmployeeMessage, strStatus) "
         "VALUES ('1234', 'NAME ONE', NULL, 'A'), ('1235', 'NAME TWO', 'MESSAGE TEXT', 'A'), "
         "('1236', 'SMITH, JO', '', 'A'), ('1237', 'GONE', NULL, 'L')"_s);
    EmployeeRelayFiles files(m_app, m_worker->link(), m_logs);
    ASSERT_TRUE(files.funcReadTempovantEmployees());
    ASSERT_TRUE(files.funcRenameEmployeetxtFile());
    ASSERT_TRUE(files.funcWriteClockersToTextFile());
    ASSERT_TRUE(files.blnRenameEmployeetxtFile());
    EXPECT_EQ(read(u"Employee.txt"_s), "****.****,1234,NAME ONE\r\n"
                                       "****.****,1235,NAME TWO,MESSAGE TEXT\r\n"
                                       "****.****,1236,SMITH  JO\r\n");
    EXPECT_FALSE(QFile::exists(dataFile(u"EmployeeTemp.txt"_s)));
}

TEST_P(EmployeeRelayFilesTest, PeopleSoftKeepsTheOldListAndWaitsWhileEmployeeTxtIsHeld) {
    m_app.ExtDbSettings.ConnectionType = u"PeopleSoft"_s;
    QFile old(dataFile(u"Employee.txt"_s));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();
    EmployeeRelayFiles files(m_app, m_worker->link(), m_logs);
    // Each line written comes from the first, third and fourth entries; the name ("Gate") is not
    // written.
    files.clockers() = {{u"0001.0001"_s, u"Gate"_s, u"11"_s, u"A"_s, {}},
                        {u"0001.0002"_s, u"Door"_s, u"11"_s, u"A"_s, {}}};
    {
        // While HeldFile holds Employee.txt, setting it aside fails; once it is released, the step
        // succeeds.
        test::HeldFile held(dataFile(u"Employee.txt"_s));
        EXPECT_FALSE(files.funcRenameEmployeetxtFile());
    }
    ASSERT_TRUE(files.funcRenameEmployeetxtFile());
    EXPECT_EQ(read(u"Employee.txt"_s), "old\r\n");
    ASSERT_TRUE(files.funcWriteClockersToTextFile());
    EXPECT_EQ(read(u"Employee.txt"_s), "0001.0001,11,A\r\n0001.0002,11,A\r\n");
    // In PeopleSoft mode, Employee.txt keeps the old list until the write step. By the end, the
    // old list sits in EmployeeTemp.txt.
    EXPECT_EQ(read(u"EmployeeTemp.txt"_s), "old\r\n");
}

// What another user may put at one of the worker's four file names, met by each step that
// reads, replaces or removes a file there: the step refuses it within the tick, says so once
// naming it however often the machine tries again, leaves it where it is, and nothing of what
// a link leads to reaches any file.
TEST_P(EmployeeRelayFilesTest, ANameThatHoldsNoFileOfTheProgramsIsRefusedAndNamed) {
    using Step = std::function<bool(EmployeeRelayFiles&)>;
    const Step moveAside = [](EmployeeRelayFiles& f) {
        return f.funcRenameEmployeetxtFile();
    };
    const Step writeEmployees = [](EmployeeRelayFiles& f) {
        return f.funcWriteClockersToTextFile();
    };
    const Step putEmployees = [](EmployeeRelayFiles& f) {
        return f.blnRenameEmployeetxtFile();
    };
    const Step clearRelays = [](EmployeeRelayFiles& f) {
        return f.funcRenameRelaytxtFile();
    };
    const Step writeRelays = [](EmployeeRelayFiles& f) {
        return f.funcWriteRelayToTextFile();
    };
    const Step putRelays = [](EmployeeRelayFiles& f) {
        return f.blnRenameHootertxtFile();
    };
    // Writes an existing Employee.txt so that PeopleSoft has an old list to set aside.
    const Step oldList = [this](EmployeeRelayFiles&) {
        QFile old(dataFile(u"Employee.txt"_s));
        return old.open(QIODevice::WriteOnly) && old.write("0001.0001,10,OLD\r\n") > 0;
    };
    const QStringList fourNames = {u"Employee.txt"_s, u"EmployeeTemp.txt"_s, u"Relay.txt"_s,
                                   u"RelayTemp.txt"_s};
    struct Case {
        const char* name;
        const char* mode;
        QString planted;
        // The steps that go before the planting, then the step that meets it.
        std::vector<Step> before;
        Step step;
    };
    const Case cases[] = {
        {"PeopleSoft keeping the old list aside", "PeopleSoft", u"Employee.txt"_s, {}, moveAside},
        {"PeopleSoft writing the new list",
         "PeopleSoft",
         u"Employee.txt"_s,
         {moveAside},
         writeEmployees},
        {"PeopleSoft's copy of the old list",
         "PeopleSoft",
         u"EmployeeTemp.txt"_s,
         {oldList},
         moveAside},
        {"clearing out the employee work file",
         "TempovantV3",
         u"EmployeeTemp.txt"_s,
         {},
         moveAside},
        {"a work file swapped before it is put in place",
         "TempovantV3",
         u"EmployeeTemp.txt"_s,
         {moveAside, writeEmployees},
         putEmployees},
        {"the employee list the work file replaces",
         "TempovantV3",
         u"Employee.txt"_s,
         {moveAside, writeEmployees},
         putEmployees},
        {"clearing out the relay work file", "TempovantV3", u"RelayTemp.txt"_s, {}, clearRelays},
        {"a relay work file swapped before it is put in place",
         "TempovantV3",
         u"RelayTemp.txt"_s,
         {clearRelays, writeRelays},
         putRelays},
        {"the relay list the work file replaces",
         "TempovantV3",
         u"Relay.txt"_s,
         {clearRelays, writeRelays},
         putRelays},
    };
    const QString privateFile = m_files.filePath(u"private.txt"_s);
    for (const Case& c : cases) {
        for (const test::PlantedCase& kind : test::PlantedCases) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
            // Clears all four names, whether file or folder, so each run starts with none of them.
            for (const QString& name : fourNames) {
                QFile::remove(dataFile(name));
                QDir(dataFile(name)).removeRecursively();
            }
            m_app.ExtDbSettings.ConnectionType = QString::fromLatin1(c.mode);
            EmployeeRelayFiles files(m_app, m_worker->link(), m_logs);
            // One clocker gives the write steps something to write.
            files.clockers() = {{u"0001.0001"_s, u"Gate"_s, u"11"_s, u"ANN"_s, {}}};
            for (const Step& step : c.before)
                ASSERT_TRUE(step(files));
            const QString planted = dataFile(c.planted);
            test::plant(kind.kind, planted, privateFile, "0001.0001,66,THEIRS\r\n");
            struct stat plantedState {};
            // lstat records the planted entry itself, not what a link points to, so a later check
            // can show it was neither replaced nor changed in type.
            ASSERT_EQ(::lstat(QFile::encodeName(planted).constData(), &plantedState), 0);
            const QByteArray logBefore = m_folder.auditLog();

            bool done = true;
            // The second call runs only if the first refuses. This shows a retry neither succeeds
            // nor logs the refusal a second time.
            test::readsPromptly(planted, [&] { done = c.step(files) || c.step(files); });

            EXPECT_FALSE(done);
            const QString said = QString::fromLatin1(m_folder.auditLog().mid(logBefore.size()));
            EXPECT_EQ(said.count(u"Refused "_s + planted + u": "_s), 1) << said.toStdString();
            struct stat after {};
            ASSERT_EQ(::lstat(QFile::encodeName(planted).constData(), &after), 0);
            EXPECT_EQ(after.st_ino, plantedState.st_ino);
            EXPECT_EQ(after.st_mode, plantedState.st_mode);
            // No file in the program folder may hold the private text.
            EXPECT_EQ(test::filesHoldingPrivateText(m_folder.path()), QStringList());
            // For another user's file, its text is unchanged, and "THEIRS" reached none of the
            // other three names.
            if (kind.kind == test::Planted::OtherUsersFile) {
                EXPECT_EQ(read(c.planted), "0001.0001,66,THEIRS\r\n");
                for (const QString& name : fourNames) {
                    if (name != c.planted) {
                        EXPECT_FALSE(read(name).contains("THEIRS")) << name.toStdString();
                    }
                }
            }
        }
    }
}

namespace Command = model::Command;

class GetClockers : public EmployeeRelayFilesTest {
protected:
    // Returns strStatus of the first request row of that type, or an empty string when there is
    // none.
    QString requestStatus(const QString& kind) {
        const QList<platform::db::DbRow> rows =
            select(u"SELECT strStatus FROM tblAppMessaging WHERE strType = '"_s + kind + u"'"_s);
        return rows.isEmpty() ? QString() : rows[0].value(0).toString();
    }
    // Steps until `done` holds; the number of steps taken, or -1.
    int stepUntil(const std::function<bool()>& done, int maxSteps = 20) {
        for (int step = 1; step <= maxSteps; ++step) {
            m_worker->getClockers().subLoadEmpClockersStateMachine();
            if (done())
                return step;
        }
        return -1;
    }
};

TEST_P(GetClockers, AnEmployeeRequestIsTakenOnlyWhileUploadEmployeesIsEnabled) {
    exec(u"INSERT INTO tblEmployees (strEmpCardNum, strEmpName, strStatus) "
         "VALUES ('1234', 'NAME ONE', 'A')"_s);
    exec(u"INSERT INTO tblAppMessaging (strType, strStatus) VALUES ('E', 'A')"_s);
    m_worker->getClockers().restart();
    // With UploadEmployees off, eight steps leave the request at "A" and write no Employee.txt.
    stepUntil([] { return false; }, 8);
    EXPECT_EQ(requestStatus(u"E"_s), u"A"_s);
    EXPECT_FALSE(QFile::exists(dataFile(u"Employee.txt"_s)));

    m_app.settings.CommandEnabled[Command::UploadEmployees] = true;
    // Once the command is enabled, the request becomes "D", the list is written, and the machine
    // returns to checking for triggers.
    EXPECT_GT(stepUntil([&] { return requestStatus(u"E"_s) == u"D"_s; }), 0);
    EXPECT_EQ(read(u"Employee.txt"_s), "****.****,1234,NAME ONE\r\n");
    EXPECT_EQ(m_worker->getClockers().state(), GlngLES_CHECK_TRIGGER_EVENTS);
}

TEST_P(GetClockers, EmployeesGoBeforeRelayTimes) {
    m_app.settings.CommandEnabled[Command::UploadEmployees] = true;
    m_app.settings.CommandEnabled[Command::SetRelayEvents] = true;
    exec(u"INSERT INTO tblAppMessaging (strType, strStatus) VALUES ('R', 'A'), ('E', 'A')"_s);
    m_worker->getClockers().restart();
    // Both requests are pending. Employee.txt appears while Relay.txt does not exist yet, so
    // employees are handled first.
    const int employees = stepUntil([&] { return QFile::exists(dataFile(u"Employee.txt"_s)); });
    ASSERT_GT(employees, 0);
    EXPECT_FALSE(QFile::exists(dataFile(u"Relay.txt"_s)));
    EXPECT_GT(stepUntil([&] { return requestStatus(u"R"_s) == u"D"_s; }), 0);
    // No relay rows exist, so the finished Relay.txt is empty.
    EXPECT_EQ(read(u"Relay.txt"_s), "");
}

TEST_P(GetClockers, AStopWhileIdleRestsTheMachineShutDown) {
    GetClockersMachine& machine = m_worker->getClockers();
    machine.restart();
    stepUntil([&] { return machine.state() == GlngLES_NO_TRIGGER_EVENTS; });
    m_app.ExtDbSettings.GetClockersStopState = 1;
    // From the idle state, stop state 1 leads to shut-down within three steps and sets the stop
    // state to 2. A further step keeps the machine shut down.
    EXPECT_GT(stepUntil([&] { return machine.state() == GlngLES_SHUT_DOWN; }, 3), 0);
    EXPECT_EQ(m_app.ExtDbSettings.GetClockersStopState, 2);
    machine.subLoadEmpClockersStateMachine();
    EXPECT_EQ(machine.state(), GlngLES_SHUT_DOWN);
}

// Both suites run once per engine, and the engine name becomes the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Engines, GetClockers, ::testing::Values("postgres", "sqlite"),
                         [](const auto& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(Engines, EmployeeRelayFilesTest, ::testing::Values("postgres", "sqlite"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace kl::external_db
