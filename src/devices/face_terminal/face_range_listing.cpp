/*
 * Lists one time range of the terminal page by page and drops untimed records. It stops at the
 * first page with no timed record, at a failed fetch or refused page, or at the first page showing
 * that the terminal ignores the range or repeats records. The identities seen on earlier pages go
 * into a set so that a repeat is caught.
 */
#include "devices/face_terminal/face_range_listing.h"

#include <algorithm>
#include <iterator>

#include <QSet>

namespace kl::devices::face_terminal {

namespace {

// Both bounds are inclusive, on the records' TimeMs.
bool allInside(const QList<UfaceClockingRecord>& records, FaceTimeRange range) {
    return std::all_of(records.begin(), records.end(), [&](const UfaceClockingRecord& record) {
        return record.TimeMs >= range.start && record.TimeMs <= range.end;
    });
}

// A record of `page` is one an earlier page held: records alike in every field are two
// clockings only where one page lists both.
bool repeatsEarlierPage(const QList<UfaceClockingRecord>& page, const QSet<QString>& earlier) {
    return std::any_of(page.begin(), page.end(), [&](const UfaceClockingRecord& record) {
        return earlier.contains(record.Identity);
    });
}

} // namespace

bool listFaceRange(FaceCall& call, const FaceZoneRules& rules, FaceTimeRange range,
                   qint64 firstLength, const std::function<bool(qsizetype listed)>& mayGoOn,
                   FaceRangeListing& listing, const FaceRecordsRead* readBefore) {
    listing = FaceRangeListing{};
    qint64 pageLength = firstLength;
    QSet<QString> earlier;
    for (qint64 page = 0;; ++page) {
        // Page 0 is always fetched; mayGoOn is asked only before later pages, with the count of
        // timed records kept so far.
        if (page > 0 && !mayGoOn(listing.records.size()))
            return false;
        QList<UfaceClockingRecord> answer;
        if (!blnUface_DownloadClockings(call, rules, answer, page, pageLength, range, readBefore))
            return false;
        listing.largestPage = std::max(listing.largestPage, answer.size());
        QList<UfaceClockingRecord> found;
        std::copy_if(answer.begin(), answer.end(), std::back_inserter(found),
                     [](const UfaceClockingRecord& record) { return record.hasTime(); });
        // A page whose records are all untimed counts as empty and ends the listing as whole.
        if (found.isEmpty())
            return true;
        // Set anew from each page; a stop on a repeat alone leaves it false, and the offending
        // page's records are not added.
        listing.outsideRange = !allInside(found, range);
        if (listing.outsideRange || repeatsEarlierPage(found, earlier)) {
            listing.tellsRange = false;
            return true;
        }
        if (page == 0)
            pageLength = answer.size();
        for (const UfaceClockingRecord& record : found)
            earlier.insert(record.Identity);
        listing.records += found;
    }
}

} // namespace kl::devices::face_terminal
