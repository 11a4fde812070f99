#include "devices/face_terminal/face_clockings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>

#include <QHash>
#include <QSet>

#include "base/error_numbers.h"
#include "device_common/clocking_download.h"
#include "device_common/clocking_time_plausibility.h"
#include "device_common/download_verdict.h"
#include "device_common/record_identity.h"
#include "devices/face_terminal/face_listing_walk.h"
#include "devices/face_terminal/face_range_listing.h"
#include "export/clocking_line.h"
#include "export/clocking_save.h"
#include "export/rejected_lines.h"
#include "command_run/run_session.h"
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

// Where a delete's time ranges go: one for the records whose time a clocking may show, and apart
// from it one for those stamped before that and one for those stamped after the latest time a
// clocking may show. A single range from an odd record to the others would span the present,
// where the terminal stamps the clockings people make while the download runs: the delete would
// take them unsaved. Each range runs from just before its earliest record to just after its
// latest, so that the terminal's reading of the range's ends cannot cut one of them off.
class DeleteSpans {
public:
    void add(const UfaceClockingRecord& record, const device_common::ClockMoment& latest) {
        const device_common::ClockMoment moment = device_common::clockMomentOf(record.LocalTime);
        const Group group = device_common::implausibleTimeReason(moment, latest).isEmpty()
                                ? Plausible
                            : moment > latest ? Later
                                              : Earlier;
        std::optional<FaceTimeRange>& span = m_spans[group];
        if (!span)
            span = FaceTimeRange{record.TimeMs - 1, record.TimeMs + 1};
        span->start = std::min(span->start, record.TimeMs - 1);
        span->end = std::max(span->end, record.TimeMs + 1);
    }

    bool isEmpty() const {
        return std::none_of(m_spans.begin(), m_spans.end(),
                            [](const std::optional<FaceTimeRange>& span) { return bool(span); });
    }

    // Oldest first, those that meet joined.
    QList<FaceTimeRange> ranges() const {
        QList<FaceTimeRange> spans;
        for (const std::optional<FaceTimeRange>& span : m_spans) {
            if (span)
                spans.append(*span);
        }
        return joinedRanges(std::move(spans));
    }

private:
    enum Group { Earlier, Plausible, Later };
    std::array<std::optional<FaceTimeRange>, 3> m_spans;
};

// The time ranges the delete of `block` takes.
QList<FaceTimeRange> blockTimeRanges(const QList<UfaceClockingRecord>& block,
                                     const device_common::ClockMoment& latest) {
    DeleteSpans spans;
    for (const UfaceClockingRecord& record : block)
        spans.add(record, latest);
    return spans.ranges();
}

// The distinct times of `block`, oldest first, apart for each range DeleteSpans would give.
QList<QList<qint64>> timeGroups(const QList<UfaceClockingRecord>& block,
                                const device_common::ClockMoment& latest) {
    QList<QList<qint64>> groups;
    for (const FaceTimeRange& range : blockTimeRanges(block, latest)) {
        QList<qint64> times;
        for (const UfaceClockingRecord& record : block) {
            if (record.TimeMs > range.start && record.TimeMs < range.end)
                times.append(record.TimeMs);
        }
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        groups.append(times);
    }
    return groups;
}

bool inAnyRange(const UfaceClockingRecord& record, const QList<FaceTimeRange>& ranges) {
    return record.hasTime() &&
           std::any_of(ranges.begin(), ranges.end(), [&](const FaceTimeRange& range) {
               return record.TimeMs >= range.start && record.TimeMs <= range.end;
           });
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

// The words of a request that failed: its own, or `otherwise` for a status that has none.
QString failureWordsOr(const FaceReply& reply, const QString& otherwise) {
    const QString words = faceFailureText(reply);
    return words.isEmpty() ? otherwise : words;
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
        call.resultText = failureWordsOr(reply, NotSupported);
        return false;
    }
    call.resultText = reply.json.text(u"msg"_s);
    call.accepted = true;
    return true;
}

// The terminal's side of one download. A terminal that keeps to the time ranges of its listings
// is read at its first records and cleared block by block: each block holds every record the
// terminal lists in the time ranges its delete takes. One that keeps to no range is read whole,
// page after page, and cleared once it is: only then can no record it has not shown lie in a
// range of the delete.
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

    // Records without a usable time this download met: the terminal holds them all still.
    qsizetype untimedLeft() const { return m_untimedMet; }
    bool listingComplete() const override { return m_listedWhole; }

