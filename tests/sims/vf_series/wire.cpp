/*
 * Builds and parses the clocks' TCP packets. frame puts a header and data behind a four-byte
 * prefix and a 32-bit length, and takeFrame takes such frames off a receive buffer and checks
 * their checksum. The other helpers read and write little-endian integers, check an authentication
 * key, and convert times to and from the clocks' packed seconds count.
 */
#include "wire.h"

namespace vfsim {

quint16 le16(const QByteArray& bytes, int at) {
    // Each byte is cast to quint8 first, so a char above 0x7F is not sign-extended into the high
    // bits.
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

quint32 le32(const QByteArray& bytes, int at) {
    return le16(bytes, at) | (quint32(le16(bytes, at + 2)) << 16);
}

void put16(QByteArray& bytes, quint16 value) {
    bytes.append(char(value & 0xFF)).append(char(value >> 8));
}

void put32(QByteArray& bytes, quint32 value) {
    put16(bytes, quint16(value));
    put16(bytes, quint16(value >> 16));
}

quint16 internetChecksum(const QByteArray& packet) {
    quint32 sum = 0;
    for (int i = 0; i < packet.size(); i += 2)
        sum += i + 1 < packet.size() ? le16(packet, i) : quint8(packet[i]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

QByteArray frame(quint16 code, quint16 session, quint16 replyId, const QByteArray& data) {
    QByteArray packet;
    put16(packet, code);
    // The checksum field is zero while the sum is taken and is patched in afterwards. takeFrame
    // zeroes the same two bytes before it checks.
    put16(packet, 0);
    put16(packet, session);
    put16(packet, replyId);
    packet += data;
    const quint16 sum = internetChecksum(packet);
    packet[2] = char(sum & 0xFF);
    packet[3] = char(sum >> 8);
    QByteArray out("\x50\x50\x82\x7D", 4);
    put32(out, quint32(packet.size()));
    return out + packet;
}

bool takeFrame(QByteArray& stream, Request& request, bool& broken) {
    broken = false;
    if (stream.size() < 8)
        return false;
    if (!stream.startsWith(QByteArray("\x50\x50\x82\x7D", 4))) {
        broken = true;
        return false;
    }
    const quint32 length = le32(stream, 4);
    // The length includes the 8-byte header, so a smaller value cannot be a packet. A stream that
    // fails either check is reported broken rather than waited on.
    if (length < 8 || length > 65536) {
        broken = true;
        return false;
    }
    if (quint32(stream.size()) < 8 + length)
        return false;
    request.raw = stream.mid(8, int(length));
    stream.remove(0, int(8 + length));
    request.code = le16(request.raw, 0);
    request.checksum = le16(request.raw, 2);
    request.session = le16(request.raw, 4);
    request.replyId = le16(request.raw, 6);
    request.data = request.raw.mid(8);
    QByteArray zeroed = request.raw;
    zeroed[2] = 0;
    zeroed[3] = 0;
    request.checksumOk = internetChecksum(zeroed) == request.checksum;
    return true;
}

bool keyMatches(const QByteArray& key, quint32 password, quint16 session) {
    if (key.size() < 4)
        return false;
    quint32 reversed = 0;
    // Reverses the password's bit order before the session is added, so password 1 becomes
    // 0x80000000.
    for (int bit = 0; bit < 32; ++bit)
        if (password >> bit & 1)
            reversed |= 1u << (31 - bit);
    const quint32 k = reversed + session;
    const quint8 plain[4] = {quint8((k & 0xFF) ^ 'Z'), quint8((k >> 8 & 0xFF) ^ 'K'),
                             quint8((k >> 16 & 0xFF) ^ 'S'), quint8((k >> 24) ^ 'O')};
    const quint8 salt = quint8(key[2]);
    // The halves are swapped on the wire; the third byte carries the salt.
    return (quint8(key[0]) ^ salt) == plain[2] && (quint8(key[1]) ^ salt) == plain[3] &&
           (quint8(key[3]) ^ salt) == plain[1];
}

quint32 encodeTime(const QDateTime& at) {
    const QDate d = at.date();
    const QTime t = at.time();
    // Every month counts 31 days and every year 372, and only the year's last two digits survive.
    // 2024-03-05 10:20:30 gives 24*372+2*31+4 = 8994 days, and 8994*86400+37230 = 777118830.
    const quint32 days = quint32((d.year() % 100) * 372 + (d.month() - 1) * 31 + d.day() - 1);
    return days * 86400 + quint32(t.hour() * 3600 + t.minute() * 60 + t.second());
}

QDateTime decodeTime(quint32 value) {
    const int second = int(value % 60);
    value /= 60;
    const int minute = int(value % 60);
    value /= 60;
    const int hour = int(value % 24);
    value /= 24;
    const int day = int(value % 31) + 1;
    value /= 31;
    const int month = int(value % 12) + 1;
    const int year = int(value / 12) + 2000;
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace vfsim
