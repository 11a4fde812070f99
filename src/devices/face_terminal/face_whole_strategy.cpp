#include "devices/face_terminal/face_whole_strategy.h"

#include <algorithm>
#include <utility>

namespace kl::devices::face_terminal {

using namespace Qt::StringLiterals;
using device_common::ClockMoment;

FaceWholeStrategy::FaceWholeStrategy(FaceListingTerms terms, FaceHandover& handover, bool clears)
    : m_terms(terms), m_handover(handover), m_clears(clears), m_walk(newWalk()) {}

FaceWholeStrategy::FaceWholeStrategy(FaceListingTerms terms, FaceHandover& handover,
                                     qsizetype largestAnswer, FaceListingWalk walk,
                                     QList<UfaceClockingRecord> page)
    : m_terms(terms), m_handover(handover), m_clears(true), m_largestAnswer(largestAnswer),
      m_walk(std::move(walk)), m_takenOver(std::move(page)) {}

FaceListingWalk FaceWholeStrategy::newWalk() const {
    return FaceListingWalk(m_terms.call, m_terms.rules, m_terms.blockSize, m_largestAnswer);
}

FaceListingStrategy::Step FaceWholeStrategy::next(FaceListedBlock& block, const ClockMoment&,
                                                  qsizetype) {
    if (m_takenOver)
        m_ahead = take(*std::exchange(m_takenOver, std::nullopt));
    // Nothing lies ahead at the listing's start and after a delete, where nothing handed over
    // is left to delete: the reading finds records or its end.
    if (!m_ahead)
        m_ahead = readOn();
    if (m_ahead->kind == Found::Kind::End)
        return Step::End;
    if (m_ahead->kind == Found::Kind::Failed) {
        m_terms.call.resultText = m_ahead->failure;
        return Step::Failed;
    }
    block.records = std::move(m_ahead->records);
    m_ahead.reset();
    // The page taken over may hold nothing new: the download ends with it, as with any block of
    // nothing.
    if (block.records.isEmpty())
        return Step::Block;
    Found after = readOn();
    if (after.kind == Found::Kind::Delete)
        block.deletion = {.ranges = after.ranges,
                          .look = FaceBlockDelete::Look::WholeListing,
                          .listed = {},
                          .answerCap = 0,
                          .refusal = {}};
    else
        m_ahead = std::move(after);
    return Step::Block;
}

// Reads on to the next page that holds a record not handed over yet, or to the reading's end.
FaceWholeStrategy::Found FaceWholeStrategy::readOn() {
    QList<UfaceClockingRecord> page;
    for (;;) {
        const FaceListingWalk::Step step = m_walk->next(page);
        m_largestAnswer = std::max(m_largestAnswer, m_walk->largestPage());
        if (step == FaceListingWalk::Step::Failed)
            return Found::failedFor(m_terms.call.resultText);
        if (step == FaceListingWalk::Step::NoWayPast)
            return Found::failedFor(
                m_clears
                    ? notClearedText(u"the terminal keeps to no time range and its listing "
                                     u"gives no page past its first %1, so a delete could "
                                     u"take clockings it has not shown"_s.arg(m_walk->listed()))
                    : u"the terminal's listing gives no page past its first %1"_s.arg(
                          m_walk->listed()));
        if (step == FaceListingWalk::Step::Page) {
            Found found = take(page);
            if (!found.records.isEmpty())
                return found;
            continue;
        }
        if (!m_clears) {
            // A record that came in meanwhile may have pushed one past the reading unseen.
            m_listedWhole = !m_walk->shifted();
            return Found::ended();
        }
        // A record that came in before the place the reading had reached may have pushed one
        // past it unseen: the listing is read again before anything is deleted.
        const bool readAgainFirst = m_walk->shifted() && m_roundHanded;
        if (!readAgainFirst && m_walked.isEmpty()) {
            // A reading that handed nothing ends the download all the same: what came in behind
            // it stays on the terminal for the next one, but this listing did not show it.
            m_listedWhole = !m_walk->shifted();
            return Found::ended();
        }
        m_walk.emplace(newWalk());
        m_roundHanded = false;
        if (!readAgainFirst)
            return {.kind = Found::Kind::Delete,
                    .records = {},
                    .ranges = std::exchange(m_walked, {}).ranges(),
                    .failure = {}};
    }
}

FaceWholeStrategy::Found FaceWholeStrategy::take(const QList<UfaceClockingRecord>& page) {
    Found found{.kind = Found::Kind::Records,
                .records = m_handover.take(page, false),
                .ranges = {},
                .failure = {}};
    for (const FaceHandedRecord& handed : found.records) {
        m_roundHanded = true;
        if (handed.clocking.hasTime() && m_clears)
            m_walked.add(handed.clocking);
    }
    return found;
}

} // namespace kl::devices::face_terminal
