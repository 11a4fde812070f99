#include "legacy/commands/upload_file_handlers.h"

#include <algorithm>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/dashboard_message_box.h"
#include "base/log_writer.h"
#include "legacy/commands/handler_support.h"
#include "legacy/commands/record_matching.h"
#include "platform/file_name_case.h"
#include "platform/own_file.h"
#include "settings/data_paths.h"
#include "settings/employee_converters.h"
#include "settings/employee_file.h"
#include "settings/upload_file.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;

// When a box of the handler is asked for.
enum class Boxes {
    // Of the dashboard's message routine, which shows nothing only in unattended mode.
    InEveryMode,
    // Only with someone at the dashboard: neither unattended nor on the repeat schedule.
    Attended,
};

// How one upload command loads its file.
struct UploadFile {
    QString handler;
    QString fileName;
    QString sortFailure;
    QString resequenceFailure;
    QString boxTitle;
    Boxes boxes;
    // A held file is named in a progress line (all but the function keys).
    bool namesHeldFile;
    // The handler's result when the file is missing: the run ends either way.
    bool resultWhenMissing;
};

// What an empty reply to a packet means.
enum class EmptyReply {
    // Nothing of its own: it is no "ACK", so the packet failed.
    NotAccepted,
    // The failure text, without a box, and the run goes on.
    Failed,
    // The transfer broke off: the run ends.
    EndsRun,
};

// How one upload command reads the clock's answer to a packet.
struct UploadAnswers {
    QString accepted;
    QString failed;
    // The answer "NAC": counted as uploaded with this text (level messages only).
    QString partlyAccepted;
    // The code of the request answered follows the texts.
    bool withMnemonic;
    EmptyReply emptyReply;
    // A refusal ends the run and, with someone at the dashboard, asks for this box; without
    // a title it does neither.
    QString refusalBox;
    QString refusalBoxTitle;
};

const QString ClockRecsSort = u"Clock recs sort was not successful.  Please check file."_s;
const QString ClockRecsResequence =
    u"Clock recs resequencing was not successful.  Please check file."_s;

bool attended(const HandlerContext& context) {
    return !context.services.flags.UnattendedMode && !context.services.settings.RepeatEnabled;
}

void askBox(const HandlerContext& context, Boxes boxes, const QString& prompt,
            const QString& title) {
    if (boxes == Boxes::Attended && !attended(context))
        return;
    base::MsgBox(context.services.flags, prompt, platform::MsgBoxStyle::Information, title);
}

// Every line of the sorted table after the spare record, all clocks' lines alike: job number
// and name are the first two comma-separated fields of the line's payload. A line without a
// name leaves the jobs before it in the table.
bool copyJobs(const HandlerContext& context, const QString& handler) {
    const FileDetailsTable& table = context.services.uploadFiles.lines();
    std::vector<model::JobRecord> jobs;
    for (size_t entry = 1; entry < table.size(); ++entry) {
        const QStringList fields = table[entry].Payload.split(u',');
        if (fields.size() < 2) {
            context.services.jobAndModelLists.keepJobs(std::move(jobs));
            return handlerFailure(
                context.services.errors, handler, base::ErrorNumber::SubscriptOutOfRange,
                u"Subscript out of range: job line %1 has no job name"_s.arg(entry));
        }
        model::JobRecord job;
        job.JobNumber = fields[0];
        job.Name = fields[1];
        jobs.push_back(job);
    }
    context.services.jobAndModelLists.keepJobs(std::move(jobs));
    return true;
}

bool holdsControlCharacter(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// A control character in a line could end the request frame it travels in and start another
// (a line of the file once made a whole reset request): such a line is refused and logged,
// and the others go.
void refuseLinesWithControlCharacters(const HandlerContext& context, const UploadFile& file,
                                      FileDetailsTable& table) {
    const auto refused = std::remove_if(table.begin(), table.end(), [&](const auto& record) {
        if (!holdsControlCharacter(record.Key) && !holdsControlCharacter(record.Payload))
            return false;
        context.services.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                                         file.fileName +
                                             u" line refused, it holds a control character: "_s +
                                             clockTextForLine(record.Key + u',' + record.Payload));
        return true;
    });
    table.erase(refused, table.end());
}

// Makes the loaded lines ready for the clocks: refuses those with control characters, sorts
// them by key and resequences them. False, after asking the person, when a step failed.
bool arrangeLines(const HandlerContext& context, const UploadFile& file, FileDetailsTable& table) {
    refuseLinesWithControlCharacters(context, file, table);
    if (!blnKeySort(context.services.errors, table, 0, qint64(table.size()) - 1)) {
        askBox(context, file.boxes, file.sortFailure, file.boxTitle);
        return false;
    }
    if (!blnResequenceInputFile(context.services.errors, table)) {
        askBox(context, file.boxes, file.resequenceFailure, file.boxTitle);
        return false;
    }
    return true;
}

