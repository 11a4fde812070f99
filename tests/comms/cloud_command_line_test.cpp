#include <ostream>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

#include "cloud_command_line_fixture.h"
#include "device_common/download_verdict.h"
#include "signalled_run.h"
#include "support/generous_wait.h"
#include "support/site_settings.h"
#include "support/temp_program_folder.h"

using namespace Qt::StringLiterals;

namespace {

using kl::test::CloudCommandLine;

TEST_F(CloudCommandLine, DownloadClockingsFromCloudLeavesTheRunFilesAsForAnyClock) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 3})"));
    ASSERT_TRUE(runProgram(u"RTV_CLOCKINGS_FROM_CLOUD"_s));

    const QString status = this->status();
    EXPECT_TRUE(status.startsWith(u"Date,Time,ClockID,ClockName,ClockNetwork,Message\r\n"_s));
    EXPECT_TRUE(status.contains(u",0001.0002,Cloud,API:"_s + sim.baseUrl() + u",Success\r\n"_s))
        << status.toStdString();
    EXPECT_TRUE(status.contains(u"Finished RTV_CLOCKINGS_FROM_CLOUD"_s)) << status.toStdString();
    EXPECT_TRUE(folder.readFile(u"Data/ERROR.TXT"_s).endsWith("Finished\r\n"));
    EXPECT_EQ(folder.readFile(u"Data/Transactions.txt"_s).count("\r\n"), 3);
    EXPECT_EQ(sim.state()["unprocessedCount"].toInt(), 0);
}

// The payroll file's flush refused once by the disk (support/flush_fault.cpp): the list
// download's save writes its lines again before it flushes them once more, as every save does,
// and the run goes through with each clocking once on the disk and acknowledged.
TEST_F(CloudCommandLine, APayrollFlushRefusedOnceIsWrittenAgain) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 3})"));
    const QString lost = folder.filePath(u"lost pages.txt"_s);
    moreEnvironment = {{u"LD_PRELOAD"_s, KL_FLUSH_FAULT_LIBRARY},
                       {u"KL_FLUSH_FAULT_PATH"_s, u"*/Data/Transactions.txt"_s},
                       {u"KL_FLUSH_FAULT_ONCE"_s, u"1"_s},
                       {u"KL_FLUSH_FAULT_LOST"_s, lost}};
    EXPECT_TRUE(runProgram(u"RTV_CLOCKINGS_FROM_CLOUD"_s)) << exitCode;
    EXPECT_TRUE(status().contains(u",Success\r\n"_s)) << status().toStdString();
    EXPECT_FALSE(QFile::exists(lost));
    EXPECT_FALSE(QFile::exists(folder.filePath(u"SaveInProgress.journal"_s)));
    EXPECT_EQ(folder.readFile(u"Data/Transactions.txt"_s).count("\r\n"), 3);
    EXPECT_EQ(sim.state()["unprocessedCount"].toInt(), 0);
}

