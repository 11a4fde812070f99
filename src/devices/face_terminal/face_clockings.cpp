#include "devices/face_terminal/face_clockings.h"

#include <algorithm>
#include <cmath>

#include <QHash>

#include "base/error_numbers.h"
#include "base/value_helpers.h"
#include "device_common/clocking_download.h"
#include "export/clocking_save.h"
#include "legacy/link/transfer_bounds.h"
#include "model/clock_record.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/http/http_client.h"
#include "settings/clock_names.h"
#include "state/app_context.h"

namespace kl::devices::face_terminal {

namespace {

using namespace Qt::StringLiterals;
using device_common::ClearAnswer;
using device_common::Fetched;
using device_common::FetchedBlock;
using device_common::SinkRecord;
using device_common::SinkResult;

const QString DownloadProcedure = u"blnUface_GetClockings"_s;
const QString FetchProcedure = u"blnUface_DownloadClockings"_s;
const QString DeleteProcedure = u"blnUface_DeleteClockings"_s;
const QString CheckProcedure = u"blnUface_CheckIfClockings"_s;
const QString Stranger = u"STRANGERBABY"_s;
const QString NotSupported = u"Command not supported"_s;
constexpr qint64 LargestBlock = 50;
// Milliseconds from 1970 to the end of year 9999: later times are not clockings.
constexpr double LatestTimeMs = 253'402'300'800'000.0;
constexpr qint64 ChangeoverSeconds = 2 * 3600;

QDateTime utcMidnight(const QDate& date) {
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

QString withoutSeparators(QString text) {
    return text.remove(u',').remove(u'\r').remove(u'\n');
}

QString findQuery(const FaceCall& call, qint64 length, qint64 index,
                  const std::optional<FaceTimeRange>& range = std::nullopt) {
    return u"/newFindRecords?personId=-1&length=%1&index=%2&"_s.arg(length).arg(index) +
           passQuery(call.clock) +
           u"&startTime=%1&endTime=%2&model=-1&order=1"_s.arg(range ? range->start : 0)
               .arg(range ? range->end : 0);
}

bool readRecord(const model::TimeZoneRecord& zone, const platform::json::JsonReader& element,
                UfaceClockingRecord& record, QString& failure) {
    bool numeric = false;
    const QString timeText = element.text(u"time"_s);
    const double timeMs = timeText.toDouble(&numeric);
    if (!numeric || !std::isfinite(timeMs) || std::fabs(timeMs) > LatestTimeMs) {
        failure = u"Type mismatch: the clocking time \"%1\" is not a time in milliseconds"_s.arg(
            timeText);
        return false;
    }
    record.PersonId = element.text(u"personId"_s);
    record.IsPass = element.flag(u"isPass"_s);
    record.TimeMs = qint64(std::nearbyint(timeMs));
    record.Direction = faceDirection(element.text(u"attendance.attendanceId"_s));
    return ufaceLocalTime(zone, record.TimeMs, record.LocalTime, failure);
}

// One person clocks once at one instant: a record listed again, in its block or a later one,
// is the same clocking.
QString recordKey(const UfaceClockingRecord& record) {
    return QString::number(record.TimeMs) + u'|' + record.PersonId;
}

bool inTimeOrder(const QList<UfaceClockingRecord>& records) {
    return std::is_sorted(records.begin(), records.end(),
                          [](const UfaceClockingRecord& a, const UfaceClockingRecord& b) {
                              return a.TimeMs < b.TimeMs;
                          });
}

QStringList sortedKeys(const QList<UfaceClockingRecord>& records) {
    QStringList keys;
    for (const UfaceClockingRecord& record : records)
        keys << recordKey(record);
    keys.sort();
    return keys;
}

// The terminal's side of one download: its blocks, the time range each one's delete takes,
// and the delete.
class FaceSource final : public device_common::BlockSource {
public:
    FaceSource(FaceCall& call, bool clear, qint64 blockSize, QString clockAddress)
        : m_call(call), m_clear(clear), m_blockSize(blockSize),
          m_clockAddress(std::move(clockAddress)) {}

    bool prepare(QString& failure) override;
    Fetched fetch(FetchedBlock& block, qsizetype saved, QString& failure) override;
    ClearAnswer clear(const QList<SinkRecord>& block) override;
    void blockDone(qint32 number, const FetchedBlock& block, const SinkResult& result) override {
        showFaceProgress(m_call, device_common::receivedBlockLine(number, block, result));
    }

private:
    // What the time-range delete may take of a block: the records chosen, or nothing.
    enum class Clearing { Range, Refused, FetchFailed };
    Clearing chooseRecords(QList<UfaceClockingRecord>& records, std::optional<qint64>& keepFrom,
                           QString& refusal);
    QList<SinkRecord> sinkRecords(const QList<UfaceClockingRecord>& records) const;
    Fetched failed(QString& failure) const {
        failure = m_call.resultText;
        return Fetched::Failed;
    }

    FaceCall& m_call;
    bool m_clear;
    qint64 m_blockSize;
    QString m_clockAddress;
    qint64 m_blockIndex = 0;
    // The records of the block fetched last that its delete takes, where the records after
    // them begin, and why no delete may take them.
    QList<UfaceClockingRecord> m_taken;
    std::optional<qint64> m_keepFrom;
    QString m_refusal;
};

bool FaceSource::prepare(QString& failure) {
    if (faceClockZone(m_call, DownloadProcedure))
        return true;
    failure = m_call.resultText;
    return false;
}

Fetched FaceSource::fetch(FetchedBlock& block, qsizetype, QString& failure) {
    QList<UfaceClockingRecord> records;
    if (!blnUface_DownloadClockings(m_call, records, m_blockIndex, m_blockSize))
        return failed(failure);
    if (records.isEmpty())
        return Fetched::EndOfList;
    if (!m_clear) {
        ++m_blockIndex;
        block.records = sinkRecords(records);
        return Fetched::Block;
    }
    m_keepFrom.reset();
    m_refusal.clear();
    m_taken = records;
    switch (chooseRecords(m_taken, m_keepFrom, m_refusal)) {
    case Clearing::FetchFailed:
        return failed(failure);
    case Clearing::Refused:
        // A block no time range can clear alone is saved and left on the terminal, and the
        // download ends there.
        m_taken = records;
        break;
    case Clearing::Range:
        break;
    }
    block.records = sinkRecords(m_taken);
    return Fetched::Block;
}

// The delete takes every record in its time range, saved or not, so the range may hold only
// the block's records. The first record after the block tells where the next ones begin; it
// is read whatever the block's size, since a terminal that caps its answers sends short blocks
// that are not the end. When it shares the block's last time, the records at that time are
// left for the next block. A block out of time order, or one whose records all share the time
// of the record after it, has no such range: it is refused.
FaceSource::Clearing FaceSource::chooseRecords(QList<UfaceClockingRecord>& records,
                                               std::optional<qint64>& keepFrom, QString& refusal) {
    if (!inTimeOrder(records)) {
        refusal = u"the terminal sent its clockings out of time order"_s;
        return Clearing::Refused;
    }
    QList<UfaceClockingRecord> next;
    if (!blnUface_DownloadClockings(m_call, next, records.size(), 1))
        return Clearing::FetchFailed;
    if (next.isEmpty())
        return Clearing::Range;
    const qint64 lastTime = records.last().TimeMs;
    const qint64 nextTime = next.first().TimeMs;
    if (nextTime < lastTime) {
        refusal = u"the terminal sent its clockings out of time order"_s;
        return Clearing::Refused;
    }
    if (nextTime > lastTime) {
        keepFrom = nextTime;
        return Clearing::Range;
    }
    qsizetype kept = records.size();
    while (kept > 0 && records[kept - 1].TimeMs == lastTime)
        --kept;
    if (kept == 0) {
        refusal = u"more clockings share one time than a block holds"_s;
        return Clearing::Refused;
    }
    records.resize(kept);
    keepFrom = lastTime;
    return Clearing::Range;
}

QList<SinkRecord> FaceSource::sinkRecords(const QList<UfaceClockingRecord>& records) const {
    QList<SinkRecord> block;
    block.reserve(records.size());
    for (const UfaceClockingRecord& record : records) {
        QString line = strUface_BuildTransactionLines(m_clockAddress, {record});
        line.chop(2); // the line end: the sink adds its own
        block.append({recordKey(record), line});
    }
    return block;
}

// A record out of time order elsewhere in the terminal's store can lie inside the block's time
// range, where neither the block nor the record after it shows it: the terminal is asked for
// the range itself, and the delete goes out only when it holds the saved records and no other.
ClearAnswer FaceSource::clear(const QList<SinkRecord>&) {
    if (!m_refusal.isEmpty())
        return {false, u"Clockings saved, but the terminal was not cleared: "_s + m_refusal};
    const QString kept = m_call.resultText;
    QList<UfaceClockingRecord> inRange;
    if (!blnUface_DownloadClockings(m_call, inRange, 0, m_taken.size() + 1,
                                    ufaceDeleteRange(m_taken, m_keepFrom)))
        return {false, u"Failed to clear!"_s};
    if (sortedKeys(inRange) != sortedKeys(m_taken))
        return {false, u"Clockings saved, but the terminal was not cleared: the terminal holds a "
                       u"record out of time order in the block's time range"_s};
    if (!blnUface_DeleteClockings(m_call, m_taken, m_keepFrom))
        return {false, u"Failed to clear!"_s};
    m_call.resultText = kept;
    return {true, {}};
}

bool fail(FaceCall& call, const QString& reason) {
    call.resultText = reason;
    return false;
}

// The block size the settings give; false, with the reason, when it is no size a block has.
bool readBlockSize(FaceCall& call, qint64& blockSize) {
    const QString setting = call.app.settings.PaginationSize.trimmed();
    bool valid = false;
    blockSize = setting.toLongLong(&valid);
    if (valid && blockSize >= 1 && blockSize <= LargestBlock)
        return true;
    return fail(call,
                u"Block size \"%1\" refused: PaginationSize must be 1 to %2"_s.arg(setting).arg(
                    LargestBlock));
}

} // namespace

QString faceDirection(const QString& attendanceId) {
    static const QHash<QString, QString> letters{
        {u"1"_s, u"I"_s}, {u"2"_s, u"O"_s}, {u"3"_s, u"U"_s}, {u"4"_s, u"B"_s}, {u"5"_s, u"T"_s}};
    return letters.value(attendanceId);
}

bool ufaceLocalTime(const model::TimeZoneRecord& zone, qint64 timeMs, QDateTime& local,
                    QString& failure) {
    const qint64 seconds = qint64(std::nearbyint(double(timeMs) / 1000.0));
    QDateTime standard =
        utcMidnight(QDate(1970, 1, 1)).addSecs(seconds + zone.UtcOffsetMinutes * 60);
    local = standard;
    if (!zone.HasDaylightSaving)
        return true;
    bool startValid = false;
    bool endValid = false;
    const QDate start = base::funcStrToDate(zone.DstStart, startValid).date();
    QDate end = base::funcStrToDate(zone.DstEnd, endValid).date();
    if (!startValid || !endValid) {
        failure = u"Type mismatch: the daylight-saving season \"%1\" to \"%2\" is not a pair of "
                  u"dates"_s.arg(zone.DstStart, zone.DstEnd);
        return false;
    }
    // A season that ends before it starts is a southern summer, ending the next year.
    if (end < start)
        end = end.addYears(1);
    const QDateTime opens = utcMidnight(start).addSecs(ChangeoverSeconds);
    const QDateTime closes = utcMidnight(end).addSecs(ChangeoverSeconds);
    if (standard > opens && standard < closes)
        local = standard.addSecs(3600);
    return true;
}

QString strUface_BuildTransactionLines(const QString& clockAddress,
                                       const QList<UfaceClockingRecord>& records) {
    QString text;
    for (const UfaceClockingRecord& record : records) {
        if (record.PersonId == Stranger)
            continue;
        text += clockAddress + u',' + record.Direction + u',' + withoutSeparators(record.PersonId) +
                u',' + record.LocalTime.toString(u"dd/MM/yyyy"_s) + u',' +
                record.LocalTime.toString(u"HH:mm:ss"_s) + u",,,,,,\r\n"_s;
    }
    return text;
}

FaceTimeRange ufaceDeleteRange(const QList<UfaceClockingRecord>& records,
                               std::optional<qint64> keepFrom) {
    const qint64 last = records.last().TimeMs;
    return {records.first().TimeMs - 1, keepFrom && *keepFrom == last + 1 ? last : last + 1};
}

bool blnUface_DownloadClockings(FaceCall& call, QList<UfaceClockingRecord>& records, qint64 index,
                                qint64 length, const std::optional<FaceTimeRange>& range) {
    const model::TimeZoneRecord* zone = faceClockZone(call, FetchProcedure);
    if (!zone)
        return false;
    const FaceReply reply = queryGet(call, FetchProcedure, FacePort::Clock,
                                     findQuery(call, length, index, range), {true, true});
    if (reply.status != 200) {
        if (reply.answered)
            call.resultText = NotSupported;
        else if (reply.error == platform::http::HttpStoppedError)
            call.resultText = reply.error;
        return false;
    }
    const platform::json::JsonReader list = reply.json.at(u"data.records"_s);
    // An answer that is not a JSON object, or whose records are no list, tells nothing of what
    // the terminal holds: taken as "no records" it would end the download as complete.
    if (!reply.json.isPresent() || (list.isPresent() && !list.isArray())) {
        call.resultText = u"The terminal's answer could not be read: no clockings taken"_s;
        reportFaceFault(call.app, FetchProcedure, base::ErrorNumber::TypeMismatch,
                        u"Type mismatch: "_s + call.resultText);
        return false;
    }
    QList<UfaceClockingRecord> read;
    for (qsizetype i = 0; i < list.arraySize(); ++i) {
        UfaceClockingRecord record;
        QString failure;
        if (!readRecord(*zone, list.objectAt(i), record, failure)) {
            reportFaceFault(call.app, FetchProcedure, base::ErrorNumber::TypeMismatch, failure);
            call.resultText = failure;
            return false;
        }
        read.append(record);
    }
    call.resultText = reply.json.text(u"msg"_s);
    records += read;
    call.accepted = true;
    return true;
}

bool blnUface_DeleteClockings(FaceCall& call, const QList<UfaceClockingRecord>& records,
                              std::optional<qint64> keepFrom) {
    if (records.isEmpty()) {
        reportFaceFault(call.app, DeleteProcedure, base::ErrorNumber::SubscriptOutOfRange,
                        u"Subscript out of range: no clockings to delete"_s);
        call.resultText = u"No clockings to delete: nothing sent"_s;
        return false;
    }
    call.app.lamps.subShowClockSendLight();
    const FaceTimeRange range = ufaceDeleteRange(records, keepFrom);
    const FaceReply reply =
        postJson(call, DeleteProcedure, FacePort::Clock, u"/newDeleteRecordsByUnixTime"_s,
                 [&](platform::json::JsonWriter& body) {
                     body.setText(u"personId"_s, u"-1"_s);
                     body.setText(u"startTime"_s, QString::number(range.start));
                     body.setText(u"endTime"_s, QString::number(range.end));
                     body.setText(u"model"_s, u"-1"_s);
                 },
                 {true, true});
    if (reply.status != 200) {
        if (reply.answered)
            call.resultText = NotSupported;
        return false;
    }
    call.resultText = reply.json.text(u"msg"_s);
    call.accepted = true;
    return true;
}

bool blnUface_CheckIfClockings(FaceCall& call, QString& pending) {
    const FaceReply reply =
        queryGet(call, CheckProcedure, FacePort::Clock, findQuery(call, 1, 0), {true, false});
    if (reply.status != 200) {
        if (reply.answered)
            call.resultText = NotSupported;
        return reply.answered;
    }
    call.resultText = reply.json.text(u"msg"_s);
    if (reply.json.arraySize(u"data.records"_s) > 0)
        pending = u"True"_s;
    call.accepted = true;
    return true;
}

bool blnUface_GetClockings(FaceCall& call, bool clear) {
    platform::pumpEvents();
    qint64 blockSize = LargestBlock;
    if (!readBlockSize(call, blockSize))
        return false;
    QString clockAddress;
    QString failure;
    if (!settings::formatClockAddress(call.clock.SiteNumber, call.clock.ClockNumber, clockAddress,
                                      failure)) {
        reportFaceFault(call.app, DownloadProcedure, base::ErrorNumber::TypeMismatch, failure);
        return fail(call, failure);
    }
    FaceSource source(call, clear, blockSize, clockAddress);
    const device_common::DownloadReport report = device_common::runClockingDownload(
        call.app, call.clock, source,
        {.clears = clear,
         .archive = true,
         .extraWrite = {},
         .savesEmptyList = false,
         .deadline =
             legacy::link::downloadDeadline(platform::Clock::nowUtc(), call.clock.TimeoutSeconds)});
    call.rejectedClockings = report.rejected;
    switch (report.ending) {
    case device_common::DownloadReport::Ending::Complete:
        call.resultText = exporting::downloadCompleteText(report.saved);
        return true;
    case device_common::DownloadReport::Ending::Stopped:
        // Checked between blocks: each block saved so far has been cleared.
        return fail(call, u"Stopped"_s);
    case device_common::DownloadReport::Ending::Failed:
        break;
    }
    return fail(call, report.failure);
}

} // namespace kl::devices::face_terminal
