#include "cloud/cloud_master_messages.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include <QRegularExpression>
#include <QStringList>

#include "base/error_reporter.h"
#include "base/log_writer.h"
#include "base/value_helpers.h"
#include "cloud/cloud_data_files.h"
#include "platform/json/json_document.h"
#include "settings/data_paths.h"
#include "settings/upload_file.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;
using platform::json::JsonReader;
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

// The employee of the batch sent from `first` on (`answered` marks those answered already, one
// for each entry of the answer) that answer entry `at` answers: the first not yet answered with
// the card number the entry carries, else the one at its place when the entry carries none.
// Nothing when there is none.
std::optional<qsizetype> answeredEmployee(const FlatObject& entry, qsizetype at,
                                          const std::vector<model::EmployeeRecord>& table,
                                          qsizetype first, const std::vector<bool>& answered) {
    const QString card = entry.value(u"employeecardnumber"_s).trimmed();
    const auto sent = [&](qsizetype k) {
        return !answered[std::size_t(k)] && table[std::size_t(first + k)].CardId.trimmed() == card;
    };
    if (card.isEmpty() || sent(at))
        return answered[std::size_t(at)] ? std::nullopt : std::optional<qsizetype>(at);
    for (qsizetype k = 0; k < qsizetype(answered.size()); ++k) {
        if (sent(k))
            return k;
    }
    return std::nullopt;
}

// Why the employees the answer's entries answer (`answers`, by batch index) are not one each
// with an EmployeeID of their own; empty when they are. Two employees may share an ID only
// where both were sent with it.
QString sharedIdentifier(const std::vector<FlatObject>& answer,
                         const std::vector<qsizetype>& answers,
                         const std::vector<model::EmployeeRecord>& table, qsizetype first) {
    QHash<QString, qsizetype> entryOf;
    for (qsizetype k = 0; k < qsizetype(answer.size()); ++k) {
        const QString id = answer[std::size_t(k)].value(u"employeeid"_s).trimmed();
        const auto sentWith = [&](qsizetype entry) {
            return table[std::size_t(first + answers[std::size_t(entry)])].EmployeeGUID.trimmed() ==
                   id;
        };
        const auto earlier = entryOf.constFind(id);
        if (earlier != entryOf.constEnd() && !(sentWith(*earlier) && sentWith(k)))
            return u"entries %1 and %2 of the cloud's answer give two employees the one EmployeeID "
                   u"%3"_s.arg(*earlier + 1)
                       .arg(k + 1)
                       .arg(id);
        entryOf.insert(id, k);
    }
    return {};
}

// `reply` with each control character inside a text escaped as JSON writes it: a careless
// service sends a raw line break or tab in a value, no JSON but a value all the same, which
// the reader would refuse with the whole answer.
QByteArray withTextControlsEscaped(const QByteArray& reply) {
    QByteArray escaped;
    escaped.reserve(reply.size());
    bool inText = false;
    bool afterBackslash = false;
    for (const char c : reply) {
        const auto byte = static_cast<unsigned char>(c);
        if (inText && byte < 0x20) {
            escaped += "\\u00" + QByteArray::number(byte, 16).rightJustified(2, '0');
            continue;
        }
        if (afterBackslash)
            afterBackslash = false;
        else if (inText && c == '\\')
            afterBackslash = true;
        else if (c == '"')
            inText = !inText;
        escaped += c;
    }
    return escaped;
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

std::optional<std::vector<FlatObject>> replyObjects(const QByteArray& reply) {
    std::vector<FlatObject> objects;
    const bool array = platform::json::JsonReader::readArrayElements(
        withTextControlsEscaped(reply), [&](const JsonReader& element) {
            FlatObject object;
            for (const QString& name : element.memberNames())
                object.insert(name.toLower(), element.at(name).text());
            objects.push_back(std::move(object));
            return true;
        });
    if (!array)
        return std::nullopt;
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

QString subDeconstructAndUpdateCloudEmployees(const std::vector<FlatObject>& answer,
                                              std::vector<model::EmployeeRecord>& table,
                                              qsizetype first) {
    std::vector<bool> answered(answer.size());
    std::vector<qsizetype> answers;
    for (qsizetype k = 0; k < qsizetype(answer.size()); ++k) {
        const FlatObject& entry = answer[std::size_t(k)];
        if (entry.value(u"employeeid"_s).trimmed().isEmpty())
            return u"entry %1 of the cloud's answer carries no EmployeeID"_s.arg(k + 1);
        const std::optional<qsizetype> sent = answeredEmployee(entry, k, table, first, answered);
        if (!sent)
            return u"entry %1 of the cloud's answer is for no employee sent (card number \"%2\")"_s
                .arg(k + 1)
                .arg(base::textForLog(entry.value(u"employeecardnumber"_s), 40));
        answered[std::size_t(*sent)] = true;
        answers.push_back(*sent);
    }
    if (const QString shared = sharedIdentifier(answer, answers, table, first); !shared.isEmpty())
        return shared;
    for (qsizetype k = 0; k < qsizetype(answer.size()); ++k) {
        model::EmployeeRecord& employee = table[std::size_t(first + answers[std::size_t(k)])];
        applyMembers(answer[std::size_t(k)], EmployeeKeys, [&](qsizetype m, const QString& value) {
            setEmployeeField(employee, m, value);
            return true;
        });
    }
    return {};
}

QString subDeconstructAndUpdateCloudJobCosting(const std::vector<FlatObject>& answer,
                                               std::vector<model::JobRecord>& table,
                                               qsizetype first) {
    std::vector<model::JobRecord> answered(table.begin() + first,
                                           table.begin() + first + qsizetype(answer.size()));
    for (qsizetype k = 0; k < qsizetype(answer.size()); ++k) {
        if (!applyMembers(answer[std::size_t(k)], JobKeys, [&](qsizetype m, const QString& value) {
                return setJobField(answered[std::size_t(k)], m, value);
            }))
            return u"entry %1 of the cloud's answer carries no whole JobActivityLevel"_s.arg(k + 1);
    }
    std::copy(answered.begin(), answered.end(), table.begin() + first);
    return {};
}

std::optional<qsizetype> subDeconstructCloudJobs(const QByteArray& reply,
                                                 std::vector<model::JobRecord>& jobs,
                                                 qint32& count) {
    count = 0;
    const std::optional<std::vector<FlatObject>> objects = replyObjects(reply);
    if (!objects)
        return std::nullopt;
    for (const FlatObject& object : *objects) {
        model::JobRecord job;
        const std::optional<qint16> level =
            base::wholeNumber16(object.value(u"jobactivitylevel"_s));
        if (!level)
            break;
        job.JobId = object.value(u"jobid"_s);
        job.Name = object.value(u"jobname"_s);
        job.JobNumber = object.value(u"jobnumber"_s);
        job.ActivityLevel = *level;
        jobs.push_back(job);
        ++count;
    }
    return qsizetype(objects->size());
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
