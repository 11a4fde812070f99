// The cloud's commands over the program's own state: the payroll lines its clocking downloads
// save through the program's export slots, reject file and integration queue, and the
// rostering service's contacts file the program converts for the employee upload.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "cloud/cloud_sim.h"
#include "cloud/tempovant_cloud_api.h"
#include "comms/program_clocking_store.h"
#include "comms/program_services.h"
#include "model/command_code.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"
#include "support/test_family_services.h"
#include "support/test_run_session.h"

using namespace Qt::StringLiterals;

namespace {

namespace Command = kl::model::Command;

// The cloud dispatcher over the program's state in a program folder of its own, with the
// clock pinned: the integration on version 2 in Desktop Mode with the key "K", a data folder
// for the export slot 0 ("TXT") and the served clock 0001.0002.
class CloudOverProgram : public ::testing::Test {
protected:
    CloudOverProgram() {
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        app.ExtDbSettings.Enabled = true;
        app.ExtDbSettings.ConnectionType = u"Tempovant Cloud APIv2"_s;
        app.ExtDbSettings.APIMode = u"0"_s;
        app.ExtDbSettings.ConsumerKey = u"K"_s;
        for (int slot = 0; slot < kl::model::ExportSlotCount; ++slot)
            app.settings.TransFileFormat[slot] = u"-"_s;
        QDir().mkpath(dataFolder());
        app.settings.ClockImportExportDir[0] = dataFolder();
        app.settings.TransFileFormat[0] = u"TXT"_s;
        kl::model::ClockRecord clock;
        clock.SiteNumber = u"1"_s;
        clock.ClockNumber = u"2"_s;
        clock.ClockName = u"Cloud"_s;
        app.ClockTable.push_back(clock);
    }

    bool startSim(const QByteArray& scenario = "{}") {
        if (!sim.start(scenario)) {
            ADD_FAILURE() << sim.failure().toStdString();
            return false;
        }
        app.ExtDbSettings.APIEndPointURL = sim.baseUrl();
        return true;
    }
    // Runs `command` as the per-clock dispatch runs it for the first clock of the table, when
    // there is one.
    bool run(kl::model::CommandCode command) {
        QString address;
        result.clear();
        if (app.ClockTable.empty())
            return cloud.blnTempovantCloudAPI(command, result, address);
        kl::test::TestRunSession session(app, 0, command);
        return cloud.blnTempovantCloudAPI(command, result, address, &*session);
    }

    QString dataFolder() const { return folder.filePath(u"data"_s); }
    QByteArray dataFile(const QString& name) const { return folder.readFile(u"data/"_s + name); }
    void writeDataFile(const QString& name, const QByteArray& bytes) const {
        folder.writeFile(u"data/"_s + name, bytes);
    }
    bool dataFileExists(const QString& name) const {
        return QFile::exists(folder.filePath(u"data/"_s + name));
    }
    // A download from a service of its own starts from nothing saved.
    void startAfresh() const {
        QFile::remove(dataFolder() + u"/Transactions.txt"_s);
        QFile::remove(dataFolder() + u"/TransactionsFromCloud.txt"_s);
        for (const QString& name : QDir(folder.path()).entryList({u"PendingClockings_*"_s}))
            QFile::remove(folder.filePath(name));
    }
    // The lines of the export file of the pinned day.
    QStringList exportedLines() const {
        return QString::fromLatin1(dataFile(u"Transactions.txt"_s))
            .split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
    qsizetype unprocessedOnSim() const { return sim.state()["unprocessedCount"].toInt(); }

    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock pinned{QDateTime(QDate(2025, 1, 15), QTime(14, 5, 9))};
    kl::test::ScriptedDialogs dialogs;
    kl::test::CloudSim sim;
    kl::state::AppContext app;
    kl::comms::ProgramClockingStore clockings{app};
    kl::test::TestFamilyServices family{app};
    kl::cloud::TempovantCloudApi cloud{family.services(),
                                       kl::comms::cloudApiPeers(app),
                                       {std::chrono::seconds(2), std::chrono::seconds(2)},
                                       &clockings};
    QString result;
};

// With no export file to take them, a page is not saved, and nothing is acknowledged.
TEST_F(CloudOverProgram, AFailedSaveWritesNothingAndAcknowledgesNothing) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 5})"));
    app.settings.TransFileFormat[0] = u"-"_s;
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(result, u"Error: couldn't write transactionfile, downloaded terminated!"_s);
    EXPECT_FALSE(QFile::exists(dataFolder() + u"/TransactionsFromCloud.txt"_s));
    EXPECT_TRUE(sim.requestsTo(u"POST"_s, u"/TimeStamps"_s).isEmpty());
    EXPECT_EQ(unprocessedOnSim(), 5);
}

