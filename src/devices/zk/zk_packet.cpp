/*
 * Builds and reads the clocks' TCP frames. Little-endian helpers write and read the 16- and 32-bit
 * fields, and packetChecksum sums a packet's header and data. tcpFrame puts the checksum into the
 * header and wraps the packet in the two prefix words and its length. FrameReader keeps the bytes
 * fed to it and hands out one checked packet per call to next, leaving any later bytes buffered.
 * commKey turns the password and session id into the authentication bytes.
 */
#include "devices/zk/zk_packet.h"

namespace kl::devices::zk {

namespace {

constexpr quint16 PrefixWord1 = 0x5050;
constexpr quint16 PrefixWord2 = 0x7D82;

} // namespace

QString replyCodeText(quint16 code) {
    switch (code) {
    case Code::AckError:
        return QStringLiteral("ACK_ERROR");
    case Code::AckUnauthorised:
        return QStringLiteral("ACK_UNAUTH");
    default:
        return QStringLiteral("reply code %1").arg(code);
    }
}

// The low byte comes first, so bytes 34 12 read 0x1234; the caller must keep at + 1 inside bytes.
quint16 readU16(QByteArrayView bytes, qsizetype at) {
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

quint32 readU32(QByteArrayView bytes, qsizetype at) {
    return quint32(readU16(bytes, at)) | quint32(readU16(bytes, at + 2)) << 16;
}

void appendU16(QByteArray& bytes, quint16 value) {
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

void appendU32(QByteArray& bytes, quint32 value) {
    appendU16(bytes, quint16(value & 0xFFFF));
    appendU16(bytes, quint16(value >> 16));
}

// Example: bytes 01 00 FF sum to 0x0001 + 0xFF = 0x0100, and inverting that gives 0xFEFF.
quint16 packetChecksum(QByteArrayView packet) {
    quint32 sum = 0;
    qsizetype i = 0;
    for (; i + 1 < packet.size(); i += 2)
        sum += readU16(packet, i);
    if (i < packet.size())
        sum += quint8(packet[i]);
    // Adding each carry back in keeps the ones'-complement sum within 16 bits.
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum & 0xFFFF);
}

QByteArray tcpFrame(quint16 code, quint16 session, quint16 replyId, QByteArrayView data) {
    QByteArray packet;
    packet.reserve(HeaderSize + data.size());
    appendU16(packet, code);
    // The checksum slot is summed as zero and filled in only after the sum is taken.
    appendU16(packet, 0);
    appendU16(packet, session);
    appendU16(packet, replyId);
    packet.append(data);
    const quint16 checksum = packetChecksum(packet);
    packet[2] = char(checksum & 0xFF);
    packet[3] = char(checksum >> 8);

    QByteArray frame;
    frame.reserve(TcpPrefixSize + packet.size());
    appendU16(frame, PrefixWord1);
    appendU16(frame, PrefixWord2);
    // The length counts the header and the data, not the 8 prefix bytes.
    appendU32(frame, quint32(packet.size()));
    return frame + packet;
}

QByteArray commKey(quint32 password, quint16 session, quint8 salt) {
    // Reverses the password's bit order, so bit 0 becomes bit 31.
    quint32 reversed = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (password & (1u << bit))
            reversed |= 1u << (31 - bit);
    const quint32 key = reversed + session;
    const char mask[4] = {'Z', 'K', 'S', 'O'};
    quint8 b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = quint8((key >> (8 * i)) & 0xFF) ^ quint8(mask[i]);
    // The halves change places; the salt goes in the clear as the third byte.
    const quint8 swapped[4] = {b[2], b[3], b[0], b[1]};
    const char bytes[4] = {char(swapped[0] ^ salt), char(swapped[1] ^ salt), char(salt),
                           char(swapped[3] ^ salt)};
    return QByteArray(bytes, 4);
}

FrameReader::Status FrameReader::next(Packet& packet, QString& failure) {
    if (m_buffer.size() < TcpPrefixSize)
        return Status::NeedMore;
    if (readU16(m_buffer, 0) != PrefixWord1 || readU16(m_buffer, 2) != PrefixWord2) {
        failure = QStringLiteral("the reply does not begin with the frame prefix");
        return Status::Broken;
    }
    const quint32 length = readU32(m_buffer, 4);
    // The length is checked before waiting for its bytes, so a garbled length cannot make the
    // buffer grow without end.
    if (length < HeaderSize || length > MaxPacketSize) {
        failure = QStringLiteral("the reply announces a packet of %1 bytes").arg(length);
        return Status::Broken;
    }
    // Nothing is taken from the buffer until the whole packet has arrived, so a partial frame
    // waits for the next feed.
    if (m_buffer.size() < TcpPrefixSize + qsizetype(length))
        return Status::NeedMore;
    QByteArray raw = m_buffer.mid(TcpPrefixSize, length);
    // The packet leaves the buffer before its checksum is checked, so a packet that fails the
    // check is dropped.
    m_buffer.remove(0, TcpPrefixSize + length);
    packet.code = readU16(raw, 0);
    packet.checksum = readU16(raw, 2);
    packet.session = readU16(raw, 4);
    packet.replyId = readU16(raw, 6);
    // Zeroing the checksum bytes sums the packet the way tcpFrame summed it.
    raw[2] = 0;
    raw[3] = 0;
    if (packetChecksum(raw) != packet.checksum) {
        failure = QStringLiteral("the reply's checksum is wrong");
        return Status::Broken;
    }
    packet.data = raw.mid(HeaderSize);
    return Status::Complete;
}

} // namespace kl::devices::zk
