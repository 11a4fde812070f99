#include "devices/face_terminal/face_clockings.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <QHash>

#include "base/error_numbers.h"
#include "base/status_lamps.h"
#include "command_run/run_session.h"
#include "device_common/clocking_download.h"
#include "device_common/clocking_time_plausibility.h"
#include "device_common/download_verdict.h"
#include "devices/face_terminal/face_delete_spans.h"
#include "devices/face_terminal/face_listing_strategy.h"
#include "devices/face_terminal/face_listing_walk.h"
#include "devices/face_terminal/face_range_recheck.h"
#include "devices/face_terminal/face_range_strategy.h"
#include "devices/face_terminal/face_record_reading.h"
#include "devices/face_terminal/face_whole_strategy.h"
#include "export/clocking_line.h"
#include "export/clocking_save.h"
#include "export/rejected_lines.h"
#include "model/clock_record.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/http/answer_words.h"
#include "platform/http/http_client.h"
#include "settings/clock_names.h"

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

QString findQuery(const FaceCall& call, qint64 length, qint64 index,
                  const std::optional<FaceTimeRange>& range = std::nullopt) {
    return u"/newFindRecords?personId=-1&length=%1&index=%2&"_s.arg(length).arg(index) +
           passQuery(call) +
           u"&startTime=%1&endTime=%2&model=-1&order=1"_s.arg(range ? range->start : 0)
               .arg(range ? range->end : 0);
}

// How pending records written before named a clocking: its time and person, unescaped.
QString formerIdentityOf(const UfaceClockingRecord& record) {
    return QString::number(record.TimeMs) + u'|' +
           (record.EarlierPersonId.isEmpty() ? record.PersonId : record.EarlierPersonId);
}

// The words of a request that failed: its own, or `otherwise` for a status that has none.
QString failureWordsOr(const FaceReply& reply, const QString& otherwise) {
    const QString words = faceFailureText(reply);
    return words.isEmpty() ? otherwise : words;
}

bool deleteTimeRange(FaceCall& call, FaceTimeRange range) {
    call.services.lamps.subShowClockSendLight();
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

// The terminal's side of one download: a listing strategy gives its blocks, each with the
// delete its clear sends once the block is saved. A terminal that keeps to the time ranges of its
// listings is read at its first records and cleared block by block (FaceRangeStrategy); one that
// keeps to no range, and every terminal a download that does not clear reads, is read whole
// (FaceWholeStrategy), the clear of a reading's last block deleting what the reading showed.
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
    const device_common::LeftOnDevice& left() const { return m_left; }
    bool listingComplete() const override { return m_listing && m_listing->listedWhole(); }
    // What the first answer of the terminal's whole listing said it holds.
    qint64 claimedCount() const override { return m_call.clockingsHeld.value_or(0); }

private:
    FaceListingStrategy::Step listNext(FaceListedBlock& listed, qsizetype saved);
    // Sends the delete of the block fetched last: false, with the reason, when the terminal may
    // hold some of its records still.
    bool deleteBlock(const FaceBlockDelete& deletion, QString& failure);
    // The delete of a whole reading's spans of saved times (FaceBlockDelete::Look::WholeListing).
    bool deleteWholeReading(const QList<FaceTimeRange>& ranges, QString& failure);
    // Before the delete of a whole reading: no record in `ranges` came in since the reading.
    bool nothingNewIn(const QList<FaceTimeRange>& ranges);
    // After the delete of a whole reading: the terminal lists none of `ranges`' records first.
    bool letGo(const QList<FaceTimeRange>& ranges);
    QList<SinkRecord> sinkRecords(const QList<FaceHandedRecord>& records);

    FaceCall& m_call;
    bool m_clear;
    qint64 m_blockSize;
    QString m_clockAddress;
    QDateTime m_deadline;
    FaceZoneRules m_rules;
    FaceHandover m_handover;
    std::unique_ptr<FaceListingStrategy> m_listing;
    // What the clear of the block fetched last deletes.
    FaceBlockDelete m_deletion;
    // The latest time a clocking of the block fetched last may show.
    device_common::ClockMoment m_latest;
    // Records whose time is no time, which no delete can name, this download handed over.
    qsizetype m_untimedMet = 0;
    device_common::LeftOnDevice m_left;
};

