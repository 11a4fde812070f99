#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace kl::devices::zk {

// Command and reply codes of the VF-series clocks' TCP protocol (port 4370).
namespace Code {
constexpr quint16 OptionsRead = 11;
constexpr quint16 OptionsWrite = 12;
constexpr quint16 ClearAttendance = 15;
constexpr quint16 ClearAdministrators = 20;
constexpr quint16 Unlock = 31;
constexpr quint16 GetFreeSizes = 50;
constexpr quint16 GetTime = 201;
constexpr quint16 SetTime = 202;
constexpr quint16 Connect = 1000;
constexpr quint16 Exit = 1001;
constexpr quint16 EnableDevice = 1002;
constexpr quint16 DisableDevice = 1003;
constexpr quint16 Restart = 1004;
constexpr quint16 RefreshOptions = 1014;
constexpr quint16 GetVersion = 1100;
constexpr quint16 Auth = 1102;
constexpr quint16 PrepareData = 1500;
constexpr quint16 Data = 1501;
constexpr quint16 FreeData = 1502;
constexpr quint16 PrepareBuffer = 1503;
constexpr quint16 ReadBuffer = 1504;
constexpr quint16 AttendanceData = 13; // the data set of CMD_ATTLOG_RRQ
constexpr quint16 AckOk = 2000;
constexpr quint16 AckError = 2001;
constexpr quint16 AckData = 2002;
constexpr quint16 AckUnauthorised = 2005;
} // namespace Code

// A reply code as a failure names it: "ACK_ERROR", "ACK_UNAUTH", else "reply code <n>".
QString replyCodeText(quint16 code);

// One packet: the 8-byte header (code, checksum, session id, reply id) and its data.
struct Packet {
    quint16 code = 0;
    quint16 checksum = 0;
    quint16 session = 0;
    quint16 replyId = 0;
    QByteArray data;
};

// The bytes before every packet on TCP: the two magic words, then the packet's length.
constexpr int TcpPrefixSize = 8;
constexpr int HeaderSize = 8;
// No packet of a clock comes near this; a longer one announced is a broken stream, refused
// before anything is allocated for it.
constexpr quint32 MaxPacketSize = 1 << 20;

// The ones'-complement sum of the packet's little-endian 16-bit words (an odd last byte
// counts alone), folded and inverted; the checksum field must read 0.
quint16 packetChecksum(QByteArrayView packet);

// The TCP frame of a packet: prefix, header with its checksum, data.
QByteArray tcpFrame(quint16 code, quint16 session, quint16 replyId, QByteArrayView data = {});

// The 4 bytes CMD_AUTH carries for the comm password `password` on session `session`, with
// `salt` as the free third byte.
QByteArray commKey(quint32 password, quint16 session, quint8 salt);

// Reassembles frames from a TCP stream fed in whatever pieces it arrives.
class FrameReader {
public:
    enum class Status { NeedMore, Complete, Broken };

    void feed(QByteArrayView bytes) { m_buffer.append(bytes); }
    // Complete: `packet` holds the next packet. Broken: the stream cannot be read on (bad
    // magic, a length out of bounds or a wrong checksum); `failure` says why.
    Status next(Packet& packet, QString& failure);
    void clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};

quint16 readU16(QByteArrayView bytes, qsizetype at);
quint32 readU32(QByteArrayView bytes, qsizetype at);
void appendU16(QByteArray& bytes, quint16 value);
void appendU32(QByteArray& bytes, quint32 value);

} // namespace kl::devices::zk
