#include "cloud/cloud_clocking_messages.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>

#include <QSet>

#include "base/value_helpers.h"
#include "device_common/record_identity.h"
#include "export/clocking_line.h"
#include "platform/json/json_document.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;
using exporting::fieldText;
using platform::json::JsonReader;
using platform::json::JsonWriter;

constexpr qsizetype MaxQueuedLineLength = 250;
constexpr qsizetype MinQueuedFields = 10;
// The export writer queues the notes of a cloud clocking as a twelfth field.
constexpr qsizetype MaxQueuedFields = 12;
// Job numbers a clocking line carries, in fields 6 to 10.
constexpr int LineJobFields = 5;

// Notes lose their commas and keep each line break pair as one blank.
QString cleanedNotes(QString notes) {
    return notes.remove(u',').replace(u"\r\n"_s, u" "_s);
}

// A date of the service as "dd/mm/yyyy"; nothing when it does not read as one.
std::optional<QString> dayFirstDate(const QString& text) {
    const QString trimmed = text.trimmed();
    QDate date = QDateTime::fromString(trimmed, Qt::ISODate).date();
    if (!date.isValid())
        date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid()) {
        bool valid = false;
        const QDateTime read = base::funcStrToDate(trimmed, valid);
        if (valid)
            date = read.date();
    }
    if (!date.isValid())
        return std::nullopt;
    return date.toString(u"dd/MM/yyyy"_s);
}

// The job keys of a costing that it lacks, joined by ", ".
QString missingJobKeys(const JsonReader& costing) {
    QStringList missing;
    for (const QString& key : {u"JobID"_s, u"JobName"_s, u"JobNumber"_s, u"JobActivityLevel"_s}) {
        if (!costing.at(key).isPresent())
            missing << key;
    }
    return missing.join(u", "_s);
}

// Reads what a job costing gives into `job`; why its level cannot be read, or nothing.
QString readJobCosting(const JsonReader& costing, qsizetype number, model::JobRecord& job) {
    job.JobId = costing.text(u"JobID"_s);
    job.Name = costing.text(u"JobName"_s);
    job.JobNumber = costing.text(u"JobNumber"_s);
    if (!costing.at(u"JobActivityLevel"_s).isPresent())
        return u"job costing %1 has no %2"_s.arg(number).arg(missingJobKeys(costing));
    const std::optional<qint16> level = base::wholeNumber16(costing.text(u"JobActivityLevel"_s));
    if (!level)
        return u"job costing %1 has a JobActivityLevel that is no whole number"_s.arg(number);
    job.ActivityLevel = *level;
    return {};
}

// Reads the job costings of a timestamp, as many as a record holds; why one of them cannot be
// read, or nothing.
QString readJobCostings(const JsonReader& element, model::TransactionRecord& record) {
    const JsonReader costings = element.at(u"JobCostings"_s);
    const qsizetype count = costings.arraySize();
    const qsizetype held = std::min(count, qsizetype(record.JobCosting.size()));
    QString failure = count > held
                          ? u"%1 job costings, more than the %2 a clocking holds"_s.arg(count).arg(
                                record.JobCosting.size())
                          : QString();
    record.JobCostingCount = qint32(held);
    for (qsizetype j = 0; j < held; ++j) {
        const JsonReader costing = costings.objectAt(j);
        if (!costing.isPresent())
            continue;
        const QString why = readJobCosting(costing, j + 1, record.JobCosting[std::size_t(j)]);
        if (failure.isEmpty())
            failure = why;
    }
    return failure;
}

// Reads a timestamp into `record`, as much of it as can be read; why it cannot be read whole,
// or nothing.
QString readTimeStamp(const JsonReader& element, model::TransactionRecord& record) {
    record.TimeStampId = element.text(u"TimeStampID"_s);
    record.Direction = element.text(u"Direction"_s);
    const QString date = element.text(u"Date"_s);
    record.DateText = dayFirstDate(date).value_or(date);
    record.TimeText = element.text(u"Time"_s);
    record.ClockId = element.text(u"ExternalID"_s);
    const JsonReader employee = element.at(u"Employee"_s);
    if (employee.isObject()) {
        record.EmployeeCardNumber = employee.text(u"EmployeeCardNumber"_s);
        record.CardId = record.EmployeeCardNumber;
        record.EmployeeGUID = employee.text(u"EmployeeGUID"_s);
    }
    const QString failure = readJobCostings(element, record);
    record.Notes = cleanedNotes(element.text(u"Notes"_s));
    record.GPSLocation = element.text(u"GPSLocation"_s);
    if (record.GPSLocation.compare(u"-1 -1"_s, Qt::CaseInsensitive) == 0)
        record.GPSLocation.clear();
    record.LastModifiedUTC = element.text(u"LastModifiedUTC"_s);
    return failure;
}