// A clocking the service lists twice in its page, alike in every field: its repeat goes to the
// reject file, and the run's words for the reject file's lines, followed word for word (each
// line corrected, here as it stands, and added to the payroll by hand, but for those the words
// leave out), double no clocking in the payroll.
TEST_F(CloudCommandLine, TheWordsForRejectedLinesFollowedWordForWordDoubleNoClocking) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 3, "repeatInPage": {"TS2": 2}})"));
    QProcess program;
    startProgram(program, u"RTV_CLOCKINGS_FROM_CLOUD"_s);
    ASSERT_TRUE(program.waitForFinished(kl::test::GenerousWaitMs));
    const QString words = QString::fromLocal8Bit(program.readAllStandardError());
    const QRegularExpressionMatch asked =
        QRegularExpression(u"correct them and add them to the payroll by hand"
                           u"(?:, but none whose reason ends \"([^\"]+)\")?"_s)
            .match(words);
    ASSERT_TRUE(asked.hasMatch()) << words.toStdString();

    // The script: each record is "<date> <time> - <destination> - <reason> - <line>".
    QByteArray payroll = folder.readFile(u"Data/Transactions.txt"_s);
    const QByteArray rejects = folder.readFile(u"Data/Rejected_Transactions.txt"_s);
    ASSERT_EQ(rejects.count("\r\n"), 1) << rejects.toStdString();
    for (const QByteArray& record : rejects.split('\n')) {
        const qsizetype line = record.lastIndexOf(" - ");
        if (line < 0 ||
            (asked.hasCaptured(1) && record.left(line).endsWith(asked.captured(1).toLatin1())))
            continue;
        payroll += record.mid(line + 3) + '\n';
    }
    // A clocking is its clock, direction, card, date and time, whatever the line adds.
    QMap<QByteArray, int> clockings;
    for (const QByteArray& line : payroll.split('\n')) {
        if (!line.trimmed().isEmpty())
            ++clockings[line.split(',').mid(0, 5).join(',')];
    }
    EXPECT_EQ(clockings.size(), 3) << payroll.toStdString();
    for (auto clocking = clockings.cbegin(); clocking != clockings.cend(); ++clocking)
        EXPECT_EQ(clocking.value(), 1) << payroll.toStdString();
}

// The list download's archive file refusing every write, the second try too: the payroll file
// holds the clockings and the service is cleared of them, and the run fails saying so and
// naming the archive file, never that the command was not carried out.
TEST_F(CloudCommandLine, AListDownloadWhoseArchiveCopyAloneFailedSaysWhereTheClockingsAre) {
    connectionType = u"Tempovant Cloud APIv1(Pull)"_s;
    ASSERT_TRUE(startSim(R"({"v1TimeStamps": [{"Id": 1, "CardNumber": "55", "Direction": "I",)"
                         R"( "Date": "2025-01-14", "Time": "08:00:00"}]})"));
    moreEnvironment = {{u"LD_PRELOAD"_s, KL_FLUSH_FAULT_LIBRARY},
                       {u"KL_FLUSH_FAULT_PATH"_s, u"*/Archive/Primary/Transactions_*"_s},
                       {u"KL_FLUSH_FAULT_CALL"_s, u"write"_s}};
    EXPECT_FALSE(runProgram(u"RTVWITHCLEAR"_s));
    EXPECT_EQ(exitCode, 6);
    EXPECT_EQ(folder.readFile(u"Data/Transactions.txt"_s).count("\r\n"), 1);
    const QString lines = clockRunLogLines().join(u'\n');
    EXPECT_TRUE(lines.contains(u"the payroll files hold the downloaded clockings and the clock is "
                               u"cleared of them, but their archive copy failed: Cannot write "_s))
        << lines.toStdString();
    EXPECT_FALSE(lines.contains(u"not carried out"_s)) << lines.toStdString();
}

// A clocking the acknowledgement cannot name (a version-1 Id that is no whole number, a
// version-2 timestamp without a TimeStampID) cannot be acknowledged: it goes to the reject file
// once, the clocking beside it to payroll, and each run that finds it still at the service says
// so once in the run log and ends as one that kept clockings out of the payroll file, never as
// a plain success.
struct LeftAtServiceCase {
    const char* name;
    QString connectionType;
    QString word;
    QByteArray scenario;
    QString nameWord;
    QByteArray reason;
};

class CloudLeftAtService : public CloudCommandLine,
                           public ::testing::WithParamInterface<LeftAtServiceCase> {};

