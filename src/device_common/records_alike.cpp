/*
 * Numbers records alike in every field by their place among their like, and renames every one past
 * the first. PageEdgeCopies compares each page's head with the tail of the page before; turn must
 * follow atHead for each page.
 */
#include "device_common/records_alike.h"

#include <algorithm>

#include "device_common/record_identity.h"

namespace kl::device_common {

QString RecordsAlike::placedIdentity(const QString& identity, quint32 place) {
    // Example: place 3 of "x" becomes "x|3".
    return place == 1 ? identity : recordIdentity({identity, QString::number(place)});
}

void RecordsAlike::knowByPlace(SinkRecord& record, quint32 place) {
    record.identity = placedIdentity(record.identity, place);
    // Identities and key made from the unplaced text would match the first of its like, so they
    // are dropped.
    record.formerIdentity.clear();
    record.earlierIdentity.clear();
    record.key.reset();
}

quint32 RecordsAlike::place(SinkRecord& record) {
    const quint32 place = placeOf(record.identity);
    if (place > 1)
        knowByPlace(record, place);
    return place;
}

void RecordsAlike::placeAside(SinkRecord& record, const QString& reason) {
    if (place(record) > 1 && record.rejectReason.isEmpty())
        record.rejectReason = reason;
}

std::vector<quint32> PageEdgeCopies::atHead(const std::vector<IdentityKey>& page, qint64 room) {
    // The longest tail of the page before that the page begins with, short of the whole of it: a
    // page listed again from its start is the device keeping it.
    const auto previous = qsizetype(m_previous.size());
    // Short of the whole page before: previous [A,B,C], page [B,C,D] and room 5 start at 2, and
    // [B,C] matches, giving two copies.
    qsizetype copies = std::min({previous - 1, qsizetype(page.size()), qsizetype(room)});
    while (copies > 0 && !std::equal(page.begin(), page.begin() + copies, m_previous.end() - copies,
                                     m_previous.end()))
        --copies;
    std::vector<quint32> places;
    for (qsizetype at = 0; at < copies; ++at) {
        const IdentityKey& key = page[std::size_t(at)];
        // A record already placed ends the head: copies are counted once.
        if (m_placed.contains(key))
            break;
        m_placed.insert(key);
        // Its place follows its count in the page before: B listed once there gets 2.
        places.push_back(quint32(std::count(m_previous.begin(), m_previous.end(), key)) + 1);
    }
    return places;
}

void PageEdgeCopies::placeAside(SinkRecord& record, quint32 place, const QString& reason) {
    RecordsAlike::knowByPlace(record, place);
    // A reason already set is kept.
    if (record.rejectReason.isEmpty())
        record.rejectReason = reason;
}

} // namespace kl::device_common