// A card holding a comma and a line break would shift the fields or start a clocking of its
// own: the export refuses the line and keeps it in the reject file, and it is acknowledged.
// Notes holding a comma and a quote do no harm to a TXT slot with notes off, which never
// writes them: that clocking is exported.
TEST_F(CloudOverProgram, AClockingWithSeparatorsInAFieldGoesToTheRejectFile) {
    ASSERT_TRUE(startSim(
        R"({"timeStamps": [{"TimeStampID": "A", "Direction": "I", "Date": "2025-01-14",)"
        R"( "Time": "08:00:00", "Employee": {"EmployeeCardNumber": "7,0001.0002\r\n"}},)"
        R"( {"TimeStampID": "B", "Direction": "O", "Date": "2025-01-14", "Time": "09:00:00",)"
        R"( "Employee": {"EmployeeCardNumber": "8"}, "Notes": "late, \"bus\""}]})"));
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(exportedLines(), QStringList{u"0001.0002,O,8,14/01/2025,09:00:00,,,,,,"_s});
    const QString rejected = QString::fromLatin1(dataFile(u"Rejected_Transactions.txt"_s));
    EXPECT_EQ(rejected.count(u"\r\n"_s), 1) << rejected.toStdString();
    EXPECT_TRUE(rejected.contains(u"0001.0002,I,7[1A]0001.0002[1A][1A],14/01/2025"_s))
        << rejected.toStdString();
    EXPECT_EQ(unprocessedOnSim(), 0);
}

// An element of the list that is no clocking object has no name to acknowledge it by, so the
// service lists it again and again: it goes to the reject file once, the clocking beside it
// reaches payroll, and every run ends where the service lists nothing else, saying it stays.
TEST_F(CloudOverProgram, AnElementThatIsNoClockingIsKeptAsideAndStaysAtTheService) {
    const QString stamp = uR"({\"TimeStampID\": \"A\", \"Direction\": \"I\", )"
                          uR"(\"Date\": \"2025-01-14\", \"Time\": \"08:00:00\", )"
                          uR"(\"Employee\": {\"EmployeeCardNumber\": \"7\"}})"_s;
    ASSERT_TRUE(startSim(
        uR"({"timeStamps": [{"TimeStampID": "A", "Direction": "I", "Date": "2025-01-14",)"
        uR"( "Time": "08:00:00"}], "faults": [{"path": "/APIv2/rest/Timesheets/TimeStamps",)"
        uR"( "method": "GET", "times": 1, "status": 200, "body": "[%1, 7]"},)"
        uR"( {"path": "/APIv2/rest/Timesheets/TimeStamps", "method": "GET", "status": 200,)"
        uR"( "body": "[7]"}]})"_s.arg(stamp)
            .toUtf8()));
    const QString stays =
        u"1 clocking the cloud lists with no TimeStampID an acknowledgement can give, left at the "
        u"cloud: remove them there (Rejected_Transactions.txt holds them)"_s;
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    EXPECT_EQ(result, u"Block 1 with 2 timestamps, "_s + stays + u", Download completed"_s);
    EXPECT_EQ(exportedLines(), QStringList{u"0001.0002,I,7,14/01/2025,08:00:00,,,,,,"_s});
    EXPECT_EQ(unprocessedOnSim(), 0);
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    EXPECT_EQ(result, u"Block 1 with 1 timestamps, "_s + stays + u", Download completed"_s);
    EXPECT_EQ(exportedLines().size(), 1);
    const QString rejected = QString::fromLatin1(dataFile(u"Rejected_Transactions.txt"_s));
    EXPECT_EQ(rejected.count(u"\r\n"_s), 1) << rejected.toStdString();
    EXPECT_TRUE(rejected.endsWith(u" - no clocking object - 7\r\n"_s)) << rejected.toStdString();
    EXPECT_EQ(dataFile(u"TransactionsFromCloud.txt"_s).count("\r\n"), 2);
}