TEST_P(CloudLeftAtService, EndsEveryRunAsKeptAside) {
    const LeftAtServiceCase& c = GetParam();
    connectionType = c.connectionType;
    ASSERT_TRUE(startSim(c.scenario));
    QByteArray rejected;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_FALSE(runProgram(c.word));
        // The code of a run that kept clockings out of the payroll file.
        EXPECT_EQ(exitCode, 8);
        EXPECT_EQ(folder.readFile(u"Data/Transactions.txt"_s).count("\r\n"), 1);
        EXPECT_EQ(sim.state()["unprocessedCount"].toInt(), 1);
        EXPECT_EQ(clockRunLogLines()
                      .filter(u"1 clocking the cloud lists with no "_s + c.nameWord +
                              u" an acknowledgement can give, left at the cloud"_s)
                      .size(),
                  1)
            << clockRunLogLines().join(u'\n').toStdString();
        if (run == 1)
            rejected = folder.readFile(u"Data/Rejected_Transactions.txt"_s);
        EXPECT_EQ(folder.readFile(u"Data/Rejected_Transactions.txt"_s), rejected);
    }
    EXPECT_EQ(rejected.count(c.reason), 1) << rejected.data();
}

INSTANTIATE_TEST_SUITE_P(
    Versions, CloudLeftAtService,
    ::testing::Values(
        LeftAtServiceCase{"Version1IdNoNumber", u"Tempovant Cloud APIv1(Pull)"_s, u"RTVWITHCLEAR"_s,
                          R"({"v1TimeStamps": [{"Id": 1, "CardNumber": "55", "Direction": "I",)"
                          R"( "Date": "2025-01-14", "Time": "08:00:00"}, {"Id": "A7",)"
                          R"( "CardNumber": "56", "Direction": "O", "Date": "2025-01-14",)"
                          R"( "Time": "17:00:00"}]})",
                          u"Id"_s, "the clocking's Id A7 is no whole number"},
        LeftAtServiceCase{"Version2NoTimeStampId", u"Tempovant Cloud APIv2"_s,
                          u"RTV_CLOCKINGS_FROM_CLOUD"_s,
                          R"({"timeStamps": [{"TimeStampID": "A", "Direction": "I",)"
                          R"( "Date": "2025-01-14", "Time": "08:00:00", "Employee":)"
                          R"( {"EmployeeCardNumber": "55"}}, {"Direction": "O",)"
                          R"( "Date": "2025-01-14", "Time": "17:00:00", "Employee":)"
                          R"( {"EmployeeCardNumber": "56"}}]})",
                          u"TimeStampID"_s, "the clocking has no TimeStampID"}),
    [](const ::testing::TestParamInfo<LeftAtServiceCase>& info) { return info.param.name; });

// A download the service's connection or answer ends: the calling program finds the true
// reason in ERROR.TXT (not only in the audit log, which is off), and no clocking is cleared.
struct RequestFailureCase {
    const char* name;
    QByteArray scenario;
    QString address;
    bool trustingTheTestCa;
    QStringList reasonHolds;
};

void PrintTo(const RequestFailureCase& failure, std::ostream* out) {
    *out << failure.name;
}

class CloudRequestFailure : public CloudCommandLine,
                            public ::testing::WithParamInterface<RequestFailureCase> {};

TEST_P(CloudRequestFailure, LeavesItsReasonInTheRunLog) {
    const RequestFailureCase& failure = GetParam();
    ASSERT_TRUE(startSim(failure.scenario, failure.address));

    EXPECT_FALSE(runProgram(u"RTV_CLOCKINGS_FROM_CLOUD"_s, failure.trustingTheTestCa));

    EXPECT_EQ(exitCode, 6);
    EXPECT_TRUE(status().contains(u",FAILED!\r\n"_s)) << status().toStdString();
    const QStringList notices =
        QString::fromLatin1(folder.readFile(u"Data/ERROR.TXT"_s)).split(u"\r\n"_s);
    const QStringList reasons = notices.filter(u"Clock 0001.0002 Cloud at "_s);
    ASSERT_EQ(reasons.size(), 1) << notices.join(u'\n').toStdString();
    for (const QString& words : failure.reasonHolds)
        EXPECT_TRUE(reasons[0].contains(words)) << reasons[0].toStdString();
    EXPECT_EQ(sim.state()["unprocessedCount"].toInt(), 3);
}

const QString RefusedCertificate =
    u"not carried out: the secure connection (TLS) was refused: SSL peer "
    u"certificate or SSH remote key was not OK: "_s;