private:
    Fetched fetchByRanges(FetchedBlock& block, qsizetype saved, QString& failure);
    Fetched fetchByWalk(FetchedBlock& block, QString& failure);
    // Deletes what the whole listing read since the last such delete showed, all of it saved.
    bool deleteWalked();
    // What listing the block's time ranges told of the terminal: each range whole, that its
    // index gives no page past the first, or that it keeps to no range.
    enum class RangeReading { Whole, OnePage, Ignored };
    bool listRanges(const QList<UfaceClockingRecord>& block, qsizetype saved,
                    QList<UfaceClockingRecord>& inRanges, RangeReading& reading);
    bool listOnePageRanges(const QList<UfaceClockingRecord>& block,
                           QList<UfaceClockingRecord>& listed, bool& ignored);
    Fetched readWholeFrom(FaceListingWalk head, const QList<UfaceClockingRecord>& page,
                          FetchedBlock& block);
    bool withinCeiling(qsizetype saved, qsizetype listed);
    // Hands over `records` but those handed before this download (with `timedAgain`, records
    // with a time are handed again: a terminal that keeps them after their delete is told by
    // the block that holds nothing new).
    Fetched hand(FetchedBlock& block, const QList<UfaceClockingRecord>& records, bool timedAgain);
    QList<SinkRecord> sinkRecords(const QList<UfaceClockingRecord>& records) const;
    // `records` holds one this download did not hand over yet.
    bool holdsNew(const QList<UfaceClockingRecord>& records) const {
        const QList<SinkRecord> sink = sinkRecords(records);
        return std::any_of(sink.begin(), sink.end(), [&](const SinkRecord& record) {
            return !m_handed.contains(record.identity);
        });
    }
    FaceListingWalk newWalk() const {
        return FaceListingWalk(m_call, m_rules, m_blockSize, m_largestAnswer);
    }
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
    // The most records one answer of the terminal held this download: it answers at least so
    // many when it holds them, so an answer of fewer than that and than asked is all it holds.
    qsizetype m_largestAnswer = 0;
    // A listing of a range told nothing of it (a record outside it, a record of an earlier page
    // again) or left out one of the block's records: the terminal keeps to no range, and is read
    // whole by m_walk from then on (as is every terminal by a download that does not clear).
    bool m_ignoresRanges = false;
    std::optional<FaceListingWalk> m_walk;
    // A listing of a range repeated a record of its page before: the terminal keeps to ranges but
    // its index gives no later page, so each range is listed in one answer.
    bool m_onePageRanges = false;
    // The time ranges the delete of the block fetched last takes, oldest first, and why it
    // leaves some of the block's records on the terminal.
    QList<FaceTimeRange> m_ranges;
    QString m_refusal;
    // What the walk handed over since its last delete, and whether its reading now did.
    DeleteSpans m_walked;
    bool m_roundHanded = false;
    // The latest time a clocking of the block fetched last may show.
    device_common::ClockMoment m_latest;
    // Records whose time is no time, which no delete can name: how many this download handed
    // over, and how many of the block fetched last.
    qsizetype m_untimedMet = 0;
    qsizetype m_untimedToSay = 0;
    // The identities of every record handed over this download.
    QSet<QString> m_handed;
    // The last listing was read to its end: the terminal holds no record it did not show.
    bool m_listedWhole = false;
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
    m_ranges.clear();
    m_refusal.clear();
    m_untimedToSay = 0;
    if (!m_clear || m_ignoresRanges)
        return fetchByWalk(block, failure);
    return fetchByRanges(block, saved, failure);
}

// The terminal's first records, past those this download handed over already that no delete can
// take (their time is no time): the first page that holds a record with a time, or one not
// handed over yet.
Fetched FaceSource::fetchByRanges(FetchedBlock& block, qsizetype saved, QString& failure) {
    FaceListingWalk head = newWalk();
    QList<UfaceClockingRecord> page;
    for (;;) {
        const FaceListingWalk::Step step = head.next(page);
        m_largestAnswer = std::max(m_largestAnswer, head.largestPage());
        if (step == FaceListingWalk::Step::Failed)
            return failed(failure);
        if (step == FaceListingWalk::Step::End) {
            m_listedWhole = !head.shifted();
            return Fetched::EndOfList;
        }
        if (step == FaceListingWalk::Step::NoWayPast) {
            m_call.resultText = u"%1 without a usable time block the terminal: its listing gives "
                                u"no way past them, so the clockings behind them cannot be "
                                u"reached; remove them on the terminal (%2 holds them)"_s.arg(
                                    exporting::clockingCountText(head.listed()),
                                    exporting::RejectedTransactionsFile);
            return failed(failure);
        }
        if (!timedOf(page).isEmpty() || holdsNew(page))
            break;
    }
    const QList<UfaceClockingRecord> timed = timedOf(page);
    if (timed.isEmpty())
        return hand(block, page, true);
    QList<UfaceClockingRecord> inRanges;
    if (!m_onePageRanges) {
        m_ranges = blockTimeRanges(timed, m_latest);
        RangeReading reading = RangeReading::Whole;
        if (!listRanges(timed, saved, inRanges, reading))
            return failed(failure);
        if (reading == RangeReading::Whole)
            return hand(block, inRanges + untimedOf(page), true);
        m_ranges.clear();
        if (reading == RangeReading::Ignored)
            return readWholeFrom(std::move(head), page, block);
        m_onePageRanges = true;
    }
    bool ignored = false;
    if (!listOnePageRanges(timed, inRanges, ignored))
        return failed(failure);
    if (ignored)
        return readWholeFrom(std::move(head), page, block);
    return hand(block, inRanges + untimedOf(page), true);
}

