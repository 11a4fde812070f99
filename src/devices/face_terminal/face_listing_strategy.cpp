/*
 * Gives each record of one listing answer an identity built from its own identity and its place
 * among the records alike to it in that answer. FaceHandover keeps the set of identities a
 * download has handed over, so that a page read again hands nothing twice. holdsNew and holdsNewIn
 * only test that set, while take adds to it. The file also builds the fixed texts that explain why
 * a clear left records on the terminal.
 */
#include "devices/face_terminal/face_listing_strategy.h"

#include <algorithm>

#include <QHash>

#include "device_common/record_identity.h"
#include "devices/face_terminal/face_delete_spans.h"

namespace kl::devices::face_terminal {

namespace {

// Places count from 0 within one answer: for identities A, B, A the list holds recordIdentity of
// (A,0), (B,0) and (A,1), so the second A is not merged into the first, and the same answer read
// again yields the same list.
QStringList handedIdentities(const QList<UfaceClockingRecord>& records) {
    QStringList identities;
    identities.reserve(records.size());
    QHash<QString, qsizetype> seen;
    for (const UfaceClockingRecord& record : records) {
        const qsizetype place = seen[record.Identity]++;
        identities.append(device_common::recordIdentity({record.Identity, QString::number(place)}));
    }
    return identities;
}

// The identities versions before this one gave the records they knew otherwise, each told
// apart by its place among its like as they counted it; empty for the records they knew
// alike (all of them, almost always).
QStringList earlierIdentities(const QList<UfaceClockingRecord>& records) {
    QStringList identities;
    // When no record has an earlier identity, the list stays empty and take() gets an empty string
    // from value(at) for every record.
    if (std::all_of(records.begin(), records.end(), [](const UfaceClockingRecord& record) {
            return record.EarlierIdentity.isEmpty();
        }))
        return identities;
    identities.resize(records.size());
    QHash<QString, qsizetype> seen;
    for (qsizetype at = 0; at < records.size(); ++at) {
        const QString& earlier = records[at].EarlierIdentity;
        // Records without an earlier identity still count, under their current identity, so the
        // places follow the earlier numbering: with earlier E on records 0 and 2 and none on
        // record 1, E gets places 0 and 1.
        const qsizetype place = seen[earlier.isEmpty() ? records[at].Identity : earlier]++;
        if (!earlier.isEmpty())
            identities[at] = device_common::recordIdentity({earlier, QString::number(place)});
    }
    return identities;
}

} // namespace

QString notClearedText(const QString& reason) {
    return QStringLiteral("Clockings saved, but the terminal was not cleared: ") + reason;
}

QString tookInAmongSavedText() {
    return QStringLiteral("the terminal took in a clocking stamped among the saved ones after it "
                          "listed them; the next download takes it");
}

QString keptWhatItWasToldToDeleteText() {
    return QStringLiteral("it still lists clockings it was told to delete");
}

QString keptListingPastTheTimeLimitText() {
    return QStringLiteral("the terminal kept listing clockings past the download's time limit");
}

bool FaceHandover::holdsNew(const QList<UfaceClockingRecord>& records) const {
    const QStringList identities = handedIdentities(records);
    return std::any_of(identities.begin(), identities.end(),
                       [&](const QString& identity) { return !m_handed.contains(identity); });
}

bool FaceHandover::holdsNewIn(const QList<UfaceClockingRecord>& records,
                              const QList<FaceTimeRange>& ranges) const {
    // Identities come from the whole answer, so the places match those take() gives, even though
    // only records in the ranges are tested.
    const QStringList identities = handedIdentities(records);
    for (qsizetype at = 0; at < records.size(); ++at) {
        if (inAnyRange(records[at], ranges) && !m_handed.contains(identities[at]))
            return true;
    }
    return false;
}

QList<FaceHandedRecord> FaceHandover::take(const QList<UfaceClockingRecord>& records,
                                           bool timedAgain) {
    const QStringList identities = handedIdentities(records);
    const QStringList earlier = earlierIdentities(records);
    QList<FaceHandedRecord> taken;
    for (qsizetype at = 0; at < records.size(); ++at) {
        // With timedAgain, a timed record already handed over is taken and inserted again; an
        // untimed one is never taken twice.
        if (m_handed.contains(identities[at]) && !(timedAgain && records[at].hasTime()))
            continue;
        taken.append({records[at], identities[at], earlier.value(at)});
        m_handed.insert(identities[at]);
    }
    return taken;
}

} // namespace kl::devices::face_terminal
