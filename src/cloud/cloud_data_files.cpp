#include "cloud/cloud_data_files.h"

#include "base/error_numbers.h"
#include "cloud/cloud_master_messages.h"
#include "platform/atomic_file.h"
#include "settings/data_paths.h"
#include "state/app_context.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;

const QString AllClocks = u"****.****,"_s;

bool writeJobList(state::AppContext& app, const QString& fileName, const QString& procedure) {
    QList<RecordLine> lines;
    for (const model::JobRecord& job : app.JobTable)
        lines.append({u"of job "_s + job.JobNumber, AllClocks + plainField(job.JobNumber) + u',' +
                                                        plainField(job.Name) + u"\r\r\n"_s});
    return replaceDataFile(app, fileName, latin1Lines(app, fileName, lines), procedure);
}

bool fitsLatin1(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

} // namespace

QByteArray latin1Lines(state::AppContext& app, const QString& fileName,
                       const QList<RecordLine>& lines) {
    QByteArray bytes;
    for (const RecordLine& line : lines) {
        if (!fitsLatin1(line.text))
            app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                                u"%1: the record %2 holds characters outside Latin-1, written as "
                                u"\"?\""_s.arg(fileName, line.record));
        bytes += line.text.toLatin1();
    }
    return bytes;
}

bool replaceDataFile(state::AppContext& app, const QString& fileName, const QByteArray& bytes,
                     const QString& procedure) {
    QString failure;
    if (platform::replaceFileAtomically(settings::dataFilePath(app.settings, fileName), bytes,
                                        settings::DataFileMode, failure))
        return true;
    app.reporter.subReportError(false, u"basThisApp"_s, procedure + u"()"_s, QString(),
                                base::ErrorNumber::PathFileAccess,
                                u"%1 could not be written: %2"_s.arg(fileName, failure));
    return false;
}

bool blnWriteEmployeeFile(state::AppContext& app) {
    const QString fileName = u"Employee.txt"_s;
    QList<RecordLine> lines;
    for (const model::EmployeeRecord& employee : app.EmployeeTable)
        lines.append({u"of card "_s + employee.CardId,
                      AllClocks + plainField(employee.CardId) + u',' + plainField(employee.Name) +
                          u' ' + plainField(employee.LastName) + u"\r\n"_s});
    return replaceDataFile(app, fileName, latin1Lines(app, fileName, lines),
                           u"blnWriteEmployeeFile"_s);
}

bool blnWriteJobCostingFile(state::AppContext& app) {
    return writeJobList(app, u"JobCosting.txt"_s, u"blnWriteJobCostingFile"_s);
}

bool blnWriteDepartmentFile(state::AppContext& app) {
    return writeJobList(app, u"Department.txt"_s, u"blnWriteDepartmentFile"_s);
}

bool blnWriteModelsFile(state::AppContext& app) {
    const QString fileName = u"models.txt"_s;
    QList<RecordLine> lines;
    for (const model::NamePair& model : app.ModelTable)
        lines.append({u"of model "_s + model.Name,
                      plainField(model.Name) + u',' + plainField(model.Value) + u"\r\r\n"_s});
    return replaceDataFile(app, fileName, latin1Lines(app, fileName, lines),
                           u"blnWriteModelsFile"_s);
}

std::vector<model::NamePair> subDeconstructModels(const QString& reply) {
    std::vector<model::NamePair> models;
    for (const FlatObject& object : flatReplyObjects(reply))
        models.push_back({object.value(u"name"_s), object.value(u"description"_s)});
    return models;
}

} // namespace kl::cloud