// The listing has shown that the terminal keeps to no range: it is read whole from here on,
// starting with `page`, where `head` stands.
Fetched FaceSource::readWholeFrom(FaceListingWalk head, const QList<UfaceClockingRecord>& page,
                                  FetchedBlock& block) {
    m_ranges.clear();
    m_refusal.clear();
    m_ignoresRanges = true;
    m_walk.emplace(std::move(head));
    return hand(block, page, false);
}

// A terminal that keeps to ranges but lists none past its first page: the block's times are
// deleted by ranges each listed whole in one answer (fewer records than asked and than an
// answer before), a range that fills its answer split in two by the block's times, so that no
// record the terminal has not shown lies in one. `ignored` once a listing holds a record
// outside its range, or leaves out one of the block's.
bool FaceSource::listOnePageRanges(const QList<UfaceClockingRecord>& block,
                                   QList<UfaceClockingRecord>& listed, bool& ignored) {
    listed.clear();
    QList<QList<qint64>> pending = timeGroups(block, m_latest);
    while (!pending.isEmpty()) {
        const QList<qint64> times = pending.takeFirst();
        const FaceTimeRange range{times.first() - 1, times.last() + 1};
        QList<UfaceClockingRecord> answer;
        if (!blnUface_DownloadClockings(m_call, m_rules, answer, 0, m_blockSize, range))
            return false;
        const QList<UfaceClockingRecord> found = timedOf(answer);
        if (std::any_of(found.begin(), found.end(), [&](const UfaceClockingRecord& record) {
                return !inAnyRange(record, {range});
            })) {
            ignored = true;
            return true;
        }
        const bool whole = answer.size() < m_blockSize && answer.size() < m_largestAnswer;
        m_largestAnswer = std::max(m_largestAnswer, answer.size());
        if (whole) {
            listed += found;
            m_ranges.append(range);
        } else if (times.size() > 1) {
            pending.prepend(times.mid(times.size() / 2));
            pending.prepend(times.first(times.size() / 2));
        } else {
            // Saved with the block, and left on the terminal.
            m_refusal = u"more clockings share one time than a block holds"_s;
            for (const UfaceClockingRecord& record : block) {
                if (record.TimeMs == times.first())
                    listed.append(record);
            }
        }
    }
    m_ranges = joinedRanges(m_ranges);
    ignored = !listsEvery(listed, block);
    return true;
}

// The next records of the whole listing. Once it is read to its end, everything it showed is
// saved, so every record the terminal holds at those times is: the delete takes them, and the
// listing is read again for what came in meanwhile, until a reading shows nothing new.
Fetched FaceSource::fetchByWalk(FetchedBlock& block, QString& failure) {
    if (!m_walk)
        m_walk.emplace(newWalk());
    QList<UfaceClockingRecord> page;
    for (;;) {
        const FaceListingWalk::Step step = m_walk->next(page);
        m_largestAnswer = std::max(m_largestAnswer, m_walk->largestPage());
        if (step == FaceListingWalk::Step::Failed)
            return failed(failure);
        if (step == FaceListingWalk::Step::NoWayPast) {
            m_call.resultText =
                m_clear ? NotCleared + u"the terminal keeps to no time range and its listing "
                                       u"gives no page past its first %1, so a delete could take "
                                       u"clockings it has not shown"_s.arg(m_walk->listed())
                        : u"the terminal's listing gives no page past its first %1"_s.arg(
                              m_walk->listed());
            return failed(failure);
        }
        if (step == FaceListingWalk::Step::Page) {
            const Fetched handed = hand(block, page, false);
            if (!block.records.isEmpty())
                return handed;
            continue;
        }
        if (!m_clear) {
            // A record that came in meanwhile may have pushed one past the reading unseen.
            m_listedWhole = !m_walk->shifted();
            return Fetched::EndOfList;
        }
        // A record that came in before the place the reading had reached may have pushed one
        // past it unseen: the listing is read again before anything is deleted.
        const bool readAgainFirst = m_walk->shifted() && m_roundHanded;
        if (!readAgainFirst) {
            if (m_walked.isEmpty()) {
                m_listedWhole = true;
                return Fetched::EndOfList;
            }
            if (!deleteWalked())
                return failed(failure);
        }
        m_walk.emplace(newWalk());
        m_roundHanded = false;
    }
}