// The service's status names its count with escapes, and its page gives the card and the job
// numbers as JSON numbers: the count is read, and payroll gets the card 1000 of "1e3" and the
// job numbers "1.50" and "-0" as written.
TEST_F(CloudOverProgram, NumbersKeepTheirOwnDigitsAndEscapedNamesAreTheirNames) {
    const QByteArray page =
        R"([{\"TimeStampID\":\"TS1\",\"Direction\":\"I\",\"Date\":\"2025-01-14\",)"
        R"(\"Time\":\"08:00:00\",\"Employee\":{\"EmployeeCardNumber\":1e3},)"
        R"(\"JobCostings\":[{\"JobID\":\"J1\",\"JobName\":\"A\",\"JobNumber\":1.50,)"
        R"(\"JobActivityLevel\":\"1\"},{\"JobID\":\"J2\",\"JobName\":\"B\",\"JobNumber\":-0,)"
        R"(\"JobActivityLevel\":\"2\"}]}])";
    ASSERT_TRUE(
        startSim(R"({"timeStamps": [{"TimeStampID": "TS1", "Direction": "I", "Date": "2025-01-14",)"
                 R"( "Time": "08:00:00"}], "statusReply": "{\"Pending\\u0043lockingRecords\": 1}",)"
                 R"( "faults": [{"path": "/APIv2/rest/Timesheets/TimeStamps", "method": "GET",)"
                 R"( "times": 1, "status": 200, "body": ")" +
                 page + R"("}]})"));
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    const QStringList lines = exportedLines();
    ASSERT_EQ(lines.size(), 1);
    const QStringList fields = lines[0].split(u',');
    ASSERT_EQ(fields.size(), 11) << lines[0].toStdString();
    EXPECT_EQ(fields[2], u"1000"_s);
    EXPECT_EQ(fields.mid(5, 2), QStringList({u"1.50"_s, u"-0"_s})) << lines[0].toStdString();
    EXPECT_EQ(unprocessedOnSim(), 0);
}

// Clockings that no export file takes are not acknowledged and stay on the service, and the
// download fails. The archive is a copy: clockings the integration queue took are acknowledged
// even when no archive copy could be written, but the download failed, as in every family.
TEST_F(CloudOverProgram, Version1ClockingsAreAcknowledgedOnlyOnceAnExportFileTookThem) {
    struct Case {
        const char* name;
        bool queued;
        bool succeeds;
        QString result;
        int unprocessed;
    };
    app.ExtDbSettings.ConnectionType = u"Tempovant Cloud APIv1(Pull)"_s;
    app.settings.TransFileFormat[0] = u"-"_s;
    for (const Case& c :
         {Case{"nothing takes them", false, false,
               u"Error: 0 of the 1 clockings were saved: Failed to save clockings to file!"_s, 1},
          Case{"only the queue takes them", true, false,
               u"Downloaded (1) Time Stamps, the payroll files hold the downloaded clockings "
               u"and the clock is cleared of them, but their archive copy failed: no export "
               u"destination is configured, so no archive file takes them"_s,
               0}}) {
        SCOPED_TRACE(c.name);
        startAfresh();
        kl::test::CloudSim caseSim;
        ASSERT_TRUE(
            caseSim.start(R"({"v1TimeStamps": [{"Id": 17, "CardNumber": "55", "Direction": "I",)"
                          R"( "Date": "2025-01-14", "Time": "08:00:00"}]})"));
        app.ExtDbSettings.APIEndPointURL = caseSim.baseUrl();
        app.ExtDbSettings.Enabled = c.queued;
        EXPECT_EQ(run(Command::DownloadWithClear), c.succeeds);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), c.unprocessed);
        EXPECT_EQ(folder.readFile(u"DB_Transactions.txt"_s).count("\r\n"), c.queued ? 1 : 0);
    }
}