ReplyReading loadUploadFile(const HandlerContext& context, const UploadFile& file,
                            const QString& path) {
    ReplyReading reading;
    const command_run::UploadFileLoad load = context.services.uploadFiles.load(path);
    if (load != command_run::UploadFileLoad::Loaded) {
        const bool held = load == command_run::UploadFileLoad::HeldByAnotherProgram;
        if (held && file.namesHeldFile)
            context.progress.show(file.fileName + u" file has been locked by other application"_s);
        reading.verdict.endsRun = true;
        // A held file is a failure whatever the command: nothing of it may reach a clock.
        if (held || !file.resultWhenMissing)
            return reportedFailure(std::move(reading));
        return reading;
    }
    FileDetailsTable table = context.services.uploadFiles.lines();
    const bool arranged = arrangeLines(context, file, table);
    context.services.uploadFiles.keepArrangedLines(std::move(table));
    if (arranged)
        reading.learned.recordsFileMode = true;
    return reading;
}

ReplyReading readAnswer(const HandlerContext& context, const UploadAnswers& answers,
                        const ReplyInHand& in) {
    const QByteArray& reply = in.reply;
    const QString mnemonic = answers.withMnemonic ? in.requestCode : QString();
    ReplyReading reading;
    if (reply.isEmpty() && answers.emptyReply == EmptyReply::EndsRun) {
        reading.text = u"  Transmission Fail: Terminated Download"_s;
        reading.verdict.endsRun = true;
        markRefused(reading);
        return reading;
    }
    if (reply.isEmpty() && answers.emptyReply == EmptyReply::Failed) {
        reading.text = answers.failed + mnemonic;
        markRefused(reading);
        return reading;
    }
    if (hasResultWord(reply, "ACK"_L1)) {
        reading.text = answers.accepted + mnemonic;
        return reading;
    }
    if (!answers.partlyAccepted.isEmpty() && hasResultWord(reply, "NAC"_L1)) {
        reading.text = answers.partlyAccepted + mnemonic;
        return reading;
    }
    reading.text = answers.failed + mnemonic;
    markRefused(reading);
    if (answers.refusalBoxTitle.isEmpty())
        return reading;
    reading.verdict.endsRun = true;
    askBox(context, Boxes::Attended, answers.refusalBox, answers.refusalBoxTitle);
    return reading;
}

const UploadFile RelayFile{
    u"blnDetailsSetRelay"_s,  u"Relay.txt"_s,     ClockRecsSort, ClockRecsResequence,
    u"strDetailsUploadEmp"_s, Boxes::InEveryMode, true,          false};
const UploadAnswers RelayAnswers{
    u"Relay Upload OK"_s, u"Relay Upload Fail"_s, {}, false, EmptyReply::NotAccepted, {}, {}};

const UploadFile EmployeeFile{
    u"blnDetailsUploadEmp"_s, u"Employee.txt"_s, ClockRecsSort, ClockRecsResequence,
    u"strDetailsUploadEmp"_s, Boxes::Attended,   true,          true};
const UploadAnswers EmployeeAnswers{
    u"Employee Upload OK - "_s,
    u"Employee Upload Fail - "_s,
    {},
    true,
    EmptyReply::EndsRun,
    u"Employee.txt file is not formated correctly. Please check before uploading employee "
    u"records."_s,
    u"DetailsUploadEmp"_s};

const UploadFile FunctionKeysFile{
    u"blnDetailsSetFunctionKeys"_s, u"Functionkeys.txt"_s, ClockRecsSort, ClockRecsResequence,
    u"strDetailsUploadEmp"_s,       Boxes::Attended,       false,         false};
const UploadAnswers FunctionKeysAnswers{u"Function Keys Upload OK"_s,
                                        u"Function Keys Fail"_s,
                                        {},
                                        false,
                                        EmptyReply::NotAccepted,
                                        {},
                                        {}};

const UploadFile LevelsFile{
    u"blnDetailsUploadLevels"_s,
    u"LevelMessages.txt"_s,
    u"Clock Level Messages sort was not successful.  Please check file."_s,
    u"Clock Level Messages resequencing was not successful.  Please check file."_s,
    u"blnDetailsUploadLevels"_s,
    Boxes::InEveryMode,
    true,
    true};
const UploadAnswers LevelsAnswers{
    u"Level Messages Uploaded OK - "_s,
    u"Level Messages Upload Fail - "_s,
    u"Level Messages Uploaded OK but not 100% supported - "_s,
    true,
    EmptyReply::Failed,
    u"LevelMessages.txt file is not formated correctly. Please check before uploading level "
    u"messages records."_s,
    u"blnDetailsUploadLevels"_s};

const UploadFile DepartmentsFile{
    u"blnDetailsUploadDepartmentCodes"_s,
    u"Department.txt"_s,
    u"Clock Department Codes sort was not successful.  Please check file."_s,
    u"Clock Department Codes resequencing was not successful.  Please check file."_s,
    u"blnDetailsUploadDepartmentCodes"_s,
    Boxes::InEveryMode,
    true,
    true};
