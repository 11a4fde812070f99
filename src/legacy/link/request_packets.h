#pragma once

#include <QString>

namespace kl::legacy::link {

// A request carries at most this many characters of the payload.
constexpr qsizetype MaxPacketCharacters = 1024;

// The data of the next request of a payload that goes out in packets, from `start` (the
// characters already sent). When more than a packet's worth is left, the packet is cut back
// to end with the last line feed within it (or at MaxPacketCharacters when it holds none) and
// `start` moves past it. When the rest fits, it is the packet and `start` stays, so a further
// request of the same pass carries the same data again. A biometric template ("UFD") always
// goes whole, in one request.
QString nextPacketData(const QString& payload, const QString& code, qsizetype& start);

// The number of requests that carry the whole of `payload`, cut as nextPacketData cuts it
// (one for a payload that fits in a single request, an empty one included).
qint32 countPackets(const QString& payload);

// The lines of `payload` that lie wholly within its first `end` characters; a last line
// without its line feed counts once `end` reaches the payload's end.
qint64 linesWithin(const QString& payload, qsizetype end);

} // namespace kl::legacy::link
