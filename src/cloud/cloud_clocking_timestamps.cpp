// Reading the version-2 "TimeStamps" replies: each timestamp with its job costings, its
// clocking line and its identity.
#include "cloud/cloud_clocking_messages.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "base/value_helpers.h"
#include "cloud/cloud_clocking_values.h"
#include "device_common/record_identity.h"
#include "export/clocking_line.h"
#include "platform/json/json_document.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;
using exporting::fieldText;
using platform::json::JsonReader;

// Job numbers a clocking line carries, in fields 6 to 10.
constexpr int LineJobFields = 5;

// Notes lose their commas and keep each line break pair as one blank.
QString cleanedNotes(QString notes) {
    return notes.remove(u',').replace(u"\r\n"_s, u" "_s);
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

// The names versions before this one gave the timestamp `element`, whose JSON reader wrote
// some numbers otherwise ("1000.0" for 1e3, "1.5" for 1.50, "0" for -0).
void takeEarlierNames(const JsonReader& element, const QString& servedClock,
                      ServedTimeStamp& stamp) {
    const JsonReader before = element.withLibraryNumbers();
    QByteArray identity = heldOnce(timeStampIdentity(before));
    if (identity == stamp.identity)
        return;
    model::TransactionRecord record;
    readTimeStamp(before, record);
    stamp.earlierIdentity = std::move(identity);
    stamp.earlierFormerIdentity =
        heldOnce(record.TimeStampId.isEmpty() ? v2Line(record, servedClock) : record.TimeStampId);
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
            ServedTimeStamp stamp{heldOnce(record.TimeStampId),
                                  heldOnce(timeStampIdentity(element)),
                                  heldOnce(v2Line(record, servedClock)),
                                  heldOnce(transactionsFromCloudLine(record)), unread};
            // No version before could read a page holding a timestamp not read whole.
            if (unread.isEmpty() && element.holdsLibraryRewrittenNumber())
                takeEarlierNames(element, servedClock, stamp);
            page.push_back(std::move(stamp));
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

} // namespace kl::cloud
