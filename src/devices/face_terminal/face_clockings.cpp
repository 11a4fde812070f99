#include "devices/face_terminal/face_clockings.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QHash>

#include "base/error_numbers.h"
#include "device_common/clocking_download.h"
#include "device_common/clocking_time_plausibility.h"
#include "device_common/download_verdict.h"
#include "device_common/record_identity.h"
#include "devices/face_terminal/face_range_listing.h"
#include "export/clocking_line.h"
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
const QString NotCleared = u"Clockings saved, but the terminal was not cleared: "_s;
constexpr qint64 LargestBlock = 50;
// Milliseconds from 1970 to the end of year 9999: later times are not clockings.
constexpr double LatestTimeMs = 253'402'300'800'000.0;

QString findQuery(const FaceCall& call, qint64 length, qint64 index,
                  const std::optional<FaceTimeRange>& range = std::nullopt) {
    return u"/newFindRecords?personId=-1&length=%1&index=%2&"_s.arg(length).arg(index) +
           passQuery(call.clock) +
           u"&startTime=%1&endTime=%2&model=-1&order=1"_s.arg(range ? range->start : 0)
               .arg(range ? range->end : 0);
}

bool readRecord(const FaceZoneRules& rules, const platform::json::JsonReader& element,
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
    record.LocalTime = faceLocalTime(rules, record.TimeMs);
    record.Identity = device_common::recordIdentity(
        {record.PersonId, timeText, element.canonicalText({u"personId"_s, u"time"_s})});
    return true;
}

// How pending records written before named a clocking: its time and person, unescaped.
QString formerIdentityOf(const UfaceClockingRecord& record) {
    return QString::number(record.TimeMs) + u'|' + record.PersonId;
}

bool inTimeOrder(const QList<UfaceClockingRecord>& records) {
    return std::is_sorted(records.begin(), records.end(),
                          [](const UfaceClockingRecord& a, const UfaceClockingRecord& b) {
                              return a.TimeMs < b.TimeMs;
                          });
}

// From just before the earliest of `records` to just after their latest, whatever their
// order: the terminal's reading of the range's ends cannot cut one of them off.
FaceTimeRange timeRangeOf(const QList<UfaceClockingRecord>& records) {
    const auto [earliest, latest] =
        std::minmax_element(records.begin(), records.end(),
                            [](const UfaceClockingRecord& a, const UfaceClockingRecord& b) {
                                return a.TimeMs < b.TimeMs;
                            });
    return {earliest->TimeMs - 1, latest->TimeMs + 1};
}

// The time ranges the delete of `block` takes: one for the records whose time a clocking may
// show, and apart from it one for those stamped before that and one for those stamped after
// `latest`. A single range from an odd record to the others would span the present, where the
// terminal stamps the clockings people make while the download runs: the delete would take
// them unsaved. Ranges that meet are joined, so no record is listed twice; they come oldest
// first.
QList<FaceTimeRange> blockTimeRanges(const QList<UfaceClockingRecord>& block,
                                     const device_common::ClockMoment& latest) {
    enum Group { Earlier, Plausible, Later };
    std::array<QList<UfaceClockingRecord>, 3> groups;
    for (const UfaceClockingRecord& record : block) {
        const device_common::ClockMoment moment = device_common::clockMomentOf(record.LocalTime);
        const Group group = device_common::implausibleTimeReason(moment, latest).isEmpty()
                                ? Plausible
                            : moment > latest ? Later
                                              : Earlier;
        groups[group].append(record);
    }
    QList<FaceTimeRange> spans;
    for (const QList<UfaceClockingRecord>& group : groups) {
        if (!group.isEmpty())
            spans.append(timeRangeOf(group));
    }
    std::sort(spans.begin(), spans.end(),
              [](const FaceTimeRange& a, const FaceTimeRange& b) { return a.start < b.start; });
    QList<FaceTimeRange> ranges;
    for (const FaceTimeRange& span : spans) {
        if (!ranges.isEmpty() && span.start <= ranges.last().end)
            ranges.last().end = std::max(ranges.last().end, span.end);
        else
            ranges.append(span);
    }
    return ranges;
}

// Every record of `block` is among `listed`, as often as the block holds it.
bool listsEvery(const QList<UfaceClockingRecord>& listed, const QList<UfaceClockingRecord>& block) {
    QHash<QString, qsizetype> unmatched;
    for (const UfaceClockingRecord& record : listed)
        ++unmatched[record.Identity];
    for (const UfaceClockingRecord& record : block) {
        if (--unmatched[record.Identity] < 0)
            return false;
    }
    return true;
}