bool FaceSource::prepare(QString& failure) {
    const model::TimeZoneRecord* zone = faceClockZone(m_call, DownloadProcedure);
    if (!zone) {
        failure = m_call.resultText;
        return false;
    }
    if (!readFaceZoneRules(*zone, m_rules, failure)) {
        reportFaceFault(m_call.services.errors, DownloadProcedure, base::ErrorNumber::TypeMismatch,
                        failure);
        return false;
    }
    const FaceListingTerms terms{m_call, m_rules, m_blockSize};
    if (m_clear)
        m_listing = std::make_unique<FaceRangeStrategy>(terms, m_handover, m_deadline);
    else
        m_listing = std::make_unique<FaceWholeStrategy>(terms, m_handover, false);
    return true;
}

Fetched FaceSource::fetch(FetchedBlock& block, qsizetype saved, QString& failure) {
    m_latest = device_common::latestPlausibleTime(platform::Clock::now());
    m_deletion = {};
    FaceListedBlock listed;
    const FaceListingStrategy::Step step = listNext(listed, saved);
    if (step == FaceListingStrategy::Step::Failed) {
        failure = m_call.resultText;
        return Fetched::Failed;
    }
    if (step == FaceListingStrategy::Step::End)
        return Fetched::EndOfList;
    m_deletion = listed.deletion;
    block.records = sinkRecords(listed.records);
    block.answers += listed.pagesKept;
    block.heldBack = listed.recordsKept;
    return Fetched::Block;
}

// A terminal found to keep to no range is read whole from where its listing stands.
FaceListingStrategy::Step FaceSource::listNext(FaceListedBlock& listed, qsizetype saved) {
    const FaceListingStrategy::Step step = m_listing->next(listed, m_latest, saved);
    if (step != FaceListingStrategy::Step::KeepsToNoRange)
        return step;
    m_listing = m_listing->readWholeFromHere();
    return m_listing->next(listed, m_latest, saved);
}

// Records alike in every field the terminal gives are still told apart by their place among
// their like, so none is merged into another. A record whose local time no clocking shows is
// kept in the reject file with its reason, and deleted with its block's range like the rest, as
// is one holding what cannot be read as sent; a record whose time is no time is kept there too,
// and stays on the terminal.
QList<SinkRecord> FaceSource::sinkRecords(const QList<FaceHandedRecord>& records) {
    QList<SinkRecord> block;
    block.reserve(records.size());
    for (const auto& [record, identity, earlierIdentity] : records) {
        QString line = strUface_BuildTransactionLines(m_clockAddress, {record});
        line.chop(2); // the line end: the sink adds its own
        QString reason;
        if (!line.isEmpty() && !record.hasTime())
            reason = record.TimeFault;
        else if (!line.isEmpty() && !record.Oddity.isEmpty())
            reason = u"the clocking holds "_s + record.Oddity;
        else if (!line.isEmpty())
            reason = device_common::implausibleTimeReason(
                device_common::clockMomentOf(record.LocalTime), m_latest);
        if (!record.hasTime())
            ++m_untimedMet;
        block.append({.identity = identity,
                      .line = line,
                      .rejectReason = reason,
                      .formerIdentity = formerIdentityOf(record),
                      .name = {},
                      .leftOnDevice = !record.hasTime(),
                      .earlierIdentity = earlierIdentity});
    }
    return block;
}

ClearAnswer FaceSource::clear(const QList<SinkRecord>&) {
    QString failure;
    if (!deleteBlock(m_deletion, failure))
        return {false, failure};
    return {true, {}};
}

