/*
 * Writes the text files the clocks and payroll read from tables already filled with cloud data,
 * and parses a reply listing models. Each writer builds RecordLine pairs, turns them into Latin-1
 * bytes with latin1Lines, which notes unfit records in the audit log, and hands the bytes to
 * replaceDataFile. That function swaps the file in one step and reports failures under the
 * caller's procedure name. Employee, job and department lines start with the every-clock prefix.
 * Model lines do not.
 */
#include "cloud/cloud_data_files.h"

#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "base/log_writer.h"
#include "cloud/cloud_master_messages.h"
#include "platform/atomic_file.h"
#include "settings/data_paths.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;

// Written before the first field of employee, job and department lines, but never before model
// lines.
const QString AllClocks = u"****.****,"_s;

// Both JobCosting.txt and Department.txt come from the same job table, so they hold the same
// lines. Only the file name and the procedure named in an error report differ.
bool writeJobList(const command_run::FamilyServices& services, const QString& fileName,
                  const QString& procedure) {
    QList<RecordLine> lines;
    // The record label uses the raw job number, while the line itself uses plainField values,
    // ending CR CR LF where employee lines end CR LF.
    for (const model::JobRecord& job : services.jobAndModelLists.jobs())
        lines.append({u"of job "_s + job.JobNumber, AllClocks + plainField(job.JobNumber) + u',' +
                                                        plainField(job.Name) + u"\r\r\n"_s});
    return replaceDataFile(services, fileName, latin1Lines(services, fileName, lines), procedure);
}

bool fitsLatin1(const QString& text) {
    for (const QChar c : text) {
        // The check works per UTF-16 unit, so each half of a surrogate pair is above 0xFF and also
        // fails.
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

} // namespace

QByteArray latin1Lines(const command_run::FamilyServices& services, const QString& fileName,
                       const QList<RecordLine>& lines) {
    QByteArray bytes;
    for (const RecordLine& line : lines) {
        // A line is noted at most once, however many characters it lacks, and is still written.
        if (!fitsLatin1(line.text))
            services.log.subWriteLog(
                base::GeneralLogsFolder, base::AuditPrefix,
                u"%1: the record %2 holds characters outside Latin-1, written as "
                u"\"?\""_s.arg(fileName, line.record));
        bytes += line.text.toLatin1();
    }
    return bytes;
}

bool replaceDataFile(const command_run::FamilyServices& services, const QString& fileName,
                     const QByteArray& bytes, const QString& procedure) {
    QString failure;
    // On success the caller gets true and `failure` is ignored. On failure the old file stays in
    // place.
    if (platform::replaceFileAtomically(settings::dataFilePath(services.settings, fileName), bytes,
                                        settings::DataFileMode, failure))
        return true;
    // The error names the file and the failure text. The caller only learns false.
    services.errors.subReportError(false, u"basThisApp"_s, procedure + u"()"_s, QString(),
                                   base::ErrorNumber::PathFileAccess,
                                   u"%1 could not be written: %2"_s.arg(fileName, failure));
    return false;
}

bool blnWriteEmployeeFile(const command_run::FamilyServices& services) {
    const QString fileName = u"Employee.txt"_s;
    QList<RecordLine> lines;
    for (const model::EmployeeRecord& employee : services.employeeTables.employees())
        lines.append({u"of card "_s + employee.CardId,
                      AllClocks + plainField(employee.CardId) + u',' + plainField(employee.Name) +
                          u' ' + plainField(employee.LastName) + u"\r\n"_s});
    return replaceDataFile(services, fileName, latin1Lines(services, fileName, lines),
                           u"blnWriteEmployeeFile"_s);
}

bool blnWriteJobCostingFile(const command_run::FamilyServices& services) {
    return writeJobList(services, u"JobCosting.txt"_s, u"blnWriteJobCostingFile"_s);
}

bool blnWriteDepartmentFile(const command_run::FamilyServices& services) {
    return writeJobList(services, u"Department.txt"_s, u"blnWriteDepartmentFile"_s);
}

bool blnWriteModelsFile(const command_run::FamilyServices& services) {
    const QString fileName = u"models.txt"_s;
    QList<RecordLine> lines;
    // The model name serves as both the audit label and the first field.
    for (const model::NamePair& model : services.jobAndModelLists.models())
        lines.append({u"of model "_s + model.Name,
                      plainField(model.Name) + u',' + plainField(model.Value) + u"\r\r\n"_s});
    return replaceDataFile(services, fileName, latin1Lines(services, fileName, lines),
                           u"blnWriteModelsFile"_s);
}

std::vector<model::NamePair> subDeconstructModels(const QString& reply) {
    std::vector<model::NamePair> models;
    // A reply that does not parse gives an empty list, the same as a reply with no models. An
    // object lacking a member gets whatever value() returns for it.
    for (const FlatObject& object :
         replyObjects(reply.toUtf8()).value_or(std::vector<FlatObject>()))
        models.push_back({object.value(u"name"_s), object.value(u"description"_s)});
    return models;
}

} // namespace kl::cloud
