/*
 * Tests the upload-file command handlers through a fixture built on kl::test::HandlerTest.
 * writeData puts records into the fake data service's uploadFiles map under a data-folder path, so
 * a handler that loads that file finds them. The base's payload() then runs the handler, which is
 * expected to return an empty payload and store what it read. keptLines() reads that back from
 * uploadLines and jobs() reads it from jobList. Later tests set requestCode and pass an answer to
 * reply() or rawReply(). They check the "Clock # 1.1 - " progress line, whether outcome.endsRun is
 * set, and which dialog title, if any, was raised.
 */
#include "handler_test_support.h"

namespace {

using kl::model::CommandCode;
using kl::model::FileDetailsRecord;

// These numbers match rows of the command catalogue: 4 sends SRE with follow-on ARE, 10 UED/AED,
// 11 UFK, 12 ULM, 15 UDC/ADC and 16 UJC/AJC.
constexpr CommandCode Relay = 4;
constexpr CommandCode Employees = 10;
constexpr CommandCode FunctionKeys = 11;
constexpr CommandCode LevelMessages = 12;
constexpr CommandCode Departments = 15;
constexpr CommandCode Jobs = 16;

class UploadFileHandlers : public kl::test::HandlerTest {
protected:
    // The lines a load of the data file `name` finds, each as "<key>,<payload>".
    void writeData(const QString& name, const QStringList& lines) {
        // Records are filed under the full path below data/, so only a load of exactly that path
        // sees them. A second call for the same name appends to the same list instead of replacing
        // it.
        std::vector<FileDetailsRecord>& records =
            services.data.uploadFiles[folder.filePath("data/" + name)];
        for (const QString& line : lines) {
            FileDetailsRecord record;
            // The key is the text before the first comma and the payload is all that follows,
            // commas included. For example, "0001.0002,J7,Painting,x" gives key "0001.0002" and
            // payload "J7,Painting,x".
            record.Key = line.section(',', 0, 0);
            record.Payload = line.section(',', 1);
            records.push_back(record);
        }
    }
    // An empty record reads back as a lone "|", which is how the leading blank entry in the
    // expectations shows up.
    QStringList keptLines() const {
        QStringList lines;
        for (const auto& record : services.data.uploadLines)
            lines << record.Key + "|" + record.Payload;
        return lines;
    }
    QStringList jobs() const {
        QStringList jobs;
        for (const auto& job : services.data.jobList)
            jobs << job.JobNumber + "|" + job.Name;
        return jobs;
    }
};

// Records are ordered by key, and "****.****" sorts before "0001.0002" because '*' comes before
// '0'. Each kept key gets a running count per clock: the two "0001.0002" lines become "-1" and
// "-2". The first kept entry is an empty record. endsRun starts true, so the expectation proves
// that the handler cleared it.
TEST_F(UploadFileHandlers, FileIsSortedNumberedAndSentClockByClock) {
    writeData("LevelMessages.txt", {"0001.0002,Hello", "****.****,Welcome", "0001.0002,Bye"});
    bool endsRun = true;
    EXPECT_TRUE(payload(LevelMessages, &endsRun).isEmpty());
    EXPECT_EQ(learned.recordsFileMode, true);
    EXPECT_FALSE(endsRun);
    EXPECT_EQ(keptLines(),
              (QStringList{"|", "****.****-1|Welcome", "0001.0002-1|Hello", "0001.0002-2|Bye"}));
}

// A line holding a control character could make a frame of its own: it is refused and
// logged, and the other lines go.
TEST_F(UploadFileHandlers, LinesWithControlCharactersAreRefusedAndLogged) {
    // The middle entry is one line made of adjacent literals, and it holds several control
    // characters. The tab line is refused too, which gives the two log entries counted below.
    writeData("LevelMessages.txt", {"0001.0002,Hello",
                                    "0001.0002,Bad\x01"
                                    "00010002000199991\x30RSC\x02\x03"
                                    "ABCD\x04",
                                    "****.****,Tab\there"});
    payload(LevelMessages);
    EXPECT_EQ(keptLines(), (QStringList{"|", "0001.0002-1|Hello"}));
    EXPECT_EQ(auditLog().count("LevelMessages.txt line refused, it holds a control character"), 2);
}

// The payload's first field becomes JobNumber and the second becomes Name; a third field such as
// "x" is dropped. A leading blank in " Welding" is kept as it is. Rows follow key order, so the
// "****.****" job comes first although it was written second.
TEST_F(UploadFileHandlers, JobsOfEveryClockBecomeTheJobTable) {
    writeData("JobCosting.txt",
              {"0001.0002,J7,Painting,x", "****.****,J1, Welding", "0009.0009,J2,Sanding"});
    EXPECT_TRUE(payload(Jobs).isEmpty());
    EXPECT_EQ(jobs(), (QStringList{"J1| Welding", "J7|Painting", "J2|Sanding"}));
}

// The line "J7" has no name field, so copying stops there. The earlier J1 row stays in the table
// and the audit log names blnDetailsUploadJobCosting().
TEST_F(UploadFileHandlers, JobLineWithoutANameStopsTheCopyWithAReport) {
    writeData("JobCosting.txt", {"****.****,J1,Welding", "0001.0002,J7"});
    EXPECT_TRUE(payload(Jobs).isEmpty());
    EXPECT_EQ(learned.recordsFileMode, true);
    EXPECT_EQ(jobs(), QStringList{"J1|Welding"});
    EXPECT_TRUE(auditLog().contains("blnDetailsUploadJobCosting()"));
}

// A file that another program is writing is never sent, whatever the command: the run ends
// with the file named, and the payload stays empty. (Which file is held is the program's
// loader's to tell.)
TEST_F(UploadFileHandlers, HeldFileEndsTheRunWithoutAPayload) {
    // named is false only for the function-keys file, whose lock is not reported on a progress
    // line.
    const struct {
        CommandCode command;
        const char* file;
        bool named;
    } cases[] = {{Relay, "Relay.txt", true},
                 {Employees, "Employee.txt", true},
                 {FunctionKeys, "Functionkeys.txt", false},
                 {LevelMessages, "LevelMessages.txt", true},
                 {Departments, "Department.txt", true},
                 {Jobs, "JobCosting.txt", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = folder.filePath(QStringLiteral("data/") + c.file);
        writeData(c.file, {"****.****,line one"});
        // employeeUploadFile is pointed at the same path so the Employees case reads the held file
        // as well. progress.lines is cleared so each case sees only its own lines.
        services.data.heldFiles = QStringList{path};
        services.data.employeeUploadFile = path;
        progress.lines.clear();
        bool endsRun = false;
        EXPECT_TRUE(payload(c.command, &endsRun).isEmpty());
        EXPECT_TRUE(endsRun);
        // value_or(false) lets this pass both when records-file mode was never learned and when it
        // was learned as false.
        EXPECT_FALSE(learned.recordsFileMode.value_or(false));
        EXPECT_EQ(
            progress.lines.contains(QString(c.file) + " file has been locked by other application"),
            c.named);
    }
}

// No file is written for the function keys. The run ends with no progress line, and only the audit
// log records the problem.
TEST_F(UploadFileHandlers, MissingFunctionKeysFileEndsTheRunSilently) {
    services.settings.RepeatEnabled = true;
    bool endsRun = false;
    EXPECT_TRUE(payload(FunctionKeys, &endsRun).isEmpty());
    EXPECT_TRUE(endsRun);
    EXPECT_TRUE(progress.lines.isEmpty());
    EXPECT_TRUE(auditLog().contains("Formating problem in setting extra command details"));
}

// The employees go from the file the program names for the upload (a converted one for some
// payroll formats), not from the data folder's.
TEST_F(UploadFileHandlers, EmployeesComeFromTheProgramsUploadFile) {
    // The data folder's Employee.txt holds a "99,Data folder" line that must not appear. The file
    // named by employeeUploadFile, at the folder root, is the one that is read.
    writeData("Employee.txt", {"0009.0009,99,Data folder"});
    services.data.employeeUploadFile = folder.filePath("Employee.txt");
    // The record is set directly rather than through writeData, so its payload keeps the comma in
    // "30,Ann Lee".
    services.data.uploadFiles[services.data.employeeUploadFile] = {{"****.****", "30,Ann Lee"}};
    EXPECT_TRUE(payload(Employees).isEmpty());
    EXPECT_EQ(keptLines(), (QStringList{"|", "****.****-1|30,Ann Lee"}));
}

// For each answer the table lists the request code it replies to, the progress text after "Clock #
// 1.1 - ", whether the run goes on, and the title of the dialog raised. An empty title means no
// dialog. A ULM NACK still counts as uploaded and the run goes on. A relay BUSY is a failure that
// goes on with no dialog.
TEST_F(UploadFileHandlers, AnswersToAPacket) {
    const struct {
        CommandCode command;
        const char* code;
        QByteArray payload;
        QString line;
        bool runGoesOn;
        const char* box;
    } cases[] = {
        {Relay, "SRE", "ACK", "Relay Upload OK", true, ""},
        {Relay, "ARE", "BUSY", "Relay Upload Fail", true, ""},
        {FunctionKeys, "UFK", "ACK", "Function Keys Upload OK", true, ""},
        {FunctionKeys, "UFK", "NACK", "Function Keys Fail", true, ""},
        {LevelMessages, "ULM", "ACK", "Level Messages Uploaded OK - ULM", true, ""},
        {LevelMessages, "ULM", "NACK", "Level Messages Uploaded OK but not 100% supported - ULM",
         true, ""},
        {LevelMessages, "ULM", "BUSY", "Level Messages Upload Fail - ULM", false,
         "blnDetailsUploadLevels"},
        {Employees, "AED", "ACK", "Employee Upload OK - AED", true, ""},
        {Employees, "UED", "NACK", "Employee Upload Fail - UED", false, "DetailsUploadEmp"},
        {Departments, "ADC", "ACK", "Department Code(s) Uploaded OK - ADC", true, ""},
        {Departments, "UDC", "NACK", "Department Code(s) Upload Fail - UDC", false,
         "blnDetailsUploadDepartmentCodes"},
        {Jobs, "AJC", "ACK", "Job costing Upload OK - AJC", true, ""},
        {Jobs, "UJC", "NACK", "Job costing Upload Fail - UJC", false, "strDetailsUploadJobCosting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // outcome is reset so an endsRun left by an earlier case cannot leak in. The dialog count
        // is taken first so only this case's dialog is counted.
        outcome = {};
        const size_t boxes = dialogs.asked().size();
        requestCode = c.code;
        EXPECT_EQ(reply(c.command, c.payload), "Clock # 1.1 - " + c.line);
        // The handler asks for the run's end in the outcome; ending it is the run's own step.
        EXPECT_EQ(!outcome.endsRun, c.runGoesOn);
        EXPECT_TRUE(services.flags.CommsBusy);
        // A non-empty title means exactly one new dialog is expected, raised last.
        if (*c.box) {
            ASSERT_EQ(dialogs.asked().size(), boxes + 1);
            EXPECT_EQ(dialogs.asked().back().title, c.box);
        } else {
            EXPECT_EQ(dialogs.asked().size(), boxes);
        }
    }
}

// An empty answer ends the run for AED. For ULM it only gives the failure line, with no dialog and
// the run going on.
TEST_F(UploadFileHandlers, EmptyAnswerEndsOnlyTheEmployeeUpload) {
    requestCode = "AED";
    EXPECT_EQ(rawReply(Employees, {}), "Clock # 1.1 -   Transmission Fail: Terminated Download");
    EXPECT_TRUE(outcome.endsRun);

    outcome = {};
    requestCode = "ULM";
    EXPECT_EQ(rawReply(LevelMessages, {}), "Clock # 1.1 - Level Messages Upload Fail - ULM");
    EXPECT_FALSE(outcome.endsRun);
    EXPECT_TRUE(dialogs.asked().empty());
}

// The same UED NACK that raises DetailsUploadEmp in AnswersToAPacket still ends the run here. With
// RepeatEnabled set, though, no dialog is raised.
TEST_F(UploadFileHandlers, RefusalBoxesWaitForNobodyOnTheRepeatSchedule) {
    services.settings.RepeatEnabled = true;
    requestCode = "UED";
    reply(Employees, "NACK");
    EXPECT_TRUE(outcome.endsRun);
    EXPECT_TRUE(dialogs.asked().empty());
}

} // namespace
