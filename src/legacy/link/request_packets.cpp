/*
 * Cuts a payload into request-sized packets ending at line feeds, counts the requests that carry
 * it, and counts the lines a sent prefix covers.
 */
#include "legacy/link/request_packets.h"

#include <algorithm>

namespace kl::legacy::link {

QString nextPacketData(const QString& payload, const QString& code, qsizetype& start) {
    if (code.compare(QLatin1String("UFD"), Qt::CaseInsensitive) == 0)
        return payload;
    qsizetype end = start + MaxPacketCharacters;
    if (end >= payload.size())
        return payload.mid(start);
    // The search runs backwards so the packet ends at its last line feed; with none in the window,
    // end stays at start + MaxPacketCharacters.
    for (qsizetype i = end - 1; i >= start; --i) {
        if (payload[i] == QLatin1Char('\n')) {
            end = i + 1;
            break;
        }
    }
    const QString data = payload.mid(start, end - start);
    start = end;
    return data;
}

qint32 countPackets(const QString& payload) {
    const QString anyCode;
    qint32 count = 0;
    qsizetype start = 0;
    // The loop ends on the first call that leaves start unmoved, the one returning the rest.
    // Example: 2500 characters without a line feed give packets at 0, 1024 and 2048, so the count
    // is 3.
    for (;;) {
        const qsizetype before = start;
        nextPacketData(payload, anyCode, start);
        ++count;
        if (start == before)
            return count;
    }
}

qint64 linesWithin(const QString& payload, qsizetype end) {
    end = std::clamp<qsizetype>(end, 0, payload.size());
    const QStringView within = QStringView(payload).left(end);
    qint64 lines = within.count(QLatin1Char('\n'));
    if (end == payload.size() && !within.isEmpty() && !within.endsWith(QLatin1Char('\n')))
        ++lines;
    return lines;
}

} // namespace kl::legacy::link
