#include "cloud/cloud_master_messages.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>

#include <QRegularExpression>
#include <QStringList>

#include "base/error_reporter.h"
#include "base/value_helpers.h"
#include "cloud/cloud_data_files.h"
#include "platform/json/json_document.h"
#include "settings/data_paths.h"
#include "settings/upload_file.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;
using platform::json::JsonWriter;

constexpr qsizetype ExchangeColumns = 5;

const QStringList EmployeeKeys{u"EmployeeID"_s, u"EmployeeFirstName"_s, u"EmployeeLastName"_s,
                               u"EmployeeCardNumber"_s, u"EmployeeStatus"_s};
const QStringList JobKeys{u"JobID"_s, u"JobName"_s, u"JobNumber"_s, u"JobActivityLevel"_s,
                          u"JobStatus"_s};

// The exchange files spell the identifier column "EmployeeId" and "JobId".
const QStringList EmployeeColumns{u"EmployeeId"_s, u"EmployeeFirstName"_s, u"EmployeeLastName"_s,
                                  u"EmployeeCardNumber"_s, u"EmployeeStatus"_s};
const QStringList JobColumns{u"JobId"_s, u"JobName"_s, u"JobNumber"_s, u"JobActivityLevel"_s,
                             u"JobStatus"_s};

QStringList employeeValues(const model::EmployeeRecord& e) {
    return {e.EmployeeGUID, e.Name, e.LastName, e.CardId, e.Status};
}

QStringList jobValues(const model::JobRecord& j) {
    return {j.JobId, j.Name, j.JobNumber, QString::number(j.ActivityLevel), j.Status};
}

// Sets the employee field of member `index` (in the order of EmployeeKeys).
void setEmployeeField(model::EmployeeRecord& e, qsizetype index, const QString& value) {
    QString* fields[] = {&e.EmployeeGUID, &e.Name, &e.LastName, &e.CardId, &e.Status};
    *fields[index] = value;
}

// Sets the job field of member `index` (in the order of JobKeys); false when a level is no
// whole 16-bit number.
bool setJobField(model::JobRecord& j, qsizetype index, const QString& value) {
    if (index == 3) {
        const std::optional<qint16> level = base::wholeNumber16(value);
        if (!level)
            return false;
        j.ActivityLevel = *level;
        return true;
    }
    QString* fields[] = {&j.JobId, &j.Name, &j.JobNumber, nullptr, &j.Status};
    *fields[index] = value;
    return true;
}

QByteArray batchBody(qsizetype total, qsizetype first, qint32& entries, const QStringList& keys,
                     const std::function<QStringList(qsizetype)>& valuesAt) {
    QList<QByteArray> written;
    for (qsizetype k = first; k < total && written.size() < MasterBatchSize; ++k) {
        const QStringList values = valuesAt(k);
        platform::json::JsonWriter entry;
        for (qsizetype m = 0; m < keys.size(); ++m)
            entry.setText(keys[m], values[m]);
        written << entry.compactText();
    }
    entries = qint32(written.size());
    return '[' + written.join(',') + ']';
}

// Applies the members of `object` that name one of `keys` through `set`; false when `set`
// refused a value.
bool applyMembers(const FlatObject& object, const QStringList& keys,
                  const std::function<bool(qsizetype, const QString&)>& set) {
    for (qsizetype m = 0; m < keys.size(); ++m) {
        const auto member = object.find(keys[m].toLower());
        if (member != object.end() && !set(m, member.value()))
            return false;
    }
    return true;
}

// Writes the objects of an upload reply into `table` from `first` on, each member named by
// `keys` through `set`; `count` gets the number of objects taken. The reading ends at the end
// of the table or where `set` refuses a value.
template <typename Record>
void updateFromReply(const QString& reply, std::vector<Record>& table, qsizetype first,
                     qint32& count, const QStringList& keys,
                     std::type_identity_t<bool (*)(Record&, qsizetype, const QString&)> set) {
    count = 0;
    for (const FlatObject& object : flatReplyObjects(reply)) {
        const qsizetype index = first + count;
        if (index >= qsizetype(table.size()))
            return;
        Record& entry = table[std::size_t(index)];
        if (!applyMembers(object, keys,
                          [&](qsizetype m, const QString& value) { return set(entry, m, value); }))
            return;
        ++count;
    }
}