bool FaceSource::deleteWalked() {
    const QList<FaceTimeRange> ranges = m_walked.ranges();
    m_walked = {};
    const command_run::CancelToken::Hold clearing(m_call.session.cancel);
    for (const FaceTimeRange& range : ranges) {
        if (!deleteTimeRange(m_call, range)) {
            m_call.resultText = NotCleared + m_call.resultText;
            return false;
        }
    }
    // A terminal that answers the delete and keeps the records shows them again at once.
    QList<UfaceClockingRecord> first;
    if (!blnUface_DownloadClockings(m_call, m_rules, first, 0, m_blockSize))
        return false;
    if (std::none_of(first.begin(), first.end(),
                     [&](const UfaceClockingRecord& record) { return inAnyRange(record, ranges); }))
        return true;
    m_call.resultText = NotCleared + u"it still lists clockings it was told to delete"_s;
    return false;
}

Fetched FaceSource::hand(FetchedBlock& block, const QList<UfaceClockingRecord>& records,
                         bool timedAgain) {
    const QList<SinkRecord> sink = sinkRecords(records);
    for (qsizetype at = 0; at < records.size(); ++at) {
        const bool timed = records[at].hasTime();
        if (m_handed.contains(sink[at].identity) && !(timed && timedAgain))
            continue;
        block.records.append(sink[at]);
        m_handed.insert(sink[at].identity);
        m_roundHanded = m_roundHanded || bool(m_walk);
        if (!timed) {
            ++m_untimedMet;
            ++m_untimedToSay;
        } else if (m_walk && m_clear) {
            m_walked.add(records[at], m_latest);
        }
    }
    return Fetched::Block;
}

// The delete takes every record in its time ranges, saved or not: the terminal lists each
// range whole first, and every record it lists there is saved with the block. A listing that
// holds a record outside its range, or ranges that leave out a record of the block, tell that
// the terminal keeps to no range; one that lists a record of an earlier page again, that its
// index does not count pages.
bool FaceSource::listRanges(const QList<UfaceClockingRecord>& block, qsizetype saved,
                            QList<UfaceClockingRecord>& inRanges, RangeReading& reading) {
    inRanges.clear();
    reading = RangeReading::Whole;
    for (const FaceTimeRange& range : m_ranges) {
        FaceRangeListing listing;
        const auto mayGoOn = [&](qsizetype listed) {
            return withinCeiling(saved, inRanges.size() + listed);
        };
        if (!listFaceRange(m_call, m_rules, range, m_blockSize, mayGoOn, listing))
            return false;
        m_largestAnswer = std::max(m_largestAnswer, listing.largestPage);
        inRanges += listing.records;
        if (!listing.tellsRange) {
            reading = listing.outsideRange ? RangeReading::Ignored : RangeReading::OnePage;
            return true;
        }
    }
    if (!listsEvery(inRanges, block))
        reading = RangeReading::Ignored;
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

// A terminal read whole is cleared when its listing ends, once every block of it is saved.
ClearAnswer FaceSource::clear(const QList<SinkRecord>&) {
    const QString kept = m_call.resultText;
    for (const FaceTimeRange& range : m_ranges) {
        if (!deleteTimeRange(m_call, range))
            return {false, u"Failed to clear! "_s + m_call.resultText};
    }
    m_call.resultText = kept;
    if (!m_refusal.isEmpty())
        return {false, NotCleared + m_refusal};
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

QString untimedLeftText(qsizetype count) {
    return u"%1 without a usable time left on the terminal: remove them there (%2 holds them)"_s
        .arg(exporting::clockingCountText(count), exporting::RejectedTransactionsFile);
}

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
        call.resultText = failureWordsOr(reply, NotSupported);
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
        call.resultText = failureWordsOr(reply, NotSupported);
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
    FaceSource source(call, clear, blockSize, clockAddress, call.session.deadline);
    const device_common::DownloadReport report = device_common::runClockingDownload(
        call.app, call.session, source,
        {.clears = clear, .archive = true, .extraWrite = {}, .savesEmptyList = false});
    const model::DownloadVerdict verdict = device_common::downloadVerdict(report);
    call.download = verdict;
    call.untimedLeft = source.untimedLeft();
    if (verdict.carriedOut) {
        call.resultText = exporting::downloadCompleteText(verdict.counts->saved);
        if (call.untimedLeft > 0)
            call.resultText += u"; "_s + untimedLeftText(call.untimedLeft);
        return true;
    }
    return fail(call, verdict.reason);
}

} // namespace kl::devices::face_terminal
