#pragma once

#include <QHash>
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

} // namespace kl::device_common