// The clocking line of 12 fields of a version-2 record, without a line end.
QString v2Line(const model::TransactionRecord& record, const QString& servedClock) {
    QStringList fields{fieldText(record.ClockId.isEmpty() ? servedClock : record.ClockId),
                       fieldText(record.Direction), fieldText(record.CardId),
                       fieldText(record.DateText), fieldText(record.TimeText)};
    for (int j = 0; j < LineJobFields; ++j)
        fields << fieldText(record.JobCosting[std::size_t(j)].JobNumber);
    fields << fieldText(record.GPSLocation) << fieldText(record.Notes);
    return fields.join(u',');
}

// A value's identity from `fields`; one holding what cannot be read as sent is told apart by
// its text as sent.
QString identityOf(const JsonReader& value, std::initializer_list<QStringView> fields) {
    return value.oddity().isEmpty() ? device_common::recordIdentity(fields)
                                    : device_common::oddRecordIdentity(fields, value.jsonText());
}

// A timestamp's "TimeStampID" with everything the service gave for it, as it came; the time
// it was last changed is no part of the clocking.
QString timeStampIdentity(const JsonReader& element) {
    const JsonReader employee = element.at(u"Employee"_s);
    const JsonReader costings = element.at(u"JobCostings"_s);
    // Each job's fields escaped once more, so the jobs' own separators stay apart.
    QString jobs;
    for (qsizetype j = 0; j < costings.arraySize(); ++j) {
        const JsonReader costing = costings.objectAt(j);
        if (j > 0)
            jobs += u'|';
        jobs += device_common::recordIdentity({device_common::recordIdentity(
            {costing.text(u"JobID"_s), costing.text(u"JobName"_s), costing.text(u"JobNumber"_s),
             costing.text(u"JobActivityLevel"_s)})});
    }
    return identityOf(
        element, {element.text(u"TimeStampID"_s), element.text(u"Direction"_s),
                  element.text(u"Date"_s), element.text(u"Time"_s), element.text(u"ExternalID"_s),
                  employee.text(u"EmployeeCardNumber"_s), employee.text(u"EmployeeGUID"_s), jobs,
                  element.text(u"Notes"_s), element.text(u"GPSLocation"_s)});
}

// Why an element of a version-2 reply that is no object is not read.
const QString NoClockingObject = u"no clocking object"_s;

// Calls `take` with each element of a version-2 reply in turn, read as far as it can be as a
// timestamp, and why it could not be read whole (nothing when it could). False when the reply
// is no JSON array.
bool forEachTimeStamp(
    const QByteArray& reply,
    const std::function<void(const JsonReader& element, const model::TransactionRecord&,
                             const QString& unread)>& take) {
    return JsonReader::readArrayElements(reply, [&](const JsonReader& element) {
        model::TransactionRecord record;
        QString unread = element.isObject() ? readTimeStamp(element, record) : NoClockingObject;
        // A text that is not UTF-8 or a number beyond a double would reach payroll altered: such
        // a timestamp is kept aside, and acknowledged by its TimeStampID like the rest.
        if (unread.isEmpty() && !element.oddity().isEmpty())
            unread = u"the clocking holds "_s + element.oddity();
        take(element, record, unread);
        return true;
    });
}

// The clocking line of 11 fields of a version-1 record, without a line end.
QString version1Line(const model::TransactionRecord& record) {
    QStringList fields{fieldText(record.ClockId), fieldText(record.Direction),
                       fieldText(record.CardId), fieldText(record.DateText),
                       fieldText(record.TimeText)};
    for (int extra = 1; extra <= 6; ++extra)
        fields << fieldText(record.ExtraField[std::size_t(extra)]);
    return fields.join(u',');
}