bool FaceSource::deleteBlock(const FaceBlockDelete& deletion, QString& failure) {
    const QString kept = m_call.resultText;
    const bool deleted =
        deletion.look == FaceBlockDelete::Look::WholeListing
            ? deleteWholeReading(deletion.ranges, failure)
            : deleteRechecked(
                  {m_call, m_rules, m_blockSize, m_deadline}, deletion,
                  [&](FaceTimeRange range) { return deleteTimeRange(m_call, range); }, failure);
    if (!deleted)
        return false;
    m_call.resultText = kept;
    if (deletion.refusal.isEmpty())
        return true;
    failure = notClearedText(deletion.refusal);
    return false;
}

bool FaceSource::deleteWholeReading(const QList<FaceTimeRange>& ranges, QString& failure) {
    if (!nothingNewIn(ranges)) {
        failure = m_call.resultText;
        return false;
    }
    for (const FaceTimeRange& range : ranges) {
        if (!deleteTimeRange(m_call, range)) {
            failure = notClearedText(m_call.resultText);
            return false;
        }
    }
    if (letGo(ranges))
        return true;
    failure = m_call.resultText;
    return false;
}

// The whole listing, read right before the delete of what a reading showed, holds no record in
// `ranges` that the reading did not hand over: one the terminal took in since, stamped among
// the saved times (its clock set back, a late store), would go with the delete unsaved. A
// listing that shifted meanwhile may have pushed such a record past the reading unseen.
bool FaceSource::nothingNewIn(const QList<FaceTimeRange>& ranges) {
    FaceListingWalk walk(m_call, m_rules, m_blockSize, 0);
    QList<UfaceClockingRecord> page;
    for (;;) {
        // A terminal that keeps on listing is held to the time limit, as STOP is to its next
        // request.
        if (m_deadline.isValid() && platform::Clock::nowUtc() > m_deadline) {
            m_call.resultText = notClearedText(keptListingPastTheTimeLimitText());
            return false;
        }
        const FaceListingWalk::Step step = walk.next(page);
        if (step == FaceListingWalk::Step::Failed)
            return false;
        if (step == FaceListingWalk::Step::NoWayPast) {
            m_call.resultText = notClearedText(
                u"the terminal's listing no longer gives a page past its first %1"_s.arg(
                    walk.listed()));
            return false;
        }
        if (step == FaceListingWalk::Step::End && !walk.shifted())
            return true;
        if (step == FaceListingWalk::Step::End || m_handover.holdsNewIn(page, ranges)) {
            m_call.resultText = notClearedText(tookInAmongSavedText());
            return false;
        }
    }
}

// A terminal that answers the delete and keeps the records shows them again at once.
bool FaceSource::letGo(const QList<FaceTimeRange>& ranges) {
    QList<UfaceClockingRecord> first;
    if (!blnUface_DownloadClockings(m_call, m_rules, first, 0, m_blockSize))
        return false;
    if (std::none_of(first.begin(), first.end(),
                     [&](const UfaceClockingRecord& record) { return inAnyRange(record, ranges); }))
        return true;
    m_call.resultText = notClearedText(keptWhatItWasToldToDeleteText());
    return false;
}

// A record whose time is no time is said on every download that meets it: no delete can take
// it, so it stays on the terminal until someone removes it there.
void FaceSource::blockDone(qint32 number, const FetchedBlock& block, const SinkResult& result) {
    showFaceProgress(m_call, m_left.blockDone(number, block, result,
                                              u"without a usable time, left on the terminal"_s));
}

bool fail(FaceCall& call, const QString& reason) {
    call.resultText = reason;
    return false;
}

// The block size the settings give; false, with the reason, when it is no size a block has.
bool readBlockSize(FaceCall& call, qint64& blockSize) {
    const QString setting = call.services.settings.PaginationSize.trimmed();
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
        reportFaceFault(call.services.errors, FetchProcedure, base::ErrorNumber::TypeMismatch,
                        failure);
        call.resultText = failure;
        return false;
    }
    return blnUface_DownloadClockings(call, rules, records, index, length, range);
}