const QByteArray TimeStampsGetFault = R"({"generateTimeStamps": 3, "faults": [{"path":)"
                                      R"( "/APIv2/rest/Timesheets/TimeStamps", "method": "GET",)";

INSTANTIATE_TEST_SUITE_P(
    Cases, CloudRequestFailure,
    ::testing::Values(
        RequestFailureCase{"CertificateOfAnUntrustedCa",
                           R"({"generateTimeStamps": 3})",
                           u"https://127.0.0.1:%1"_s,
                           false,
                           {RefusedCertificate, u"certificate"_s}},
        RequestFailureCase{"CertificateForAnotherHostName",
                           R"({"generateTimeStamps": 3})",
                           u"https://localhost:%1"_s,
                           true,
                           {RefusedCertificate, u"localhost"_s}},
        RequestFailureCase{"StatusWithoutWordsOfItsOwn",
                           TimeStampsGetFault + R"( "status": 500}]})",
                           u"https://127.0.0.1:%1"_s,
                           true,
                           {u"not carried out: HTTP status 500 Internal Server Error"_s}},
        // One byte over the 64 MiB an answer may take in memory.
        RequestFailureCase{"PageLongerThanAnAnswerMayBe",
                           TimeStampsGetFault + R"( "bodyBytes": 67108865}]})",
                           u"https://127.0.0.1:%1"_s,
                           true,
                           {u"not carried out: "_s, u"longer than 67108864 bytes"_s}}),
    [](const ::testing::TestParamInfo<RequestFailureCase>& info) { return info.param.name; });

// An http:// address is refused with its reason, before anything is sent, and stays in
// KVDClock.ini as the user wrote it: it is not replaced by the built-in address.
TEST_F(CloudCommandLine, AnHttpAddressIsRefusedAndKept) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 3})", u"http://127.0.0.1:%1"_s));
    const QString address = u"http://127.0.0.1:%1"_s.arg(sim.port());

    EXPECT_FALSE(runProgram(u"RTV_CLOCKINGS_FROM_CLOUD"_s));

    EXPECT_EQ(exitCode, 6);
    EXPECT_TRUE(status().contains(u",FAILED!\r\n"_s)) << status().toStdString();
    const QStringList reasons = clockRunLogLines();
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0].contains(u"not carried out: the cloud address \""_s + address +
                                    u"\" is not an https address"_s))
        << reasons[0].toStdString();
    EXPECT_TRUE(sim.requests().isEmpty());
    EXPECT_TRUE(QString::fromLatin1(folder.readFile(u"KVDClock.ini"_s))
                    .contains(u"APIEndPointURL="_s + address + u"\r\n"_s));
}

// The service answers the acknowledgement OK but confirms none of it: the download fails,
// and its reason is what went wrong, not the service's OK.
TEST_F(CloudCommandLine, ADownloadThatFailsAfterAnOkAnswerSaysWhy) {
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 3, "faults": [{"path":)"
                         R"( "/APIv2/rest/Timesheets/TimeStamps", "method": "POST",)"
                         R"( "markOnly": 0}]})"));

    EXPECT_FALSE(runProgram(u"RTV_CLOCKINGS_FROM_CLOUD"_s));

    EXPECT_TRUE(status().contains(u",FAILED!\r\n"_s)) << status().toStdString();
    const QStringList reasons = clockRunLogLines();
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0].contains(u"the cloud did not confirm 3 of the 3 clockings"_s))
        << reasons[0].toStdString();
    EXPECT_FALSE(reasons[0].endsWith(u"OK"_s)) << reasons[0].toStdString();
}

// A download whose acknowledgement a signal ends: command 7's one acknowledgement of the whole
// list, command 24's of a page.
struct HeldAcknowledgementCase {
    const char* name;
    QString apiMode;
    QByteArray clockings;
    QString keyword;
    QString acknowledgement;

    friend void PrintTo(const HeldAcknowledgementCase& c, std::ostream* os) { *os << c.name; }
};

