#pragma once

#include <functional>

#include <QDateTime>
#include <QString>

#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_listing_strategy.h"
#include "devices/face_terminal/face_local_time.h"

namespace kl::devices::face_terminal {

// What the terminal is listed again with.
struct FaceRecheckTerms {
    FaceCall& call;
    const FaceZoneRules& rules;
    // The records a listing asks for (Settings.PaginationSize).
    qint64 blockSize = 0;
    // A range that keeps on listing is held to the download's time limit, as STOP is to its
    // next request.
    QDateTime deadline;
};

// Deletes the time ranges of `deletion` (RangesPaged or RangesInOneAnswer) one after another
// through `deleteRange`, each listed again, as its Look says, right before its delete: the
// terminal may have taken in a record stamped inside it since the block's listing (its clock set
// back, a late store), which the delete would take unsaved. A range goes whole while that listing
// shows nothing but what the block's listing showed there. Otherwise only its part before the
// first record the block's listing did not show goes, and nothing where the listing cannot vouch
// for the range (a record came in while it paged, it no longer fits one answer, or it leaves out
// one shown before); the ranges after it stay, and the clear fails with the reason, so that the
// next download takes what is left. False, with the reason, also when a listing or a delete
// fails (`deleteRange` gives the call's result text).
bool deleteRechecked(const FaceRecheckTerms& terms, const FaceBlockDelete& deletion,
                     const std::function<bool(FaceTimeRange)>& deleteRange, QString& failure);

} // namespace kl::devices::face_terminal
