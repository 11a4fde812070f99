#pragma once

#include <optional>

#include <QDateTime>
#include <QList>

#include "devices/face_terminal/face_listing_strategy.h"
#include "devices/face_terminal/face_listing_walk.h"

namespace kl::devices::face_terminal {

// Lists a terminal that keeps to the time ranges of its listings, block by block: a block is the
// terminal's first page with a record it has not handed over this download (read past the records
// whose time is no time, which no delete can take), with every record the terminal lists in the
// time ranges its delete takes, page by page, so that a record stored out of time order (the
// terminal's clock was set back) is saved with the block whose range holds it. A terminal whose
// range listing repeats a record of an earlier page lists each range in one answer from then on,
// a range that fills it split in two by the block's times. A range listing that holds a record
// outside its range, or ranges that leave out a record of the block, show that the terminal keeps
// to no range: KeepsToNoRange, and the whole listing is read from the page the block began with.
// A terminal that lists again a page of records it answered as deleted keeps what it deletes:
// its pages stay where they were, so each block is read on from the one before, and the
// download fails at the listing's end, saying that the terminal was not cleared.
class FaceRangeStrategy final : public FaceListingStrategy {
public:
    // `deadline` bounds a range that keeps on listing, as the download's own ceilings do.
    FaceRangeStrategy(FaceListingTerms terms, FaceHandover& handover, QDateTime deadline);

    Step next(FaceListedBlock& block, const device_common::ClockMoment& latest,
              qsizetype saved) override;
    bool listedWhole() const override { return m_listedWhole; }
    std::unique_ptr<FaceListingStrategy> readWholeFromHere() override;

private:
    // What listing the block's time ranges told of the terminal: each range whole, that its
    // index gives no page past the first, or that it keeps to no range.
    enum class RangeReading { Whole, OnePage, Ignored };

    Step readHead(FaceListingWalk& head, QList<UfaceClockingRecord>& page, FaceListedBlock& block);
    bool listRanges(const QList<FaceTimeRange>& ranges, const QList<UfaceClockingRecord>& block,
                    qsizetype saved, QList<QList<UfaceClockingRecord>>& inRanges,
                    RangeReading& reading);
    bool listOnePageRanges(const QList<UfaceClockingRecord>& block,
                           const device_common::ClockMoment& latest,
                           QList<UfaceClockingRecord>& listed, FaceBlockDelete& deletion,
                           bool& ignored);
    bool withinCeiling(qsizetype saved, qsizetype listed);
    Step keepsToNoRange(FaceListingWalk head, const QList<UfaceClockingRecord>& page);

    FaceListingTerms m_terms;
    FaceHandover& m_handover;
    QDateTime m_deadline;
    // The most records one answer of the terminal held this download: it answers at least so
    // many when it holds them, so an answer of fewer than that and than asked is all it holds.
    qsizetype m_largestAnswer = 0;
    // A listing of a range repeated a record of its page before: the terminal keeps to ranges but
    // its index gives no later page, so each range is listed in one answer.
    bool m_onePageRanges = false;
    // Where the listing stood when it showed that the terminal keeps to no range: the walk of
    // the terminal's first records and the page it read last.
    std::optional<FaceListingWalk> m_head;
    QList<UfaceClockingRecord> m_headPage;
    bool m_listedWhole = false;
    // The walk of the terminal's listing that found the block before.
    std::optional<FaceListingWalk> m_walk;
    // The listing showed again records whose delete the terminal answered as done: it keeps what
    // it deletes, so the walk goes on from block to block, and the download, once it has read the
    // listing to its end, says that the terminal was not cleared.
    bool m_keepsDeleted = false;
};

} // namespace kl::devices::face_terminal