// One "key:value" part of a version-1 clocking; false when an "Id" is no number.
bool readV1Part(const QString& part, model::TransactionRecord& record) {
    const qsizetype colon = part.indexOf(u':');
    if (colon < 0)
        return true;
    const QString key = part.left(colon).trimmed().toLower();
    const QString value = part.mid(colon + 1).trimmed();
    if (key == u"timestampid"_s) {
        record.TimeStampId = value;
    } else if (key == u"employeeid"_s) {
        record.EmployeeCardNumber = value;
    } else if (key == u"id"_s) {
        bool numeric = false;
        record.Id = base::lngStrToLong(value, numeric);
        return numeric;
    } else if (key == u"cardnumber"_s) {
        record.CardId = value;
    } else if (key == u"direction"_s) {
        record.Direction = value;
    } else if (key == u"date"_s) {
        record.DateText = dayFirstDate(value).value_or(QString());
    } else if (key == u"time"_s) {
        record.TimeText = value;
    } else if (key == u"department"_s) {
        record.ExtraField[1] = value;
    } else if (key == u"costing1"_s) {
        record.ExtraField[2] = value;
    } else if (key == u"costing2"_s) {
        record.ExtraField[3] = value;
    } else if (key == u"gpslocation"_s) {
        record.ExtraField[5] = value;
    }
    return true;
}

QByteArray jsonArray(const QList<QByteArray>& entries) {
    return '[' + entries.join(',') + ']';
}

// The name a listed clocking's acknowledgement gives it, without a copy: its "Id" in version 1,
// its "TimeStampID" in version 2. A clocking without one has the empty name.
using ListedName = std::pair<qint32, QByteArrayView>;

ListedName listedName(const ListedClocking& clocking, CloudApiVersion version) {
    if (version == CloudApiVersion::V1)
        return {clocking.id, {}};
    return {0, clocking.timeStampId};
}

// The indexes `named` of `list` in the order of their names; clockings of one name in list
// order.
std::vector<qsizetype> orderByName(const ClockingList& list, std::vector<qsizetype> named,
                                   CloudApiVersion version) {
    std::stable_sort(named.begin(), named.end(), [&](qsizetype left, qsizetype right) {
        return listedName(list[std::size_t(left)], version) <
               listedName(list[std::size_t(right)], version);
    });
    return named;
}

// `text` as UTF-8 in no more room than it needs (a conversion leaves room for the longest).
QByteArray heldOnce(const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.squeeze();
    return bytes;
}

} // namespace

bool subDeconstructCloudAPIV2Clockings(const QByteArray& reply, const QString& servedClock,
                                       CloudClockings& table, qint32& count, QString& lines) {
    count = 0;
    table.clear();
    lines.clear();
    bool whole = true;
    const bool read =
        forEachTimeStamp(reply, [&](const JsonReader&, const model::TransactionRecord& record,
                                    const QString& unread) {
            if (unread.isEmpty())
                lines += v2Line(record, servedClock) + u"\r\n"_s;
            whole = whole && unread.isEmpty();
            table.push_back(record);
        });
    if (!read || !whole)
        return false;
    count = qint32(table.size());
    return true;
}

bool readTimeStampPage(const QByteArray& reply, const QString& servedClock, TimeStampPage& page) {
    page.clear();
    return forEachTimeStamp(reply, [&](const JsonReader& element,
                                       const model::TransactionRecord& record,
                                       const QString& unread) {
        if (element.isObject()) {
            page.push_back({heldOnce(record.TimeStampId), heldOnce(timeStampIdentity(element)),
                            heldOnce(v2Line(record, servedClock)),
                            heldOnce(transactionsFromCloudLine(record)), unread});
            return;
        }
        // Nothing names it: it is known by its text, which the reject file shows.
        const QString text = element.canonicalText();
        page.push_back(
            {{}, heldOnce(identityOf(element, {QString(), text})), heldOnce(text), {}, unread});
    });
}

QString transactionsFromCloudLine(const model::TransactionRecord& record) {
    QStringList values{record.TimeStampId, record.EmployeeCardNumber, record.Direction,
                       record.DateText, record.TimeText};
    for (std::size_t j = 0; j < 5; ++j)
        values << record.JobCosting[j].JobId;
    values << record.GPSLocation << (record.IsProcessed ? u"True"_s : u"False"_s)
           << record.LastModifiedUTC << record.Notes;
    for (QString& value : values)
        value = fieldText(value);
    return values.join(u',');
}

