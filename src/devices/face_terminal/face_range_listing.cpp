#include "devices/face_terminal/face_range_listing.h"

#include <algorithm>

namespace kl::devices::face_terminal {

namespace {

bool allInside(const QList<UfaceClockingRecord>& records, FaceTimeRange range) {
    return std::all_of(records.begin(), records.end(), [&](const UfaceClockingRecord& record) {
        return record.TimeMs >= range.start && record.TimeMs <= range.end;
    });
}

bool sameRecords(const QList<UfaceClockingRecord>& a, const QList<UfaceClockingRecord>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const UfaceClockingRecord& x, const UfaceClockingRecord& y) {
                          return x.Identity == y.Identity;
                      });
}

} // namespace

bool listFaceRange(FaceCall& call, const FaceZoneRules& rules, FaceTimeRange range,
                   qint64 firstLength, const std::function<bool(qsizetype listed)>& mayGoOn,
                   FaceRangeListing& listing) {
    listing = FaceRangeListing{};
    qint64 pageLength = firstLength;
    QList<UfaceClockingRecord> previous;
    for (qint64 page = 0;; ++page) {
        if (page > 0 && !mayGoOn(listing.records.size()))
            return false;
        QList<UfaceClockingRecord> found;
        if (!blnUface_DownloadClockings(call, rules, found, page, pageLength, range))
            return false;
        if (found.isEmpty())
            return true;
        if (!allInside(found, range) || (page > 0 && sameRecords(found, previous))) {
            listing.tellsRange = false;
            return true;
        }
        if (page == 0)
            pageLength = found.size();
        listing.records += found;
        previous = std::move(found);
    }
}

} // namespace kl::devices::face_terminal