class CloudSignalDuringAcknowledgement
    : public CloudCommandLine,
      public ::testing::WithParamInterface<HeldAcknowledgementCase> {};

// SIGTERM while the service holds back the acknowledgement of a download, the clockings saved:
// the run ends within a second or so, says so, and says on the clock's own line that the
// acknowledgement is not taken for done. The rerun leaves the clockings out as saved before and
// acknowledges them: each is in the export once.
TEST_P(CloudSignalDuringAcknowledgement, EndsTheRunAtOnceAndSaysTheClearWasNotConfirmed) {
    const HeldAcknowledgementCase& c = GetParam();
    apiMode = c.apiMode;
    ASSERT_TRUE(startSim(R"({)" + c.clockings + R"(, "faults": [{"path": ")" +
                         c.acknowledgement.toUtf8() +
                         R"(", "method": "POST", "times": 1, "delayMs": 600000}]})"));
    QProcess program;
    startProgram(program, c.keyword);
    ASSERT_TRUE(kl::test::waitGenerously(
        [&] { return !sim.requestsTo(u"POST"_s, c.acknowledgement).isEmpty(); }));

    EXPECT_LT(kl::test::msToEndAfterSignal(program, SIGTERM), kl::test::SignalEndBoundMs);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 6);
    kl::test::expectStoppedBySignal(folder, c.keyword, u"SIGTERM"_s);
    EXPECT_FALSE(status().contains(u",Success\r\n"_s)) << status().toStdString();
    const QStringList reasons = clockRunLogLines();
    ASSERT_EQ(reasons.size(), 1) << reasons.join(u'\n').toStdString();
    EXPECT_TRUE(
        reasons[0].endsWith(u"not carried out: Stopped; "_s + kl::device_common::ClearNotConfirmed))
        << reasons[0].toStdString();
    EXPECT_EQ(folder.readFile(u"Data/Transactions.txt"_s).count("\r\n"), 3);

    ASSERT_TRUE(runProgram(c.keyword)) << status().toStdString();
    EXPECT_EQ(folder.readFile(u"Data/Transactions.txt"_s).count("\r\n"), 3);
    EXPECT_TRUE(status().contains(u"3 clockings left out as saved before"_s))
        << status().toStdString();
    EXPECT_EQ(sim.state()["unprocessedCount"].toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    CloudCommandLine, CloudSignalDuringAcknowledgement,
    ::testing::Values(
        // The older version-2 list and its acknowledgement, those of command 7.
        HeldAcknowledgementCase{"Command7", u"2"_s,
                                R"("timeStamps": [)"
                                R"({"TimeStampID": "T1", "CardNumber": "1", "Direction": "I",)"
                                R"( "Date": "2025-01-14", "Time": "08:00:00"},)"
                                R"( {"TimeStampID": "T2", "CardNumber": "2", "Direction": "O",)"
                                R"( "Date": "2025-01-14", "Time": "17:00:00"},)"
                                R"( {"TimeStampID": "T3", "CardNumber": "3", "Direction": "I",)"
                                R"( "Date": "2025-01-15", "Time": "08:00:00"}])",
                                u"RTVWITHCLEAR"_s, u"/APIv2/rest/Timesheets/UpdateTimeStamps"_s},
        HeldAcknowledgementCase{"Command24", u"0"_s, R"("generateTimeStamps": 3)",
                                u"RTV_CLOCKINGS_FROM_CLOUD"_s,
                                u"/APIv2/rest/Timesheets/TimeStamps"_s}),
    [](const ::testing::TestParamInfo<HeldAcknowledgementCase>& info) {
        return std::string(info.param.name);
    });

