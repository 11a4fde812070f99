#include "devices/face_terminal/face_clockings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include <QHash>
#include <QSet>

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

// A record whose time is no number of milliseconds is read all the same, with the reason its
// time cannot be used: it is kept in the reject file, and no time range is built from it.
void readRecord(const FaceZoneRules& rules, const platform::json::JsonReader& element,
                UfaceClockingRecord& record) {
    bool numeric = false;
    const QString timeText = element.text(u"time"_s);
    const double timeMs = timeText.toDouble(&numeric);
    record.PersonId = element.text(u"personId"_s);
    record.IsPass = element.flag(u"isPass"_s);
    record.Direction = faceDirection(element.text(u"attendance.attendanceId"_s));
    record.Identity = device_common::recordIdentity(
        {record.PersonId, timeText, element.canonicalText({u"personId"_s, u"time"_s})});
    if (!numeric || !std::isfinite(timeMs) || std::fabs(timeMs) > LatestTimeMs) {
        record.TimeFault =
            u"the clocking time \"%1\" is not a time in milliseconds"_s.arg(timeText);
        return;
    }
    record.TimeMs = qint64(std::nearbyint(timeMs));
    record.LocalTime = faceLocalTime(rules, record.TimeMs);
}

// How pending records written before named a clocking: its time and person, unescaped.
QString formerIdentityOf(const UfaceClockingRecord& record) {
    return QString::number(record.TimeMs) + u'|' + record.PersonId;
}

