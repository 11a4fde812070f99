#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include "devices/face_terminal/face_delete_spans.h"
#include "devices/face_terminal/face_listing_strategy.h"
#include "devices/face_terminal/face_listing_walk.h"

namespace kl::devices::face_terminal {

// Reads the terminal's whole listing from index 0 (FaceListingWalk), a block a page with a record
// not handed over yet: for a terminal that keeps to no time range, and for a download that does
// not clear. Only once the listing is read to its end is everything it showed saved, and with it
// every record the terminal holds at those times: the clear of a reading's last block deletes
// each span of saved times (SavedTimeSpans) as one range, once a listing right before shows
// nothing new in them, and lists the terminal again to see that it let them go, and the listing
// is read again for what came in meanwhile, until a reading shows nothing new.
// So that it knows which block is a reading's last, the strategy reads on to the next page with
// a record not handed over yet before it gives a block. One whose index gives no page past its
// first is left as it is, saved, with the reason.
class FaceWholeStrategy final : public FaceListingStrategy {
public:
    // From the listing's start; `clears` when the download deletes what it saved.
    FaceWholeStrategy(FaceListingTerms terms, FaceHandover& handover, bool clears);
    // A download that clears, going on from `walk`, which read `page` last: `page` is handed over
    // first. `largestAnswer` is the most records one answer held before.
    FaceWholeStrategy(FaceListingTerms terms, FaceHandover& handover, qsizetype largestAnswer,
                      FaceListingWalk walk, QList<UfaceClockingRecord> page);

    Step next(FaceListedBlock& block, const device_common::ClockMoment& latest,
              qsizetype saved) override;
    bool listedWhole() const override { return m_listedWhole; }

private:
    // What the reading found next.
    struct Found {
        enum class Kind {
            // Records not handed over before, handed over now.
            Records,
            // The reading's end, with what it handed over since the last delete: those spans
            // are deleted before the listing is read again.
            Delete,
            // The reading's end with nothing to delete: the download's end.
            End,
            // A listing failed, for the reason given.
            Failed,
        };
        Kind kind = Kind::End;
        QList<FaceHandedRecord> records;
        QList<FaceTimeRange> ranges;
        QString failure;

        static Found ended() { return {}; }
        static Found failedFor(QString failure) {
            return {
                .kind = Kind::Failed, .records = {}, .ranges = {}, .failure = std::move(failure)};
        }
    };

    Found readOn();
    Found take(const QList<UfaceClockingRecord>& page);
    FaceListingWalk newWalk() const;

    FaceListingTerms m_terms;
    FaceHandover& m_handover;
    bool m_clears;
    // The most records one answer of the terminal held this download (FaceListingWalk's
    // knownCap).
    qsizetype m_largestAnswer = 0;
    std::optional<FaceListingWalk> m_walk;
    // The page the walk read last before this strategy took over, handed over first.
    std::optional<QList<UfaceClockingRecord>> m_takenOver;
    // What the reading found past the block given last.
    std::optional<Found> m_ahead;
    // What the reading handed over since its last delete, and whether this reading of the
    // listing handed anything.
    SavedTimeSpans m_walked;
    bool m_roundHanded = false;
    bool m_listedWhole = false;
};

} // namespace kl::devices::face_terminal