bool deleteTimeRange(FaceCall& call, FaceTimeRange range) {
    call.app.lamps.subShowClockSendLight();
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

// The terminal's side of one download: its blocks, each with every record the terminal lists
// in the time range its delete takes, and the delete.
class FaceSource final : public device_common::BlockSource {
public:
    FaceSource(FaceCall& call, bool clear, qint64 blockSize, QString clockAddress,
               QDateTime deadline)
        : m_call(call), m_clear(clear), m_blockSize(blockSize),
          m_clockAddress(std::move(clockAddress)), m_deadline(std::move(deadline)) {}

    bool prepare(QString& failure) override;
    Fetched fetch(FetchedBlock& block, qsizetype saved, QString& failure) override;
    ClearAnswer clear(const QList<SinkRecord>& block) override;
    void blockDone(qint32 number, const FetchedBlock& block, const SinkResult& result) override {
        showFaceProgress(m_call, device_common::receivedBlockLine(number, block, result));
    }

private:
    // What the time-range delete may take of a block: the records chosen, or nothing.
    enum class Clearing { Range, Refused, FetchFailed };
    bool listRanges(const QList<UfaceClockingRecord>& block, qsizetype saved,
                    QList<UfaceClockingRecord>& inRanges);
    bool withinCeiling(qsizetype saved, qsizetype listed);
    void takeUpToNextRecord(QList<UfaceClockingRecord>& records, Clearing& clearing);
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
    QDateTime m_deadline;
    FaceZoneRules m_rules;
    qint64 m_blockIndex = 0;
    // A listing of a range told nothing of it (a record outside it, a page repeated) or left
    // out one of the block's records: the terminal's listings of ranges tell nothing, for the
    // rest of the download.
    bool m_ignoresRanges = false;
    // The time ranges the delete of the block fetched last takes, oldest first, and why no
    // delete may take them.
    QList<FaceTimeRange> m_ranges;
    // The latest time a clocking of the block fetched last may show.
    device_common::ClockMoment m_latest;
    QString m_refusal;
};

bool FaceSource::prepare(QString& failure) {
    const model::TimeZoneRecord* zone = faceClockZone(m_call, DownloadProcedure);
    if (!zone) {
        failure = m_call.resultText;
        return false;
    }
    if (readFaceZoneRules(*zone, m_rules, failure))
        return true;
    reportFaceFault(m_call.app, DownloadProcedure, base::ErrorNumber::TypeMismatch, failure);
    return false;
}

Fetched FaceSource::fetch(FetchedBlock& block, qsizetype saved, QString& failure) {
    m_latest = device_common::latestPlausibleTime(platform::Clock::now());
    QList<UfaceClockingRecord> records;
    if (!blnUface_DownloadClockings(m_call, m_rules, records, m_blockIndex, m_blockSize))
        return failed(failure);
    if (records.isEmpty())
        return Fetched::EndOfList;
    if (!m_clear) {
        ++m_blockIndex;
        block.records = sinkRecords(records);
        return Fetched::Block;
    }
    m_refusal.clear();
    if (!m_ignoresRanges) {
        m_ranges = blockTimeRanges(records, m_latest);
        QList<UfaceClockingRecord> inRanges;
        if (!listRanges(records, saved, inRanges))
            return failed(failure);
        // The listing has told whether the terminal keeps to ranges.
        if (!m_ignoresRanges) {
            block.records = sinkRecords(inRanges);
            return Fetched::Block;
        }
    }
    Clearing clearing = Clearing::Range;
    takeUpToNextRecord(records, clearing);
    if (clearing == Clearing::FetchFailed)
        return failed(failure);
    block.records = sinkRecords(records);
    return Fetched::Block;
}

// The delete takes every record in its time ranges, saved or not: the terminal lists each
// range whole first, and every record it lists there is saved with the block. A listing that
// tells nothing of its range, or ranges that leave out a record of the block, are no listing
// of the ranges: the terminal ignores ranges.
bool FaceSource::listRanges(const QList<UfaceClockingRecord>& block, qsizetype saved,
                            QList<UfaceClockingRecord>& inRanges) {
    inRanges.clear();
    bool tellsRanges = true;
    for (const FaceTimeRange& range : m_ranges) {
        FaceRangeListing listing;
        const auto mayGoOn = [&](qsizetype listed) {
            return withinCeiling(saved, inRanges.size() + listed);
        };
        if (!listFaceRange(m_call, m_rules, range, m_blockSize, mayGoOn, listing))
            return false;
        inRanges += listing.records;
        tellsRanges = listing.tellsRange;
        if (!tellsRanges)
            break;
    }
    m_ignoresRanges = !tellsRanges || !listsEvery(inRanges, block);
    return true;
}

// A range that keeps on listing is held to the download's own ceilings.
bool FaceSource::withinCeiling(qsizetype saved, qsizetype listed) {
    if (saved + listed > device_common::ClockingSink::MaxRecords)
        m_call.resultText =
            u"the device kept serving clockings: one time range lists more than the %1 one "
            u"download takes"_s.arg(device_common::ClockingSink::MaxRecords);
    else if (m_deadline.isValid() && platform::Clock::nowUtc() > m_deadline)
        m_call.resultText =
            u"the device kept serving clockings: stopped at the time limit listing one time "
            u"range"_s;
    else
        return true;
    return false;
}

// A terminal whose range listings tell nothing is cleared as the block and the first record
// after it show: the block's range up to that record. A block no such range clears alone is
// saved whole and left on the terminal, and the download ends there.
void FaceSource::takeUpToNextRecord(QList<UfaceClockingRecord>& records, Clearing& clearing) {
    std::optional<qint64> keepFrom;
    QList<UfaceClockingRecord> taken = records;
    clearing = chooseRecords(taken, keepFrom, m_refusal);
    if (clearing != Clearing::Range)
        return;
    records = std::move(taken);
    // The block is the terminal's first records in time order, so nothing it holds lies
    // between the block's ranges: only clockings made since, which the ranges leave alone.
    m_ranges = blockTimeRanges(records, m_latest);
    m_ranges.last().end = ufaceDeleteRange(records, keepFrom).end;
}

// The first record after the block tells where the next ones begin; it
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
    if (!blnUface_DownloadClockings(m_call, m_rules, next, records.size(), 1))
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

// Records alike in every field the terminal gives are still told apart by their place among
// their like, so none is merged into another. A record whose local time no clocking shows is
// kept in the reject file with its reason, and deleted with its block's range like the rest.
QList<SinkRecord> FaceSource::sinkRecords(const QList<UfaceClockingRecord>& records) const {
    QList<SinkRecord> block;
    block.reserve(records.size());
    QHash<QString, qsizetype> seen;
    for (const UfaceClockingRecord& record : records) {
        QString line = strUface_BuildTransactionLines(m_clockAddress, {record});
        line.chop(2); // the line end: the sink adds its own
        const qsizetype place = seen[record.Identity]++;
        block.append(
            {.identity = device_common::recordIdentity({record.Identity, QString::number(place)}),
             .line = line,
             .rejectReason = line.isEmpty()
                                 ? QString()
                                 : device_common::implausibleTimeReason(
                                       device_common::clockMomentOf(record.LocalTime), m_latest),
             .formerIdentity = formerIdentityOf(record)});
    }
    return block;
}

ClearAnswer FaceSource::clear(const QList<SinkRecord>&) {
    if (!m_refusal.isEmpty())
        return {false, NotCleared + m_refusal};
    const QString kept = m_call.resultText;
    for (const FaceTimeRange& range : m_ranges) {
        if (!deleteTimeRange(m_call, range))
            return {false, u"Failed to clear!"_s};
    }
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

QString strUface_BuildTransactionLines(const QString& clockAddress,
                                       const QList<UfaceClockingRecord>& records) {
    QString text;
    for (const UfaceClockingRecord& record : records) {
        if (record.PersonId == Stranger)
            continue;
        text += clockAddress + u',' + record.Direction + u',' +
                exporting::fieldText(record.PersonId) + u',' +
                record.LocalTime.toString(u"dd/MM/yyyy"_s) + u',' +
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
    FaceZoneRules rules;
    QString failure;
    if (!readFaceZoneRules(*zone, rules, failure)) {
        reportFaceFault(call.app, FetchProcedure, base::ErrorNumber::TypeMismatch, failure);
        call.resultText = failure;
        return false;
    }
    return blnUface_DownloadClockings(call, rules, records, index, length, range);
}

bool blnUface_DownloadClockings(FaceCall& call, const FaceZoneRules& rules,
                                QList<UfaceClockingRecord>& records, qint64 index, qint64 length,
                                const std::optional<FaceTimeRange>& range) {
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
        if (!readRecord(rules, list.objectAt(i), record, failure)) {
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
    return deleteTimeRange(call, ufaceDeleteRange(records, keepFrom));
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
    const QDateTime deadline =
        legacy::link::downloadDeadline(platform::Clock::nowUtc(), call.clock.TimeoutSeconds);
    FaceSource source(call, clear, blockSize, clockAddress, deadline);
    const device_common::DownloadReport report =
        device_common::runClockingDownload(call.app, call.clock, source,
                                           {.clears = clear,
                                            .archive = true,
                                            .extraWrite = {},
                                            .savesEmptyList = false,
                                            .deadline = deadline});
    call.rejectedClockings = report.rejected;
    const device_common::DownloadVerdict verdict = device_common::downloadVerdict(report);
    if (verdict.carriedOut) {
        call.resultText = exporting::downloadCompleteText(verdict.saved);
        return true;
    }
    return fail(call, verdict.reason);
}

} // namespace kl::devices::face_terminal
