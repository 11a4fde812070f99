#include "devices/face_terminal/face_range_recheck.h"

#include <algorithm>
#include <iterator>

#include <QHash>

#include "device_common/clocking_sink.h"
#include "devices/face_terminal/face_delete_spans.h"
#include "devices/face_terminal/face_range_listing.h"
#include "platform/clock.h"

namespace kl::devices::face_terminal {

namespace {

using namespace Qt::StringLiterals;

// What a listing of the range showed again, and whether it shows all the range holds.
struct Relisting {
    QList<UfaceClockingRecord> records;
    bool vouched = false;
};

bool listPaged(const FaceRecheckTerms& terms, FaceTimeRange range,
               const FaceRecordsRead& readBefore, Relisting& relisting) {
    const auto mayGoOn = [&](qsizetype listed) {
        if (listed > device_common::ClockingSink::MaxRecords)
            terms.call.resultText = notClearedText(
                u"the terminal kept listing clockings: one time range lists more than the %1 one "
                u"download takes"_s.arg(device_common::ClockingSink::MaxRecords));
        else if (terms.deadline.isValid() && platform::Clock::nowUtc() > terms.deadline)
            terms.call.resultText = notClearedText(keptListingPastTheTimeLimitText());
        else
            return true;
        return false;
    };
    FaceRangeListing listing;
    if (!listFaceRange(terms.call, terms.rules, range, terms.blockSize, mayGoOn, listing,
                       &readBefore))
        return false;
    relisting = {listing.records, listing.tellsRange};
    return true;
}

// An answer of fewer records than asked and than the terminal ever answered holds all there is.
bool listInOneAnswer(const FaceRecheckTerms& terms, FaceTimeRange range, qsizetype answerCap,
                     const FaceRecordsRead& readBefore, Relisting& relisting) {
    QList<UfaceClockingRecord> answer;
    if (!blnUface_DownloadClockings(terms.call, terms.rules, answer, 0, terms.blockSize, range,
                                    &readBefore))
        return false;
    std::copy_if(answer.begin(), answer.end(), std::back_inserter(relisting.records),
                 [](const UfaceClockingRecord& record) { return record.hasTime(); });
    relisting.vouched =
        answer.size() < terms.blockSize && answer.size() < answerCap &&
        std::all_of(relisting.records.begin(), relisting.records.end(),
                    [&](const UfaceClockingRecord& record) { return inAnyRange(record, {range}); });
    return true;
}

// The records of `listed` that `before` does not hold, as often as it holds them fewer times;
// `leftOut` when `before` holds one that `listed` does not.
QList<UfaceClockingRecord> newAmong(const QList<UfaceClockingRecord>& listed,
                                    const QList<UfaceClockingRecord>& before, bool& leftOut) {
    QHash<QString, qsizetype> unmatched;
    for (const UfaceClockingRecord& record : before)
        ++unmatched[record.Identity];
    QList<UfaceClockingRecord> fresh;
    for (const UfaceClockingRecord& record : listed) {
        const auto match = unmatched.find(record.Identity);
        if (match != unmatched.end() && *match > 0)
            --*match;
        else
            fresh.append(record);
    }
    leftOut = std::any_of(unmatched.cbegin(), unmatched.cend(),
                          [](qsizetype count) { return count > 0; });
    return fresh;
}

// The part of `range` before `firstNew`, where `listed` shows only saved records: up to the last
// of them, or just past it where that leaves `firstNew` out, so that it goes whether the terminal
// counts the end in or out. None when no saved record lies before `firstNew`.
std::optional<FaceTimeRange> partBefore(FaceTimeRange range,
                                        const QList<UfaceClockingRecord>& listed, qint64 firstNew) {
    std::optional<qint64> lastSaved;
    for (const UfaceClockingRecord& record : listed) {
        if (record.TimeMs < firstNew)
            lastSaved = std::max(lastSaved.value_or(record.TimeMs), record.TimeMs);
    }
    if (!lastSaved)
        return std::nullopt;
    return FaceTimeRange{range.start, *lastSaved + 1 < firstNew ? *lastSaved + 1 : *lastSaved};
}

// What listing a range again right before its delete showed.
enum class Recheck {
    // Nothing but what the block's listing showed there: the whole range may go.
    AllSaved,
    // A record the block's listing did not show there, or a listing that cannot vouch for the
    // range: only the part before the first such record may go, if any. The call's result text
    // says why.
    PartSaved,
    // The listing failed or went past the download's ceilings; the call's result text says why.
    Failed,
};

// Lists `range` again; `before` is what the block's listing showed there and the terminal
// still holds. `deletable` becomes the part of the range the delete may take, if any.
Recheck listRangeAgain(const FaceRecheckTerms& terms, const FaceBlockDelete& deletion,
                       FaceTimeRange range, const QList<UfaceClockingRecord>& before,
                       std::optional<FaceTimeRange>& deletable) {
    deletable.reset();
    // What the terminal lists again as it listed it before is not read anew.
    FaceRecordsRead readBefore;
    for (const UfaceClockingRecord& record : before)
        readBefore.insert(record.Json, record);
    Relisting relisting;
    const bool listed =
        deletion.look == FaceBlockDelete::Look::RangesInOneAnswer
            ? listInOneAnswer(terms, range, deletion.answerCap, readBefore, relisting)
            : listPaged(terms, range, readBefore, relisting);
    if (!listed)
        return Recheck::Failed;
    bool leftOut = false;
    const QList<UfaceClockingRecord> fresh = newAmong(relisting.records, before, leftOut);
    if (!relisting.vouched || leftOut) {
        terms.call.resultText = u"the terminal listed the saved clockings' times otherwise right "
                                u"before their delete; the next download lists them again"_s;
        return Recheck::PartSaved;
    }
    if (fresh.isEmpty()) {
        deletable = range;
        return Recheck::AllSaved;
    }
    const qint64 firstNew =
        std::min_element(fresh.begin(), fresh.end(),
                         [](const UfaceClockingRecord& a, const UfaceClockingRecord& b) {
                             return a.TimeMs < b.TimeMs;
                         })
            ->TimeMs;
    deletable = partBefore(range, relisting.records, firstNew);
    terms.call.resultText = tookInAmongSavedText();
    return Recheck::PartSaved;
}

} // namespace

// Ranges listed in one answer each may meet at their ends: what the delete of one took is no
// longer expected in the next.
bool deleteRechecked(const FaceRecheckTerms& terms, const FaceBlockDelete& deletion,
                     const std::function<bool(FaceTimeRange)>& deleteRange, QString& failure) {
    QList<FaceTimeRange> deleted;
    for (qsizetype at = 0; at < deletion.ranges.size(); ++at) {
        QList<UfaceClockingRecord> before;
        std::copy_if(
            deletion.listed[at].begin(), deletion.listed[at].end(), std::back_inserter(before),
            [&](const UfaceClockingRecord& record) { return !inAnyRange(record, deleted); });
        std::optional<FaceTimeRange> deletable;
        const Recheck check =
            listRangeAgain(terms, deletion, deletion.ranges[at], before, deletable);
        if (check == Recheck::Failed) {
            failure = terms.call.resultText;
            return false;
        }
        const QString unsaved = terms.call.resultText;
        if (deletable && !deleteRange(*deletable)) {
            failure = u"Failed to clear! "_s + terms.call.resultText;
            return false;
        }
        if (check == Recheck::PartSaved) {
            failure = notClearedText(unsaved);
            return false;
        }
        deleted.append(*deletable);
    }
    return true;
}

} // namespace kl::devices::face_terminal