// The job upload reaches a cloud clock through the upload file's pass: a refusal of the
// service is the reason in ERROR.TXT, not a clock that gave no answer.
TEST_F(CloudCommandLine, ARefusedJobUploadSaysWhyInTheRunLog) {
    ASSERT_TRUE(startSim(R"({"faults": [{"path": "/APIv2/rest/JobCostings/UpdateJobs",)"
                         R"( "method": "POST", "status": 500}]})"));
    folder.writeFile(u"Data/JobCosting.txt"_s, "****.****,7,Paint\r\n");

    EXPECT_FALSE(runProgram(u"UPLOADJOBCOSTING"_s));

    EXPECT_TRUE(status().contains(u",FAILED!\r\n"_s)) << status().toStdString();
    const QStringList reasons = clockRunLogLines();
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0].contains(u"500"_s)) << reasons[0].toStdString();
    EXPECT_FALSE(reasons[0].contains(u"no answer"_s)) << reasons[0].toStdString();
}

// An answer of 200 that does not show the upload done fails the run with what came: an
// employee answer with an entry more than was sent, and a page in place of the job archive's
// answer. Nothing is written as done, and no job goes up after the page.
TEST_F(CloudCommandLine, AnUploadAnswerThatShowsNothingDoneFailsTheRun) {
    const QString page = u"<html><body>Proxy login</body></html>"_s;
    const struct {
        const char* keyword;
        QString path;
        QString body;
        QString reason;
    } cases[] = {
        {"UPLOAD_EMPLOYEES_TO_CLOUD", u"/APIv2/rest/Employees/Employees"_s,
         uR"([{"EmployeeID":"E1"},{"EmployeeID":"E2"}])"_s,
         u"the cloud answered 2 entries for the 1 sent"_s},
        {"UPLOADJOBCOSTING", u"/APIv2/rest/JobCostings/ArchiveActiveJobs"_s, page,
         u"Not the service's answer: status 200 OK with an HTML page, "_s},
    };
    folder.writeFile(u"Data/EmployeesToCloud.txt"_s,
                     "EmployeeId,EmployeeFirstName,EmployeeLastName,EmployeeCardNumber,"
                     "EmployeeStatus\r\n,Ann,Lee,1234,Active\r\n");
    folder.writeFile(u"Data/JobCosting.txt"_s, "****.****,7,Paint\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        const QJsonObject fault{{"path", c.path}, {"status", 200}, {"body", c.body}};
        ASSERT_TRUE(startSim(QJsonDocument(QJsonObject{{"faults", QJsonArray{fault}}}).toJson()));
        EXPECT_FALSE(runProgram(QString::fromLatin1(c.keyword)));
        EXPECT_EQ(exitCode, 6);
        EXPECT_TRUE(status().contains(u",FAILED!\r\n"_s)) << status().toStdString();
        EXPECT_FALSE(status().contains(u",Success\r\n"_s)) << status().toStdString();
        const QStringList reasons = clockRunLogLines();
        ASSERT_EQ(reasons.size(), 1) << reasons.join(u'\n').toStdString();
        EXPECT_TRUE(reasons[0].contains(c.reason)) << reasons[0].toStdString();
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(u"Data/EmployeesFromCloud.txt"_s)));
    EXPECT_TRUE(sim.requestsTo(u"POST"_s, u"/JobCostings/UpdateJobs"_s).isEmpty());
}

TEST_F(CloudCommandLine, EmployeesAndJobsGoUpToTheCloud) {
    ASSERT_TRUE(startSim("{}"));
    folder.writeFile(u"Data/EmployeesToCloud.txt"_s,
                     "EmployeeId,EmployeeFirstName,EmployeeLastName,EmployeeCardNumber,"
                     "EmployeeStatus\r\n,Ann,Lee,1234,Active\r\n");
    folder.writeFile(u"Data/JobCosting.txt"_s, "****.****,7,Paint\r\n****.****,8,Sand\r\n");

    ASSERT_TRUE(runProgram(u"UPLOAD_EMPLOYEES_TO_CLOUD"_s));
    EXPECT_TRUE(status().contains(u",Success\r\n"_s)) << status().toStdString();
    EXPECT_EQ(folder.readFile(u"Data/EmployeesFromCloud.txt"_s).count("\r\n"), 2);
    EXPECT_EQ(sim.state()["uploadedEmployees"].toArray().size(), 1);

    ASSERT_TRUE(runProgram(u"UPLOADJOBCOSTING"_s));
    const QJsonArray jobs = sim.state()["updatedJobs"].toArray();
    ASSERT_EQ(jobs.size(), 2) << status().toStdString();
    EXPECT_TRUE(jobs.contains(QJsonObject{{"Name", "Paint"}, {"Number", "7"}}));
    EXPECT_TRUE(jobs.contains(QJsonObject{{"Name", "Sand"}, {"Number", "8"}}));
}