// `spans` oldest first, those that meet joined, so that no record is listed or deleted twice.
QList<FaceTimeRange> joinedRanges(QList<FaceTimeRange> spans) {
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

QList<UfaceClockingRecord> withTime(const QList<UfaceClockingRecord>& records, bool timed) {
    QList<UfaceClockingRecord> chosen;
    std::copy_if(records.begin(), records.end(), std::back_inserter(chosen),
                 [&](const UfaceClockingRecord& record) { return record.hasTime() == timed; });
    return chosen;
}

QList<UfaceClockingRecord> timedOf(const QList<UfaceClockingRecord>& records) {
    return withTime(records, true);
}

QList<UfaceClockingRecord> untimedOf(const QList<UfaceClockingRecord>& records) {
    return withTime(records, false);
}

// The times of `records` that have one, each once, oldest first.
QList<qint64> distinctTimes(const QList<UfaceClockingRecord>& records) {
    QList<qint64> times;
    for (const UfaceClockingRecord& record : records) {
        if (record.hasTime())
            times.append(record.TimeMs);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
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
// them unsaved. They come oldest first.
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
    return joinedRanges(std::move(spans));
}

// The time ranges a terminal that lists no ranges is cleared by: one from just before to just
// after each time of `times`, so that a record it has not listed yet (stored later, out of time
// order) lies in none of them unless it shares a listed record's millisecond or the next one.
QList<FaceTimeRange> rangesAroundEach(const QList<qint64>& times) {
    QList<FaceTimeRange> spans;
    spans.reserve(times.size());
    for (const qint64 time : times)
        spans.append({time - 1, time + 1});
    return joinedRanges(std::move(spans));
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
        else if (reply.error == platform::http::HttpStoppedError)
            call.resultText = reply.error;
        return false;
    }
    call.resultText = reply.json.text(u"msg"_s);
    call.accepted = true;
    return true;
}

// The terminal's side of one download: its blocks, each with every record the terminal lists
// in the time ranges its delete takes, and the delete.
class FaceSource final : public device_common::BlockSource {
public:
    FaceSource(FaceCall& call, bool clear, qint64 blockSize, QString clockAddress,
               QDateTime deadline)
        : m_call(call), m_clear(clear), m_blockSize(blockSize),
          m_clockAddress(std::move(clockAddress)), m_deadline(std::move(deadline)) {}

    bool prepare(QString& failure) override;
    Fetched fetch(FetchedBlock& block, qsizetype saved, QString& failure) override;
    ClearAnswer clear(const QList<SinkRecord>& block) override;
    void blockDone(qint32 number, const FetchedBlock& block, const SinkResult& result) override;
    // Only a listing of its first records that shows none tells that the terminal holds
    // nothing more.
    bool listingComplete() const override { return m_clear && m_listedNothing; }

private:
    bool listBlock(QList<UfaceClockingRecord>& records);
    bool listRanges(const QList<UfaceClockingRecord>& block, qsizetype saved,
                    QList<UfaceClockingRecord>& inRanges);
    bool withinCeiling(qsizetype saved, qsizetype listed);
    bool clearHeldBack(QList<UfaceClockingRecord>& records);
    bool wholeAnswer(const QList<UfaceClockingRecord>& answer) const;
    void chooseTimesToDelete(const QList<UfaceClockingRecord>& listed);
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
    // The most records one answer of the terminal held this download: it answers at least so
    // many when it holds them, so an answer of fewer than that and than asked is all it holds.
    qsizetype m_largestAnswer = 0;
    // A listing of a range told nothing of it (a record outside it, a record of an earlier page
    // again) or left out one of the block's records: the terminal's listings of ranges tell
    // nothing, for the rest of the download, and only its first records are listed.
    bool m_ignoresRanges = false;
    // The time ranges the delete of the block fetched last takes, oldest first, and why no
    // delete may take them.
    QList<FaceTimeRange> m_ranges;
    // The latest time a clocking of the block fetched last may show.
    device_common::ClockMoment m_latest;
    QString m_refusal;
    // Records whose time is no time, which no delete can name: those this download handed
    // over and said (an answer of nothing else then ends it), and how many of the block fetched
    // last are said with it.
    QSet<QString> m_untimedSaid;
    qsizetype m_untimedToSay = 0;
    // The identities of every record handed over this download.
    QSet<QString> m_handed;
    // The last listing showed no record at all.
    bool m_listedNothing = false;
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

// The terminal's first records (its block index 0 once a delete brought the next ones to the
// front; the next index without clearing).
bool FaceSource::listBlock(QList<UfaceClockingRecord>& records) {
    if (!blnUface_DownloadClockings(m_call, m_rules, records, m_clear ? 0 : m_blockIndex,
                                    m_blockSize))
        return false;
    m_largestAnswer = std::max(m_largestAnswer, records.size());
    return true;
}

Fetched FaceSource::fetch(FetchedBlock& block, qsizetype saved, QString& failure) {
    m_latest = device_common::latestPlausibleTime(platform::Clock::now());
    m_refusal.clear();
    m_ranges.clear();
    QList<UfaceClockingRecord> records;
    if (!listBlock(records) || (m_clear && m_ignoresRanges && !clearHeldBack(records)))
        return failed(failure);
    const QList<UfaceClockingRecord> timed = timedOf(records);
    m_listedNothing = records.isEmpty();
    if (records.isEmpty() || (timed.isEmpty() && !m_untimedSaid.isEmpty()))
        return Fetched::EndOfList;
    m_untimedToSay = 0;
    for (const UfaceClockingRecord& record : untimedOf(records)) {
        if (!m_untimedSaid.contains(record.Identity)) {
            m_untimedSaid.insert(record.Identity);
            ++m_untimedToSay;
        }
    }
    if (!m_clear) {
        ++m_blockIndex;
    } else if (!timed.isEmpty() && !m_ignoresRanges) {
        m_ranges = blockTimeRanges(timed, m_latest);
        QList<UfaceClockingRecord> inRanges;
        if (!listRanges(timed, saved, inRanges))
            return failed(failure);
        // The listing has told whether the terminal keeps to ranges.
        if (!m_ignoresRanges)
            records = inRanges + untimedOf(records);
    }
    if (m_clear && m_ignoresRanges)
        chooseTimesToDelete(records);
    block.records = sinkRecords(records);
    for (const SinkRecord& record : std::as_const(block.records))
        m_handed.insert(record.identity);
    return Fetched::Block;
}

// Records left on the terminal from the block before (they shared its latest time) are all an
// answer shows once the terminal holds nothing else there: they are saved, and the delete of
// their time, left over from that block, is carried out before the terminal is listed again.
// Should the terminal show them again after that, the block handed over holds nothing new, and
// the download ends there.
bool FaceSource::clearHeldBack(QList<UfaceClockingRecord>& records) {
    if (records.isEmpty() || !wholeAnswer(records))
        return true;
    const QList<SinkRecord> shown = sinkRecords(records);
    const bool handedBefore =
        std::all_of(shown.begin(), shown.end(),
                    [&](const SinkRecord& record) { return m_handed.contains(record.identity); });
    const QList<qint64> times = distinctTimes(records);
    if (!handedBefore || times.isEmpty())
        return true;
    for (const FaceTimeRange& range : rangesAroundEach(times)) {
        if (!deleteTimeRange(m_call, range)) {
            if (m_call.resultText != platform::http::HttpStoppedError)
                m_call.resultText = u"Failed to clear!"_s;
            return false;
        }
    }
    records.clear();
    return listBlock(records);
}

// The answer holds fewer records than asked and than an answer before it: the terminal did not
// cut it short, so it holds no more than these.
bool FaceSource::wholeAnswer(const QList<UfaceClockingRecord>& answer) const {
    return answer.size() < m_blockSize && answer.size() < m_largestAnswer;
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
        m_largestAnswer = std::max(m_largestAnswer, listing.largestPage);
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

// A terminal whose listings tell nothing of a range shows only its first records; the block is
// all of them, and the delete takes each of their times apart, so that a record it has not shown
// yet, whatever its place in time, stays. Records at the block's latest time may go on past the
// end of an answer the terminal cut short: they are left for the next block, unless the answer
// holds fewer records than asked and than an answer before it (so it was not cut short), or
// they are all the answer holds and it holds fewer than asked. A block of nothing else that
// fills the answer is saved and left on the terminal, and the download ends there.
void FaceSource::chooseTimesToDelete(const QList<UfaceClockingRecord>& listed) {
    QList<qint64> times = distinctTimes(listed);
    if (times.isEmpty())
        return;
    const bool shortAnswer = listed.size() < m_blockSize;
    if (times.size() > 1 && !wholeAnswer(listed))
        times.removeLast();
    else if (!shortAnswer) {
        m_refusal = u"more clockings share one time than a block holds"_s;
        return;
    }
    m_ranges = rangesAroundEach(times);
}

// Records alike in every field the terminal gives are still told apart by their place among
// their like, so none is merged into another. A record whose local time no clocking shows is
// kept in the reject file with its reason, and deleted with its block's range like the rest; a
// record whose time is no time is kept there too, and stays on the terminal.
QList<SinkRecord> FaceSource::sinkRecords(const QList<UfaceClockingRecord>& records) const {
    QList<SinkRecord> block;
    block.reserve(records.size());
    QHash<QString, qsizetype> seen;
    for (const UfaceClockingRecord& record : records) {
        QString line = strUface_BuildTransactionLines(m_clockAddress, {record});
        line.chop(2); // the line end: the sink adds its own
        const qsizetype place = seen[record.Identity]++;
        QString reason;
        if (!line.isEmpty())
            reason = record.hasTime()
                         ? device_common::implausibleTimeReason(
                               device_common::clockMomentOf(record.LocalTime), m_latest)
                         : record.TimeFault;
        block.append(
            {.identity = device_common::recordIdentity({record.Identity, QString::number(place)}),
             .line = line,
             .rejectReason = reason,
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

// A record whose time is no time is said on every download that meets it: no delete can take
// it, so it stays on the terminal until someone removes it there.
void FaceSource::blockDone(qint32 number, const FetchedBlock& block, const SinkResult& result) {
    QString line = device_common::receivedBlockLine(number, block, result);
    if (m_untimedToSay > 0)
        line += u" > %1 without a usable time, left on the terminal"_s.arg(
            exporting::clockingCountText(m_untimedToSay));
    showFaceProgress(m_call, line);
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
    records.reserve(records.size() + list.arraySize());
    for (qsizetype i = 0; i < list.arraySize(); ++i) {
        UfaceClockingRecord record;
        readRecord(rules, list.objectAt(i), record);
        records.append(std::move(record));
    }
    call.resultText = reply.json.text(u"msg"_s);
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