bool blnUface_DownloadClockings(FaceCall& call, const FaceZoneRules& rules,
                                QList<UfaceClockingRecord>& records, qint64 index, qint64 length,
                                const std::optional<FaceTimeRange>& range,
                                const FaceRecordsRead* readBefore) {
    const FaceReply reply = queryGet(call, FetchProcedure, FacePort::Clock,
                                     findQuery(call, length, index, range), {true, true});
    if (reply.status != 200) {
        call.resultText = failureWordsOr(reply, NotSupported);
        return false;
    }
    if (platform::http::judgeAnswer(reply.status, reply.body, platform::http::AnswerRead::Json) ==
        platform::http::AnswerVerdict::NotTheAnswer) {
        call.resultText = notTerminalAnswerText(reply) + u": no clockings taken"_s;
        return false;
    }
    const platform::json::JsonReader answer = readableListing(reply.body);
    const platform::json::JsonReader list = answer.at(u"data.records"_s);
    // An answer that is not a JSON object, or whose records are no list, tells nothing of what
    // the terminal holds: taken as "no records" it would end the download as complete.
    if (!answer.isPresent() || (list.isPresent() && !list.isArray())) {
        call.resultText = u"The terminal's answer could not be read: no clockings taken"_s;
        reportFaceFault(call.services.errors, FetchProcedure, base::ErrorNumber::TypeMismatch,
                        u"Type mismatch: "_s + call.resultText);
        return false;
    }
    if (!listingTaken(call, reply, answer))
        return false;
    if (!range && index == 0 && !call.clockingsHeld)
        call.clockingsHeld = heldCount(answer);
    records.reserve(records.size() + list.arraySize());
    for (qsizetype i = 0; i < list.arraySize(); ++i)
        records.append(listedFaceRecord(rules, list.objectAt(i), readBefore));
    call.resultText = messageOf(answer);
    call.accepted = true;
    return true;
}

bool blnUface_DeleteClockings(FaceCall& call, const QList<UfaceClockingRecord>& records,
                              std::optional<qint64> keepFrom) {
    if (records.isEmpty()) {
        reportFaceFault(call.services.errors, DeleteProcedure,
                        base::ErrorNumber::SubscriptOutOfRange,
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
    const platform::json::JsonReader answer = readableListing(reply.body);
    call.resultText = answer.text(u"msg"_s);
    if (answer.arraySize(u"data.records"_s) > 0)
        pending = u"True"_s;
    call.accepted = true;
    return true;
}

bool blnUface_GetClockings(device_common::ClockingStore& clockings, FaceCall& call, bool clear,
                           FaceDownload& download) {
    platform::pumpEvents();
    qint64 blockSize = LargestBlock;
    if (!readBlockSize(call, blockSize))
        return false;
    QString clockAddress;
    QString failure;
    if (!settings::formatClockAddress(call.session.clock.SiteNumber, call.session.clock.ClockNumber,
                                      clockAddress, failure)) {
        reportFaceFault(call.services.errors, DownloadProcedure, base::ErrorNumber::TypeMismatch,
                        failure);
        return fail(call, failure);
    }
    FaceSource source(call, clear, blockSize, clockAddress, call.session.deadline);
    const device_common::DownloadReport report = device_common::runClockingDownload(
        clockings, call.session, source,
        {.clears = clear, .archive = true, .extraWrite = {}, .savesEmptyList = false});
    model::DownloadVerdict verdict = device_common::downloadVerdict(report);
    // The records left on the terminal are said once, in words of their own (untimedLeftText),
    // not again among those the download kept aside.
    source.left().takeOutOf(verdict);
    download = {verdict, source.untimedLeft()};
    if (verdict.carriedOut) {
        call.resultText = exporting::downloadCompleteText(verdict.counts->saved);
        if (download.untimedLeft > 0)
            call.resultText += u"; "_s + untimedLeftText(download.untimedLeft);
        return true;
    }
    return fail(call, verdict.reason);
}

} // namespace kl::devices::face_terminal
