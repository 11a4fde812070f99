#pragma once

#include <memory>

#include <QList>
#include <QSet>
#include <QString>

#include "device_common/clocking_time_plausibility.h"
#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_local_time.h"

namespace kl::devices::face_terminal {

// "Clockings saved, but the terminal was not cleared: " and `reason`.
QString notClearedText(const QString& reason);
// Why a delete waits for the next download: "the terminal took in a clocking stamped among the
// saved ones after it listed them; the next download takes it".
QString tookInAmongSavedText();
// Why a terminal that answered its deletes as done is not cleared: "it still lists clockings
// it was told to delete".
QString keptWhatItWasToldToDeleteText();
// "the terminal kept listing clockings past the download's time limit"
QString keptListingPastTheTimeLimitText();

// A record as a listing hands it over, with the identity the download's sink knows it by:
// records alike in every field the terminal gives are told apart by their place among their
// like in one answer, so none is merged into another. Its earlier identity is the one versions
// before this one gave it, where they knew it otherwise (UfaceClockingRecord::EarlierIdentity).
struct FaceHandedRecord {
    UfaceClockingRecord clocking;
    QString identity;
    QString earlierIdentity = {};
};

// The records one download handed over. A listing read again, or read past records that no
// delete can take, hands none of them twice.
class FaceHandover {
public:
    // `records`, as one answer lists them, hold one not handed over yet.
    bool holdsNew(const QList<UfaceClockingRecord>& records) const;
    // Of those, one whose time lies in `ranges`.
    bool holdsNewIn(const QList<UfaceClockingRecord>& records,
                    const QList<FaceTimeRange>& ranges) const;
    // Of `records`, as one answer lists them, those not handed over before and, with
    // `timedAgain`, those with a time whatever came before (a terminal that keeps them after
    // their delete is told by the block that holds nothing new). They count as handed over
    // from now on.
    QList<FaceHandedRecord> take(const QList<UfaceClockingRecord>& records, bool timedAgain);

private:
    QSet<QString> m_handed;
};

// What the clear of a block deletes on the terminal, once the block is saved. The terminal is
// listed again right before the delete, so that a record it took in since the block's listing,
// stamped among the saved ones (its clock set back, a late store), never goes with it unsaved.
struct FaceBlockDelete {
    enum class Look {
        // Each range is listed again, page by page, right before its delete, and deleted only as
        // far as that listing shows nothing but what the block's listing showed there.
        RangesPaged,
        // The same, each range listed in one answer (the terminal's index gives no page past its
        // first), whole while it holds fewer records than asked and than `answerCap`.
        RangesInOneAnswer,
        // The ranges hold what a reading of the whole listing showed: the whole listing is read
        // again right before the delete, which goes out only while no record the reading did not
        // hand over lies in them, and the terminal's first records are listed again after it, as
        // a terminal that answers the delete and keeps the records shows them again at once.
        WholeListing,
    };

    // Oldest first.
    QList<FaceTimeRange> ranges;
    Look look = Look::RangesPaged;
    // For each of `ranges`, the records the block's listing showed in it (RangesPaged,
    // RangesInOneAnswer).
    QList<QList<UfaceClockingRecord>> listed;
    // The most records one answer of the terminal held (RangesInOneAnswer).
    qsizetype answerCap = 0;
    // Why the clear leaves some of the block's records on the terminal; empty when its ranges
    // take them all.
    QString refusal;
};

// The download's next block as a listing gives it.
struct FaceListedBlock {
    QList<FaceHandedRecord> records;
    FaceBlockDelete deletion;
    // The pages read past before the block that held only records this download handed over
    // and had deleted, and their records: the terminal keeps what it answered as deleted.
    qint32 pagesKept = 0;
    qsizetype recordsKept = 0;
};

// What a listing reads the terminal with.
struct FaceListingTerms {
    FaceCall& call;
    const FaceZoneRules& rules;
    // The records a block asks for (Settings.PaginationSize).
    qint64 blockSize = 0;
};

// How a download lists the terminal's records and which time ranges the clear of each block
// deletes. A strategy holds what it has learnt of the terminal's paging; it sends no delete
// itself, so that every delete goes out in the source's clear, after its block is saved.
class FaceListingStrategy {
public:
    enum class Step {
        // `block` holds the next records and the delete of their clear.
        Block,
        // The terminal holds nothing more the download can take.
        End,
        // A listing failed; the call's result text says why.
        Failed,
        // The terminal keeps to no time range: the strategy readWholeFromHere() gives goes on.
        KeepsToNoRange,
    };

    virtual ~FaceListingStrategy() = default;

    // The download's next block. `latest` is the latest time a clocking may show now; `saved`
    // counts the records the download saved so far.
    virtual Step next(FaceListedBlock& block, const device_common::ClockMoment& latest,
                      qsizetype saved) = 0;
    // Once next() gave End: the listing showed every record the terminal holds.
    virtual bool listedWhole() const = 0;
    // After KeepsToNoRange: the strategy that reads the whole listing on from where this one
    // stands.
    virtual std::unique_ptr<FaceListingStrategy> readWholeFromHere() { return nullptr; }
};

} // namespace kl::devices::face_terminal
