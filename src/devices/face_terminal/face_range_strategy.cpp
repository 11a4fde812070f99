#include "devices/face_terminal/face_range_strategy.h"

#include <algorithm>
#include <iterator>

#include <QHash>

#include "device_common/clocking_sink.h"
#include "devices/face_terminal/face_delete_spans.h"
#include "devices/face_terminal/face_range_listing.h"
#include "devices/face_terminal/face_whole_strategy.h"
#include "export/clocking_save.h"
#include "export/rejected_lines.h"
#include "platform/clock.h"

namespace kl::devices::face_terminal {

namespace {

using namespace Qt::StringLiterals;
using device_common::ClockMoment;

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

QList<UfaceClockingRecord> allOf(const QList<QList<UfaceClockingRecord>>& lists) {
    QList<UfaceClockingRecord> all;
    for (const QList<UfaceClockingRecord>& list : lists)
        all += list;
    return all;
}

// The time ranges the delete of `block` takes.
QList<FaceTimeRange> blockTimeRanges(const QList<UfaceClockingRecord>& block,
                                     const ClockMoment& latest) {
    DeleteSpans spans;
    for (const UfaceClockingRecord& record : block)
        spans.add(record, latest);
    return spans.ranges();
}

// The distinct times of `block`, oldest first, apart for each range DeleteSpans would give.
QList<QList<qint64>> timeGroups(const QList<UfaceClockingRecord>& block,
                                const ClockMoment& latest) {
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

} // namespace

FaceRangeStrategy::FaceRangeStrategy(FaceListingTerms terms, FaceHandover& handover,
                                     QDateTime deadline)
    : m_terms(terms), m_handover(handover), m_deadline(std::move(deadline)) {}

// The delete takes every record in its time ranges, saved or not: the terminal lists each
// range whole first, and every record it lists there is saved with the block.
FaceListingStrategy::Step FaceRangeStrategy::next(FaceListedBlock& block, const ClockMoment& latest,
                                                  qsizetype saved) {
    // A terminal that keeps what it answered as deleted holds its pages where they were: the walk
    // goes on from the block before. One that deletes them is read from its head again.
    if (!m_keepsDeleted || !m_walk)
        m_walk.emplace(m_terms.call, m_terms.rules, m_terms.blockSize, m_largestAnswer);
    FaceListingWalk& head = *m_walk;
    QList<UfaceClockingRecord> page;
    const Step first = readHead(head, page, block);
    if (first != Step::Block)
        return first;
    const QList<UfaceClockingRecord> timed = timedOf(page);
    if (timed.isEmpty()) {
        block.records = m_handover.take(page, true);
        return Step::Block;
    }
    if (!m_onePageRanges) {
        const QList<FaceTimeRange> ranges = blockTimeRanges(timed, latest);
        QList<QList<UfaceClockingRecord>> inRanges;
        RangeReading reading = RangeReading::Whole;
        if (!listRanges(ranges, timed, saved, inRanges, reading))
            return Step::Failed;
        if (reading == RangeReading::Whole) {
            block.records = m_handover.take(allOf(inRanges) + untimedOf(page), true);
            block.deletion.ranges = ranges;
            block.deletion.listed = inRanges;
            return Step::Block;
        }
        if (reading == RangeReading::Ignored)
            return keepsToNoRange(std::move(*m_walk), page);
        m_onePageRanges = true;
    }
    QList<UfaceClockingRecord> inRanges;
    FaceBlockDelete deletion;
    bool ignored = false;
    if (!listOnePageRanges(timed, latest, inRanges, deletion, ignored))
        return Step::Failed;
    if (ignored)
        return keepsToNoRange(std::move(*m_walk), page);
    block.records = m_handover.take(inRanges + untimedOf(page), true);
    block.deletion = deletion;
    return Step::Block;
}

// The first page that holds a record not handed over yet, past the records this download handed
// over already: those no delete can take (their time is no time), and those it had deleted that
// the terminal keeps all the same, whose pages `block` counts.
FaceListingStrategy::Step FaceRangeStrategy::readHead(FaceListingWalk& head,
                                                      QList<UfaceClockingRecord>& page,
                                                      FaceListedBlock& block) {
    for (;;) {
        const FaceListingWalk::Step step = head.next(page);
        m_largestAnswer = std::max(m_largestAnswer, head.largestPage());
        if (step == FaceListingWalk::Step::Failed)
            return Step::Failed;
        if (step == FaceListingWalk::Step::End && m_keepsDeleted) {
            m_terms.call.resultText = notClearedText(keptWhatItWasToldToDeleteText());
            return Step::Failed;
        }
        if (step == FaceListingWalk::Step::End) {
            m_listedWhole = !head.shifted();
            return Step::End;
        }
        if (step == FaceListingWalk::Step::NoWayPast) {
            m_terms.call.resultText =
                u"%1 without a usable time block the terminal: its listing gives no way past "
                u"them, so the clockings behind them cannot be reached; remove them on the "
                u"terminal (%2 holds them)"_s.arg(exporting::clockingCountText(head.listed()),
                                                  exporting::RejectedTransactionsFile);
            return Step::Failed;
        }
        if (m_handover.holdsNew(page))
            return Step::Block;
        // Every record of the page was handed over and saved, and the delete of its time was
        // answered as done: the terminal keeps what it deletes.
        if (!timedOf(page).isEmpty()) {
            m_keepsDeleted = true;
            ++block.pagesKept;
            block.recordsKept += page.size();
        }
    }
}

// A listing that holds a record outside its range, or ranges that leave out a record of the
// block, tell that the terminal keeps to no range; one that lists a record of an earlier page
// again, that its index does not count pages.
bool FaceRangeStrategy::listRanges(const QList<FaceTimeRange>& ranges,
                                   const QList<UfaceClockingRecord>& block, qsizetype saved,
                                   QList<QList<UfaceClockingRecord>>& inRanges,
                                   RangeReading& reading) {
    inRanges.clear();
    reading = RangeReading::Whole;
    qsizetype listedBefore = 0;
    for (const FaceTimeRange& range : ranges) {
        FaceRangeListing listing;
        const auto mayGoOn = [&](qsizetype listed) {
            return withinCeiling(saved, listedBefore + listed);
        };
        if (!listFaceRange(m_terms.call, m_terms.rules, range, m_terms.blockSize, mayGoOn, listing))
            return false;
        m_largestAnswer = std::max(m_largestAnswer, listing.largestPage);
        listedBefore += listing.records.size();
        inRanges.append(listing.records);
        if (!listing.tellsRange) {
            reading = listing.outsideRange ? RangeReading::Ignored : RangeReading::OnePage;
            return true;
        }
    }
    if (!listsEvery(allOf(inRanges), block))
        reading = RangeReading::Ignored;
    return true;
}

// A terminal that keeps to ranges but lists none past its first page: the block's times are
// deleted by ranges each listed whole in one answer (fewer records than asked and than an
// answer before), a range that fills its answer split in two by the block's times, so that no
// record the terminal has not shown lies in one. `ignored` once a listing holds a record
// outside its range, or leaves out one of the block's.
bool FaceRangeStrategy::listOnePageRanges(const QList<UfaceClockingRecord>& block,
                                          const ClockMoment& latest,
                                          QList<UfaceClockingRecord>& listed,
                                          FaceBlockDelete& deletion, bool& ignored) {
    listed.clear();
    QList<QList<qint64>> pending = timeGroups(block, latest);
    while (!pending.isEmpty()) {
        const QList<qint64> times = pending.takeFirst();
        const FaceTimeRange range{times.first() - 1, times.last() + 1};
        QList<UfaceClockingRecord> answer;
        if (!blnUface_DownloadClockings(m_terms.call, m_terms.rules, answer, 0, m_terms.blockSize,
                                        range))
            return false;
        const QList<UfaceClockingRecord> found = timedOf(answer);
        if (std::any_of(found.begin(), found.end(), [&](const UfaceClockingRecord& record) {
                return !inAnyRange(record, {range});
            })) {
            ignored = true;
            return true;
        }
        const bool whole = answer.size() < m_terms.blockSize && answer.size() < m_largestAnswer;
        m_largestAnswer = std::max(m_largestAnswer, answer.size());
        if (whole) {
            listed += found;
            deletion.ranges.append(range);
            deletion.listed.append(found);
        } else if (times.size() > 1) {
            pending.prepend(times.mid(times.size() / 2));
            pending.prepend(times.first(times.size() / 2));
        } else {
            // Saved with the block, and left on the terminal.
            deletion.refusal = u"more clockings share one time than a block holds"_s;
            for (const UfaceClockingRecord& record : block) {
                if (record.TimeMs == times.first())
                    listed.append(record);
            }
        }
    }
    // Each range is listed again in one answer right before its delete, so they stay apart.
    deletion.look = FaceBlockDelete::Look::RangesInOneAnswer;
    deletion.answerCap = m_largestAnswer;
    ignored = !listsEvery(listed, block);
    return true;
}

// A range that keeps on listing is held to the download's own ceilings.
bool FaceRangeStrategy::withinCeiling(qsizetype saved, qsizetype listed) {
    if (saved + listed > device_common::ClockingSink::MaxRecords)
        m_terms.call.resultText =
            u"the device kept serving clockings: one time range lists more than the %1 one "
            u"download takes"_s.arg(device_common::ClockingSink::MaxRecords);
    else if (m_deadline.isValid() && platform::Clock::nowUtc() > m_deadline)
        m_terms.call.resultText =
            u"the device kept serving clockings: stopped at the time limit listing one time "
            u"range"_s;
    else
        return true;
    return false;
}

FaceListingStrategy::Step
FaceRangeStrategy::keepsToNoRange(FaceListingWalk head, const QList<UfaceClockingRecord>& page) {
    m_head.emplace(std::move(head));
    m_headPage = page;
    return Step::KeepsToNoRange;
}

std::unique_ptr<FaceListingStrategy> FaceRangeStrategy::readWholeFromHere() {
    if (!m_head)
        return nullptr;
    return std::make_unique<FaceWholeStrategy>(m_terms, m_handover, m_largestAnswer,
                                               std::move(*m_head), m_headPage);
}

} // namespace kl::devices::face_terminal
