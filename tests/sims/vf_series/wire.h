#pragma once

#include <QByteArray>
#include <QDateTime>

// The VF-series clocks' wire format, as the device side sees it.
namespace vfsim {

constexpr quint16 CmdOptionsRead = 11;
constexpr quint16 CmdOptionsWrite = 12;
constexpr quint16 CmdAttendanceRead = 13;
constexpr quint16 CmdClearAttendance = 15;
constexpr quint16 CmdClearAdmin = 20;
constexpr quint16 CmdUnlock = 31;
constexpr quint16 CmdGetFreeSizes = 50;
constexpr quint16 CmdGetTime = 201;
constexpr quint16 CmdSetTime = 202;
constexpr quint16 CmdConnect = 1000;
constexpr quint16 CmdExit = 1001;
constexpr quint16 CmdEnable = 1002;
constexpr quint16 CmdDisable = 1003;
constexpr quint16 CmdRestart = 1004;
constexpr quint16 CmdRefreshData = 1013;
constexpr quint16 CmdRefreshOption = 1014;
constexpr quint16 CmdGetVersion = 1100;
constexpr quint16 CmdAuth = 1102;
constexpr quint16 CmdPrepareData = 1500;
constexpr quint16 CmdData = 1501;
constexpr quint16 CmdFreeData = 1502;
constexpr quint16 CmdPrepareBuffer = 1503;
constexpr quint16 CmdReadBuffer = 1504;
constexpr quint16 AckOk = 2000;
constexpr quint16 AckError = 2001;
constexpr quint16 AckUnauth = 2005;
constexpr quint16 AckUnknown = 0xFFFF;

struct Request {
    quint16 code = 0;
    quint16 checksum = 0;
    quint16 session = 0;
    quint16 replyId = 0;
    QByteArray data;
    QByteArray raw; // the packet as received, without the TCP prefix
    bool checksumOk = false;
};

quint16 le16(const QByteArray& bytes, int at);
quint32 le32(const QByteArray& bytes, int at);
void put16(QByteArray& bytes, quint16 value);
void put32(QByteArray& bytes, quint32 value);

quint16 internetChecksum(const QByteArray& packet);
// Prefix, header with checksum, data.
QByteArray frame(quint16 code, quint16 session, quint16 replyId, const QByteArray& data = {});

// Takes the next whole frame off the front of `stream`. False when more bytes are needed;
// `broken` when the stream does not start with the prefix.
bool takeFrame(QByteArray& stream, Request& request, bool& broken);

// The device's check of a CMD_AUTH key for comm password `password` on `session`.
bool keyMatches(const QByteArray& key, quint32 password, quint16 session);

quint32 encodeTime(const QDateTime& at);
QDateTime decodeTime(quint32 value);

} // namespace vfsim