namespace {

// Calls `take` with each clocking of a version-1 reply in turn; false when an "Id" is no
// number or `take` answers false, which ends the reading there.
bool forEachVersion1Clocking(QByteArrayView reply,
                             const std::function<bool(const model::TransactionRecord&)>& take) {
    // Piece by piece, so a large reply is never held a second time as text. No byte of a
    // UTF-8 sequence is a "}", so the pieces split where the text's would.
    for (qsizetype start = 0, end = 0; (end = reply.indexOf('}', start)) >= 0; start = end + 1) {
        QString piece = QString::fromUtf8(reply.sliced(start, end - start));
        piece.remove(u'[').remove(u']').remove(u'{').remove(u'"');
        model::TransactionRecord record;
        record.ClockId = u"0001.0001"_s;
        for (const QString& part : piece.split(u',')) {
            if (!readV1Part(part, record))
                return false;
        }
        if (!take(record))
            return false;
    }
    return true;
}

} // namespace

bool subDeconstructCloudClockings(QByteArrayView reply, ClockingList& list, qint32& count,
                                  qsizetype most) {
    list.clear();
    // Room made once: a list of a million grown step by step would leave its smaller copies
    // behind in the heap.
    list.reserve(std::size_t(std::min(reply.count('}'), most)));
    const bool read = forEachVersion1Clocking(reply, [&](const model::TransactionRecord& record) {
        list.push_back({record.Id, heldOnce(record.TimeStampId), heldOnce(version1Line(record))});
        return qsizetype(list.size()) <= most;
    });
    if (read && !reply.isEmpty())
        count = qint32(list.size());
    return read;
}

QString acknowledgementKey(const model::TransactionRecord& record, CloudApiVersion version) {
    if (version == CloudApiVersion::V2)
        return record.TimeStampId;
    return record.Id == 0 ? QString() : QString::number(record.Id);
}

QString acknowledgementKey(const ListedClocking& clocking, CloudApiVersion version) {
    if (version == CloudApiVersion::V2)
        return QString::fromUtf8(clocking.timeStampId);
    return clocking.id == 0 ? QString() : QString::number(clocking.id);
}

QString listedIdentity(const ListedClocking& clocking, CloudApiVersion version) {
    return device_common::recordIdentity(
        {acknowledgementKey(clocking, version), QString::fromUtf8(clocking.line)});
}

std::vector<qsizetype> acknowledgedNames(const ClockingList& list, qsizetype count,
                                         CloudApiVersion version) {
    std::vector<qsizetype> first(static_cast<std::size_t>(count));
    std::iota(first.begin(), first.end(), 0);
    const std::vector<qsizetype> order = orderByName(list, std::move(first), version);
    std::vector<bool> named(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < order.size(); ++k)
        named[std::size_t(order[k])] =
            k == 0 || listedName(list[std::size_t(order[k])], version) !=
                          listedName(list[std::size_t(order[k - 1])], version);
    std::vector<qsizetype> indexes;
    indexes.reserve(std::size_t(std::count(named.begin(), named.end(), true)));
    for (qsizetype k = 0; k < count; ++k) {
        if (named[std::size_t(k)])
            indexes.push_back(k);
    }
    return indexes;
}

std::vector<bool> otherContentsUnderOneName(const ClockingList& list, CloudApiVersion version,
                                            qsizetype& contents) {
    std::vector<qsizetype> all(list.size());
    std::iota(all.begin(), all.end(), 0);
    const std::vector<qsizetype> order = orderByName(list, std::move(all), version);
    std::vector<bool> other(list.size());
    contents = 0;
    // Each name's clockings in list order, the first of them the clocking.
    for (auto group = order.begin(); group != order.end();) {
        const ListedName name = listedName(list[std::size_t(*group)], version);
        const auto end = std::find_if(group, order.end(), [&](qsizetype index) {
            return listedName(list[std::size_t(index)], version) != name;
        });
        const QByteArray& first = list[std::size_t(*group)].line;
        QSet<QByteArray> lines;
        for (auto at = group + 1; at != end && name != ListedName(); ++at) {
            const QByteArray& line = list[std::size_t(*at)].line;
            if (line != first) {
                other[std::size_t(*at)] = true;
                lines.insert(line);
            }
        }
        contents += lines.size();
        group = end;
    }
    return other;
}

