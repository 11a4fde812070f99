#pragma once

#include <functional>

#include <QList>

#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_local_time.h"

namespace kl::devices::face_terminal {

// What the terminal listed of one time range.
struct FaceRangeListing {
    // The records listed, page after page, in the terminal's order; records whose time is no
    // time are left out (no range holds them).
    QList<UfaceClockingRecord> records;
    // False once a page held a record outside the range (the terminal ignores the range) or a
    // record an earlier page held (the terminal's index counts records, or is ignored): the
    // listing, cut short there, tells nothing of what the range holds.
    bool tellsRange = true;
    // Of those: a page held a record outside the range.
    bool outsideRange = false;
    // The most records one page held.
    qsizetype largestPage = 0;
};

// Lists every record the terminal holds in `range`, page after page, until a page comes back
// empty: a terminal that caps its answers cannot hide a record behind its cap. Page 0 asks for
// `firstLength` records; every later page for as many as page 0 brought, so that each page
// starts right after the one before whether the terminal counts its pages in the length asked
// or in the length it answers. `mayGoOn` is asked before each later page, with the number of
// records listed so far (the download's ceilings). A record `readBefore` holds is taken from it.
// False, with the call's result text, when a page could not be fetched or `mayGoOn` refused.
bool listFaceRange(FaceCall& call, const FaceZoneRules& rules, FaceTimeRange range,
                   qint64 firstLength, const std::function<bool(qsizetype listed)>& mayGoOn,
                   FaceRangeListing& listing, const FaceRecordsRead* readBefore = nullptr);

} // namespace kl::devices::face_terminal
