#pragma once

#include <QList>
#include <QString>

#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_local_time.h"

namespace kl::devices::face_terminal {

// Reads the terminal's whole listing (no time range), page after page, each page starting right
// after the one before. Page 0 asks for `firstLength` records; every later page for as many as
// page 0 brought, so that pages follow one another whether the terminal counts its pages in the
// length asked or in the length it answers. What the terminal's index counts is told by page 1:
// a page that is page 0 again ignores the index, and no page after page 0 can be reached; one
// that is page 0 from its second record on counts records, and each later page is asked at the
// place of its first record.
class FaceListingWalk {
public:
    enum class Step {
        // A page is in `page`.
        Page,
        // The listing is read to its end.
        End,
        // The terminal's index gives no page after page 0.
        NoWayPast,
        // A page could not be fetched; the call's result text says why.
        Failed,
    };

    // `knownCap` is the most records one answer of the terminal held before: an answer of fewer
    // than that and than asked is not cut short, so it holds all there is.
    FaceListingWalk(FaceCall& call, const FaceZoneRules& rules, qint64 firstLength,
                    qsizetype knownCap);

    Step next(QList<UfaceClockingRecord>& page);
    // The records listed so far, in their pages.
    qsizetype listed() const { return m_position; }
    // The most records one page held.
    qsizetype largestPage() const { return m_largestPage; }
    // The terminal took in a record before the place the walk had reached, which the walk did
    // not see: a page began with the record that ended the page before, or the page that told
    // what the index counts does not lead on to the next.
    bool shifted() const { return m_shifted; }

private:
    enum class Index { Unknown, Pages, Records };

    bool fetch(qint64 index, QList<UfaceClockingRecord>& page);
    Step firstPage(QList<UfaceClockingRecord>& page);
    // Page 1, which tells what the index counts: NoWayPast when it counts nothing.
    Step learnIndex(QList<UfaceClockingRecord>& page);
    Step took(QList<UfaceClockingRecord>& page);

    FaceCall& m_call;
    const FaceZoneRules& m_rules;
    qint64 m_firstLength;
    qsizetype m_knownCap;
    Index m_index = Index::Unknown;
    qint64 m_pageLength = 0;
    qint64 m_pageNumber = 0;
    qint64 m_position = 0;
    qsizetype m_largestPage = 0;
    bool m_ended = false;
    bool m_shifted = false;
    // The identities of page 0 in their order, and the last record of the page before.
    QStringList m_firstPage;
    QString m_lastOfPage;
};

} // namespace kl::devices::face_terminal