// The leading number of a file field rounded half to even; 0 when the field starts with none,
// nothing when the number does not fit 16 bits.
std::optional<qint16> leadingLevel(const QString& field) {
    static const QRegularExpression number(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"_s);
    const QRegularExpressionMatch match = number.match(field);
    if (!match.hasMatch())
        return qint16(0);
    const double rounded = std::nearbyint(match.captured(0).toDouble());
    if (rounded < std::numeric_limits<qint16>::min() ||
        rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(rounded);
}

// Reads the exchange file `fileName` of the data folder: the header line sets the column
// positions, each later line of all five columns goes to `store`, which may end the reading by
// returning false.
// Empty when the file was read or is missing; else why it was not read.
QString readExchangeFile(const command_run::FamilyServices& services, const QString& fileName,
                         const QStringList& columns,
                         const std::function<bool(const QStringList&)>& store) {
    QStringList lines;
    QString failure;
    // Payroll programs leave these files, perhaps as another user: that user is named; a link
    // or a pipe in a file's place is refused with its name.
    const QString path = settings::dataFilePath(services.settings, fileName);
    const platform::TextReadStatus status =
        settings::readUploadFileLines(services.errors, path, lines, failure);
    if (status == platform::TextReadStatus::Unreadable)
        services.errors.subLogNotice(failure);
    if (status == platform::TextReadStatus::InUse)
        failure = path + u" is in use by another program"_s;
    if (status != platform::TextReadStatus::Read)
        return status == platform::TextReadStatus::Missing ? QString() : failure;
    QList<qsizetype> positions(columns.size(), -1);
    for (const QString& line : std::as_const(lines)) {
        const QStringList fields = line.split(u',');
        if (fields.size() < ExchangeColumns)
            continue;
        if (positions[0] < 0) {
            for (qsizetype f = 0; f < fields.size(); ++f) {
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    if (fields[f].compare(columns[c], Qt::CaseInsensitive) == 0)
                        positions[c] = f;
                }
            }
            continue;
        }
        if (positions.contains(-1))
            continue;
        QStringList values;
        for (const qsizetype position : positions)
            values << fields[position];
        if (!store(values))
            break;
    }
    return {};
}

// The exchange file's text in Latin-1, as payroll programs read it; each record is named in
// the log by its first value, the cloud's identifier.
QByteArray exchangeText(const command_run::FamilyServices& services, const QString& fileName,
                        const QStringList& header, qsizetype count,
                        const std::function<QStringList(qsizetype)>& valuesAt) {
    QList<RecordLine> lines = {{u"header"_s, header.join(u',') + u"\r\n"_s}};
    for (qsizetype k = 0; k < count; ++k) {
        QStringList values = valuesAt(k);
        for (QString& value : values)
            value = plainField(value);
        lines.append({values.value(0), values.join(u',') + u"\r\n"_s});
    }
    return latin1Lines(services, fileName, lines);
}

} // namespace

std::vector<FlatObject> flatReplyObjects(const QString& reply) {
    std::vector<FlatObject> objects;
    if (reply.isEmpty())
        return objects;
    QString flat = reply;
    flat.remove(u'[').remove(u']');
    QStringList pieces = flat.split(u'}');
    pieces.removeLast();
    for (QString piece : pieces) {
        piece.remove(u'{').remove(u'"');
        FlatObject object;
        for (const QString& part : piece.split(u',')) {
            const qsizetype colon = part.indexOf(u':');
            if (colon >= 0)
                object.insert(part.left(colon).toLower(), part.mid(colon + 1));
        }
        objects.push_back(object);
    }
    return objects;
}

QString plainField(const QString& value) {
    QString plain;
    plain.reserve(value.size());
    for (const QChar c : value) {
        if (c != u',' && c.category() != QChar::Other_Control)
            plain += c;
    }
    return plain;
}

