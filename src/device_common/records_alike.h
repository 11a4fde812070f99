#pragma once

#include <vector>

#include <QHash>
#include <QSet>
#include <QString>

#include "device_common/clocking_sink.h"
#include "device_common/record_identity.h"

namespace kl::device_common {

// Records alike in every field a device gives for them, within one answer of the device: each
// is a clocking of its own (a double scan the device stored), told apart by its place among
// them. A device that lists the same records again gives each the same place, so none is saved
// twice; records alike in two answers are one record the device listed twice.
class RecordsAlike {
public:
    // The place of the record known as `identity` among the records alike of the answer so far,
    // itself counted: 1 for the first.
    quint32 placeOf(const QString& identity) { return ++m_met[identityKey(identity)]; }
    // The identity of the record at `place` among those known as `identity`: the identity itself
    // for the first, as versions that kept only the first of them knew it.
    static QString placedIdentity(const QString& identity, quint32 place);
    // Makes `record`, past the first of its like, known by its placed identity alone, since no
    // earlier version saved one.
    static void knowByPlace(SinkRecord& record, quint32 place);
    // Gives `record` its place, and says it: a record past the first of its like is known by its
    // placed identity alone, since no earlier version saved one.
    quint32 place(SinkRecord& record);
    // Places `record` as place() does and, where the device names each record apart (an ID), so
    // that one past the first of its like is the device listing it again, keeps such a record
    // out of the payroll files with `reason`, unless the family keeps it out already: it may
    // yet be a clocking of its own, so it goes to the reject file rather than nowhere.
    void placeAside(SinkRecord& record, const QString& reason);

private:
    // By the identities' keys, not their texts: a list of hundreds of thousands of clockings
    // placed over all its blocks holds sixteen bytes a clocking rather than its identity.
    QHash<IdentityKey, quint32> m_met;
};

// Records a device lists again at the head of its next page, alike in every field, as the page
// before ended: the page's edge moved on as the device counted its list anew. While the
// count the device gave leaves room for them, each is a record of its own the device counts, so
// each is served and goes to the reject file under its place among its like, as a copy within a
// page does, rather than being taken for a record the device keeps after its clear. Each record
// once: one listed again and again after its clear is the device keeping it.
class PageEdgeCopies {
public:
    // The places among their like of the records at the head of the page whose identities' keys
    // are `page` that are such copies (the page begins with the tail of the page before, short of
    // the whole of it), at most `room` of them: 2 for a record the page before listed once.
    std::vector<quint32> atHead(const std::vector<IdentityKey>& page, qint64 room);
    // The page read is done with: the next page's head is looked for in it.
    void turn(const std::vector<IdentityKey>& page) { m_previous = page; }
    // Makes `record` the copy at `place`: known by its placed identity, kept out of the payroll
    // files with `reason`, unless the family keeps it out already.
    static void placeAside(SinkRecord& record, quint32 place, const QString& reason);

private:
    std::vector<IdentityKey> m_previous;
    QSet<IdentityKey> m_placed;
};

// Why a record the device listed at the head of the next page as well is kept aside.
inline const QString ListedAgainOnTheNextPage =
    QStringLiteral("listed again at the head of the next page, alike in every field");

} // namespace kl::device_common