const UploadAnswers DepartmentsAnswers{
    u"Department Code(s) Uploaded OK - "_s,
    u"Department Code(s) Upload Fail - "_s,
    {},
    true,
    EmptyReply::Failed,
    u"Department.txt file is not formated correctly. Please check before uploading department "
    u"codes."_s,
    u"blnDetailsUploadDepartmentCodes"_s};

const UploadFile JobsFile{u"blnDetailsUploadJobCosting"_s,
                          u"JobCosting.txt"_s,
                          u"Clock job costing sort was not successful.  Please check file."_s,
                          u"Clock job costing resequencing was not successful.  Please check "
                          u"file."_s,
                          u"strDetailsUploadJobCosting"_s,
                          Boxes::InEveryMode,
                          true,
                          true};
const UploadAnswers JobsAnswers{
    u"Job costing Upload OK - "_s,
    u"Job costing Upload Fail - "_s,
    {},
    true,
    EmptyReply::Failed,
    u"JobCosting.txt file is not formated correctly. Please check before uploading job costing "
    u"records."_s,
    u"strDetailsUploadJobCosting"_s};

ReplyReading uploadHandler(const HandlerContext& context, const UploadFile& file,
                           const UploadAnswers& answers, const ReplyInHand& in,
                           DetailsDirection direction) {
    if (direction == DetailsDirection::Out)
        return loadUploadFile(context, file,
                              settings::dataFilePath(context.services.settings, file.fileName));
    return readAnswer(context, answers, in);
}

} // namespace

QString uploadFileLoadFailure(const model::SettingsRecord& settings, bool fileHeld,
                              model::CommandCode command) {
    const QString name = uploadFileName(command);
    if (name.isEmpty())
        return {};
    const QString path = command == model::Command::UploadEmployees
                             ? settings::employeeUploadFilePath(settings)
                             : settings::dataFilePath(settings, name);
    const QFileInfo file(platform::findFileIgnoringCase(path));
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    if (fileHeld)
        return u"%1 in %2 is held by another program"_s.arg(name, folder);
    struct stat state {};
    if (::lstat(QFile::encodeName(file.filePath()).constData(), &state) == 0) {
        if (QString refused = platform::notPlainFileReason(file.filePath(), state);
            !refused.isEmpty())
            return refused;
    }
    if (!file.exists())
        return u"%1 was not found in %2"_s.arg(name, folder);
    if (!file.isReadable())
        return u"%1 in %2 cannot be read"_s.arg(name, folder);
    return {};
}

QString uploadFileName(model::CommandCode command) {
    switch (command) {
    case model::Command::SetRelayEvents:
        return RelayFile.fileName;
    case model::Command::UploadEmployees:
        return EmployeeFile.fileName;
    case model::Command::UploadFunctionKeys:
        return FunctionKeysFile.fileName;
    case model::Command::UploadLevelMessages:
        return LevelsFile.fileName;
    case model::Command::UploadDepartments:
        return DepartmentsFile.fileName;
    case model::Command::UploadJobs:
        return JobsFile.fileName;
    default:
        return {};
    }
}

ReplyReading blnDetailsSetRelay(const HandlerContext& context, const ReplyInHand& in,
                                DetailsDirection direction) {
    return uploadHandler(context, RelayFile, RelayAnswers, in, direction);
}

ReplyReading blnDetailsUploadEmp(const HandlerContext& context, const ReplyInHand& in,
                                 DetailsDirection direction) {
    if (direction == DetailsDirection::Out)
        return loadUploadFile(context, EmployeeFile,
                              context.services.uploadFiles.employeeUploadPath());
    return readAnswer(context, EmployeeAnswers, in);
}

ReplyReading blnDetailsSetFunctionKeys(const HandlerContext& context, const ReplyInHand& in,
                                       DetailsDirection direction) {
    return uploadHandler(context, FunctionKeysFile, FunctionKeysAnswers, in, direction);
}

ReplyReading blnDetailsUploadLevels(const HandlerContext& context, const ReplyInHand& in,
                                    DetailsDirection direction) {
    return uploadHandler(context, LevelsFile, LevelsAnswers, in, direction);
}

ReplyReading blnDetailsUploadDepartmentCodes(const HandlerContext& context, const ReplyInHand& in,
                                             DetailsDirection direction) {
    return uploadHandler(context, DepartmentsFile, DepartmentsAnswers, in, direction);
}

ReplyReading blnDetailsUploadJobCosting(const HandlerContext& context, const ReplyInHand& in,
                                        DetailsDirection direction) {
    if (direction == DetailsDirection::In)
        return readAnswer(context, JobsAnswers, in);
    const QString path = settings::dataFilePath(context.services.settings, JobsFile.fileName);
    ReplyReading reading = loadUploadFile(context, JobsFile, path);
    if (reading.meaning == ReplyMeaning::Failed)
        return reading;
    // The records file's lines, when this load arranged them, else as the program set.
    if (reading.learned.recordsFileMode.value_or(in.command.inputs.recordsFileMode) &&
        !copyJobs(context, JobsFile.handler))
        return reportedFailure(std::move(reading));
    return reading;
}

} // namespace kl::legacy::commands