// A command the service's mode does not take sends nothing: it says Skipped, or fails, with
// that reason, never Success with nothing done nor a status no request brought.
struct ModeCase {
    const char* keyword;
    const char* apiMode;
    int exitCode;
    const char* said;
};

class CloudModeCommand : public CloudCommandLine, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(CloudModeCommand, SaysWhyNothingWasSent) {
    const ModeCase& mode = GetParam();
    apiMode = QString::fromLatin1(mode.apiMode);
    ASSERT_TRUE(startSim(R"({"generateTimeStamps": 3})"));
    // EmployeesToCloud.txt is not there.
    runProgram(QString::fromLatin1(mode.keyword));
    EXPECT_EQ(exitCode, mode.exitCode);
    const QStringList lines = status().split(u"\r\n"_s).filter(u",0001.0002,Cloud,"_s);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(u","_s + QString::fromLatin1(mode.said)))
        << status().toStdString();
    EXPECT_FALSE(folder.readFile(u"Data/ERROR.TXT"_s).contains("Error Code400"));
    if (mode.exitCode != 0) {
        EXPECT_EQ(clockRunLogLines().size(), 1) << folder.readFile(u"Data/ERROR.TXT"_s).data();
    }
    for (const kl::test::CloudSimRequest& request : sim.requests())
        EXPECT_FALSE(request.path.contains(u"TimeStamps"_s) ||
                     request.path.contains(u"Employees"_s))
            << request.requestLine.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    ApiModes, CloudModeCommand,
    ::testing::Values(
        ModeCase{"RTVWITHCLEAR", "0", 0,
                 "Skipped: the cloud service in Desktop Mode (APIMode 0) does not take Download "
                 "Clockings"},
        ModeCase{"RTVWITHCLEAR", "1", 0,
                 "Skipped: the cloud service in Cloud Mode (APIMode 1) does not take Download "
                 "Clockings"},
        ModeCase{"RTV_CLOCKINGS_FROM_CLOUD", "1", 0,
                 "Skipped: the cloud service in Cloud Mode (APIMode 1) does not take Download "
                 "Clockings from Cloud"},
        ModeCase{"UPLOAD_EMPLOYEES_TO_CLOUD", "1", 6, "FAILED!"},
        ModeCase{"UPLOAD_EMPLOYEES_TO_CLOUD", "0", 6, "FAILED!"}));

} // namespace

// A pipe in the place of the employees' upload file is refused: the run fails with the
// reason in the run files and an exit code that is not 0, and nothing is sent.
TEST_F(CloudCommandLine, ARefusedEmployeeFileFailsTheRun) {
    ASSERT_TRUE(startSim("{}"));
    const QString path = folder.filePath(u"Data/EmployeesToCloud.txt"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    EXPECT_FALSE(runProgram(u"UPLOAD_EMPLOYEES_TO_CLOUD"_s));

    EXPECT_NE(exitCode, 0);
    EXPECT_TRUE(status().contains(u",FAILED!\r\n"_s)) << status().toStdString();
    EXPECT_FALSE(status().contains(u"Nothing to send"_s)) << status().toStdString();
    const QStringList reasons = clockRunLogLines();
    ASSERT_EQ(reasons.size(), 1) << reasons.join(u'\n').toStdString();
    EXPECT_TRUE(reasons[0].contains(path)) << reasons[0].toStdString();
    EXPECT_TRUE(sim.requests().isEmpty());
}