QByteArray subConstructCloudEmployeeBody(const std::vector<model::EmployeeRecord>& table,
                                         qsizetype first, qint32& entries) {
    return batchBody(qsizetype(table.size()), first, entries, EmployeeKeys,
                     [&](qsizetype k) { return employeeValues(table[std::size_t(k)]); });
}

QByteArray subConstructCloudJobCostingBody(const std::vector<model::JobRecord>& table,
                                           qsizetype first, qint32& entries) {
    return batchBody(qsizetype(table.size()), first, entries, JobKeys,
                     [&](qsizetype k) { return jobValues(table[std::size_t(k)]); });
}

void subDeconstructAndUpdateCloudEmployees(const QString& reply,
                                           std::vector<model::EmployeeRecord>& table,
                                           qsizetype first, qint32& count) {
    updateFromReply(reply, table, first, count, EmployeeKeys,
                    [](model::EmployeeRecord& entry, qsizetype m, const QString& value) {
                        setEmployeeField(entry, m, value);
                        return true;
                    });
}

void subDeconstructAndUpdateCloudJobCosting(const QString& reply,
                                            std::vector<model::JobRecord>& table, qsizetype first,
                                            qint32& count) {
    updateFromReply(reply, table, first, count, JobKeys, setJobField);
}

void subDeconstructCloudJobs(const QString& reply, std::vector<model::JobRecord>& jobs,
                             qint32& count) {
    count = 0;
    for (const FlatObject& object : flatReplyObjects(reply)) {
        model::JobRecord job;
        const std::optional<qint16> level =
            base::wholeNumber16(object.value(u"jobactivitylevel"_s));
        if (!level)
            return;
        job.JobId = object.value(u"jobid"_s);
        job.Name = object.value(u"jobname"_s);
        job.JobNumber = object.value(u"jobnumber"_s);
        job.ActivityLevel = *level;
        jobs.push_back(job);
        ++count;
    }
}

QString blnGetEmployeesToCloudDetails(const command_run::FamilyServices& services,
                                      std::vector<model::EmployeeRecord>& table) {
    table.clear();
    return readExchangeFile(services, u"EmployeesToCloud.txt"_s, EmployeeColumns,
                            [&](const QStringList& values) {
                                model::EmployeeRecord entry;
                                for (qsizetype m = 0; m < values.size(); ++m)
                                    setEmployeeField(entry, m, values[m]);
                                table.push_back(entry);
                                return true;
                            });
}

void blnGetJobCostingsToCloudDetails(const command_run::FamilyServices& services,
                                     std::vector<model::JobRecord>& table) {
    table.clear();
    readExchangeFile(services, u"JOBCostingToCloud.txt"_s, JobColumns,
                     [&](const QStringList& values) {
                         model::JobRecord entry;
                         const std::optional<qint16> level = leadingLevel(values[3]);
                         if (!level)
                             return false;
                         entry.JobId = values[0];
                         entry.Name = values[1];
                         entry.JobNumber = values[2];
                         entry.ActivityLevel = *level;
                         entry.Status = values[4];
                         table.push_back(entry);
                         return true;
                     });
}

bool blnWritePacketToEmployeeFromCloudFile(const command_run::FamilyServices& services,
                                           const std::vector<model::EmployeeRecord>& table) {
    return replaceDataFile(
        services, u"EmployeesFromCloud.txt"_s,
        exchangeText(services, u"EmployeesFromCloud.txt"_s, EmployeeColumns,
                     qsizetype(table.size()),
                     [&](qsizetype k) { return employeeValues(table[std::size_t(k)]); }),
        u"blnWritePacketToEmployeeFromCloudFile"_s);
}

bool blnWritePacketToJobCostingFromCloudFile(const command_run::FamilyServices& services,
                                             const std::vector<model::JobRecord>& table) {
    return replaceDataFile(
        services, u"JobCostingFromCloud.txt"_s,
        exchangeText(services, u"JobCostingFromCloud.txt"_s, JobColumns, qsizetype(table.size()),
                     [&](qsizetype k) { return jobValues(table[std::size_t(k)]); }),
        u"blnWritePacketToJobCostingFromCloudFile"_s);
}

} // namespace kl::cloud