// The rostering service's format on the primary export: command 23 sends the contacts file to
// the service's contact import, outside a clock's command.
class CloudRosteringImport : public CloudOverProgram {
protected:
    CloudRosteringImport() {
        app.ClockTable.clear();
        app.settings.TransFileFormat[0] = u"SHIFTHARBOR"_s;
        QByteArray contacts = "Status,FirstName,LastName,DateOfBirth,Mobile,PersonalEmail,"
                              "EmployeeID,ClockOntoJobs,Username,Groups,Timezone\r\n";
        for (int n = 0; n < 120; ++n)
            contacts += u"Active,F%1,L%1,,,,%2,False,,,\r\n"_s.arg(n).arg(1000 + n).toLatin1();
        writeDataFile(u"contacts.csv"_s, contacts);
    }
};

TEST_F(CloudRosteringImport, EmployeesGoInPagesAndEveryResultIsAudited) {
    ASSERT_TRUE(startSim(R"({"rosterPageSize": 50, "rosterRefusedCards": ["1005"]})"));
    EXPECT_TRUE(run(Command::UploadEmployeesToCloud));
    EXPECT_EQ(result, "Upload Employees to Cloud Complete");

    const auto posts = sim.requestsTo(u"POST"_s, u"/ShiftharborV1/rest/Contacts/Employees"_s);
    ASSERT_EQ(posts.size(), 4);
    EXPECT_EQ(posts[0].body, "{}");
    for (const auto& [index, size] : {std::pair{1, 50}, {2, 50}, {3, 20}})
        EXPECT_EQ(QJsonDocument::fromJson(posts[index].body.toUtf8())["Employees"].toArray().size(),
                  size);
    EXPECT_TRUE(posts[1].headers.contains(QPair<QString, QString>(u"authorization"_s, u"K"_s)));
    for (const char* line : {"Tempovant Cloud API - Upload 50 of 120 employees",
                             "Tempovant Cloud API - Upload 100 of 120 employees",
                             "Tempovant Cloud API - Upload 120 of 120 employees"})
        EXPECT_TRUE(app.messageLog.text().contains(line)) << line;

    const QString auditPath = folder.filePath(u"data/Import_contacts_audit.txt"_s);
    EXPECT_EQ(QFile::permissions(auditPath),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    const QStringList lines =
        QString::fromLatin1(dataFile(u"Import_contacts_audit.txt"_s)).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 122);
    EXPECT_TRUE(lines[0].startsWith("Start Shiftharbor APIv1 Employee import @ "));
    EXPECT_EQ(lines[1], "Imported Row#1 - F0 L0 1000 Active");
    EXPECT_EQ(lines[6], "Failed Import Row#6 - Code:'DUP' Value:'1005' Reason:'Card in use'");
    EXPECT_EQ(lines[120], "Imported Row#120 - F119 L119 1119 Active");
    EXPECT_EQ(sim.state()["rosterImported"].toArray().size(), 119);
}

TEST_F(CloudRosteringImport, TheAuditFileIsOnlyWrittenWhileTheAuditLogIsOn) {
    app.settings.AuditLogEnabled = false;
    ASSERT_TRUE(startSim());
    EXPECT_TRUE(run(Command::UploadEmployeesToCloud));
    EXPECT_FALSE(dataFileExists(u"Import_contacts_audit.txt"_s));
}

TEST_F(CloudRosteringImport, AServiceWithoutAPageSizeGetsNoEmployees) {
    ASSERT_TRUE(startSim(R"({"rosterPageSize": 0})"));
    EXPECT_FALSE(run(Command::UploadEmployeesToCloud));
    EXPECT_EQ(sim.requestsTo(u"POST"_s, u"/Contacts/Employees"_s).size(), 1);
}

} // namespace
