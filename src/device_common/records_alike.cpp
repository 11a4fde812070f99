#include "device_common/records_alike.h"

#include "device_common/record_identity.h"

namespace kl::device_common {

QString RecordsAlike::placedIdentity(const QString& identity, quint32 place) {
    return place == 1 ? identity : recordIdentity({identity, QString::number(place)});
}

quint32 RecordsAlike::place(SinkRecord& record) {
    const quint32 place = placeOf(record.identity);
    if (place == 1)
        return place;
    record.identity = placedIdentity(record.identity, place);
    record.formerIdentity.clear();
    record.earlierIdentity.clear();
    record.key.reset();
    return place;
}

void RecordsAlike::placeAside(SinkRecord& record, const QString& reason) {
    if (place(record) > 1 && record.rejectReason.isEmpty())
        record.rejectReason = reason;
}

} // namespace kl::device_common
