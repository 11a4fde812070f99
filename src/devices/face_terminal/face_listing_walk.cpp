#include "devices/face_terminal/face_listing_walk.h"

#include <algorithm>

namespace kl::devices::face_terminal {

namespace {

QStringList identitiesOf(const QList<UfaceClockingRecord>& page) {
    QStringList identities;
    identities.reserve(page.size());
    for (const UfaceClockingRecord& record : page)
        identities.append(record.Identity);
    return identities;
}

} // namespace

FaceListingWalk::FaceListingWalk(FaceCall& call, const FaceZoneRules& rules, qint64 firstLength,
                                 qsizetype knownCap)
    : m_call(call), m_rules(rules), m_firstLength(firstLength), m_knownCap(knownCap) {}

bool FaceListingWalk::fetch(qint64 index, QList<UfaceClockingRecord>& page) {
    page.clear();
    const qint64 length = m_pageNumber == 0 ? m_firstLength : m_pageLength;
    if (!blnUface_DownloadClockings(m_call, m_rules, page, index, length))
        return false;
    m_largestPage = std::max(m_largestPage, page.size());
    return true;
}

FaceListingWalk::Step FaceListingWalk::next(QList<UfaceClockingRecord>& page) {
    page.clear();
    if (m_ended)
        return Step::End;
    if (m_pageNumber == 0)
        return firstPage(page);
    if (m_index == Index::Unknown) {
        const Step learnt = learnIndex(page);
        return learnt == Step::Page ? took(page) : learnt;
    }
    if (!fetch(m_index == Index::Pages ? m_pageNumber : m_position, page))
        return Step::Failed;
    return took(page);
}

FaceListingWalk::Step FaceListingWalk::firstPage(QList<UfaceClockingRecord>& page) {
    if (!fetch(0, page))
        return Step::Failed;
    if (page.isEmpty())
        return Step::End;
    m_pageLength = page.size();
    m_firstPage = identitiesOf(page);
    // Fewer than asked and than the terminal answered before: nothing follows.
    m_ended = page.size() < m_firstLength && page.size() < m_knownCap;
    ++m_pageNumber;
    m_position = page.size();
    m_lastOfPage = page.last().Identity;
    return Step::Page;
}

// A page of one record is the same page whether the index counts pages or records.
FaceListingWalk::Step FaceListingWalk::learnIndex(QList<UfaceClockingRecord>& page) {
    if (!fetch(1, page))
        return Step::Failed;
    const QStringList identities = identitiesOf(page);
    if (!page.isEmpty() && identities == m_firstPage)
        return Step::NoWayPast;
    const QStringList shiftedByOne = m_firstPage.mid(1);
    const bool countsRecords =
        m_pageLength > 1 && !page.isEmpty() &&
        identities.mid(0, shiftedByOne.size()) == shiftedByOne.mid(0, identities.size());
    m_index = countsRecords ? Index::Records : Index::Pages;
    if (!countsRecords)
        return Step::Page;
    if (!fetch(m_position, page))
        return Step::Failed;
    // Where the index counts records, a whole page at place 1 ends with the record the next page
    // begins with. An index counting pages answers page 1 as that too once the terminal took in
    // as many records less one as a page holds before it, and the next page then begins further
    // on.
    if (identities.size() == m_pageLength &&
        (page.isEmpty() || page.first().Identity != identities.last()))
        m_shifted = true;
    return Step::Page;
}

FaceListingWalk::Step FaceListingWalk::took(QList<UfaceClockingRecord>& page) {
    if (page.isEmpty()) {
        m_ended = true;
        return Step::End;
    }
    if (page.first().Identity == m_lastOfPage)
        m_shifted = true;
    m_lastOfPage = page.last().Identity;
    ++m_pageNumber;
    m_position += page.size();
    m_ended = page.size() < m_pageLength;
    return Step::Page;
}

} // namespace kl::devices::face_terminal