qsizetype confirmedByEcho(QByteArrayView echo, const ClockingList& list,
                          const std::vector<qsizetype>& named, CloudApiVersion version) {
    const std::vector<qsizetype> order = orderByName(list, named, version);
    std::vector<bool> confirmed(list.size());
    qsizetype found = 0;
    forEachVersion1Clocking(echo, [&](const model::TransactionRecord& record) {
        const QByteArray stamp = record.TimeStampId.toUtf8();
        const ListedName name =
            version == CloudApiVersion::V1 ? ListedName(record.Id, {}) : ListedName(0, stamp);
        const auto at = std::lower_bound(
            order.begin(), order.end(), name, [&](qsizetype index, const ListedName& wanted) {
                return listedName(list[std::size_t(index)], version) < wanted;
            });
        if (name != ListedName() && at != order.end() &&
            listedName(list[std::size_t(*at)], version) == name && !confirmed[std::size_t(*at)]) {
            confirmed[std::size_t(*at)] = true;
            ++found;
        }
        return true;
    });
    return found;
}

QByteArray subConstructCloudClockingsUpdateBody(const ClockingList& list,
                                                const std::vector<qsizetype>& named,
                                                CloudApiVersion version) {
    // Made room for once: the acknowledgement of a long list is tens of megabytes.
    constexpr qsizetype EntryBytes = 40;
    QByteArray body;
    body.reserve(qsizetype(named.size()) * EntryBytes + 2);
    body += '[';
    for (const qsizetype k : named) {
        const ListedClocking& clocking = list[std::size_t(k)];
        platform::json::JsonWriter entry;
        if (version == CloudApiVersion::V1)
            entry.setNumber(u"Id"_s, clocking.id);
        else
            entry.setText(u"TimeStampID"_s, QString::fromUtf8(clocking.timeStampId));
        entry.setNumber(u"IsProcessed"_s, 1);
        if (body.size() > 1)
            body += ',';
        body += entry.compactText();
    }
    return body + ']';
}

QByteArray subConstructAPIV2CloudClockingsBody(const QList<QByteArray>& names, qsizetype first,
                                               qint32& entries) {
    QList<QByteArray> written;
    for (qsizetype k = first; k < names.size() && written.size() < CloudBatchSize; ++k) {
        platform::json::JsonWriter entry;
        entry.setText(u"TimeStampID"_s, QString::fromUtf8(names[k]));
        entry.setText(u"IsProcessed"_s, u"True"_s);
        written << entry.compactText();
    }
    entries = qint32(written.size());
    return jsonArray(written);
}

QByteArray subConstructCloudClockings(const CloudClockings& queue, qint32& consumed,
                                      qint32& entries, QStringList& refused) {
    QList<QByteArray> written;
    consumed = 0;
    for (const model::TransactionRecord& queued : queue) {
        if (written.size() == CloudBatchSize)
            break;
        ++consumed;
        model::TransactionRecord record;
        if (!subTimeStampToCloudRecord(queued.RawLine, record)) {
            refused << queued.RawLine;
            continue;
        }
        platform::json::JsonWriter entry;
        entry.setText(u"SerialNumber"_s, record.SerialNumber);
        entry.setText(u"CardNumber"_s, record.CardId);
        entry.setText(u"Direction"_s, record.Direction);
        entry.setText(u"Date"_s, record.DateText);
        entry.setText(u"Time"_s, record.TimeText);
        for (int level = 1; level <= 6; ++level)
            entry.setText(u"JobActivityLevel%1"_s.arg(level),
                          record.ExtraField[std::size_t(level)]);
        entry.setNumber(u"IsProcessed"_s, 0);
        written << entry.compactText();
    }
    entries = qint32(written.size());
    return jsonArray(written);
}

bool subTimeStampToCloudRecord(const QString& line, model::TransactionRecord& record) {
    record = model::TransactionRecord();
    if (line.trimmed().isEmpty() || line.size() > MaxQueuedLineLength)
        return false;
    const QStringList fields = line.split(u',');
    if (fields.size() < MinQueuedFields || fields.size() > MaxQueuedFields)
        return false;
    const QDate date = QDate::fromString(fields[3].trimmed(), u"d/M/yyyy"_s);
    if (!date.isValid())
        return false;
    record.ClockId = fields[0];
    record.SerialNumber = fields[0];
    record.Direction = fields[1];
    record.CardId = fields[2];
    record.DateText = date.toString(u"yyyy-MM-dd"_s);
    record.TimeText = fields[4];
    for (int extra = 1; extra <= 6 && 4 + extra < fields.size(); ++extra)
        record.ExtraField[std::size_t(extra)] = fields[4 + extra];
    if (fields.size() == MaxQueuedFields)
        record.Notes = fields[11];
    return true;
}

} // namespace kl::cloud
