// The simulator's answers against the worked dialogue of the clocks' protocol, sent as raw
// bytes, so that the simulator is checked against the description and not our client.
#include <gtest/gtest.h>

#include <QTcpSocket>

#include "vf_series_sim.h"

namespace kl::test {
namespace {

QByteArray hex(const char* text) {
    // Spaces are dropped before decoding, so "E8 03" gives the two bytes 0xE8 and 0x03.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Puts the fixed four-byte header and the packet's length, least significant byte first, before
// the packet: an 8-byte packet becomes 16 bytes with 08 00 00 00 as its length.
QByteArray framed(const QByteArray& packet) {
    QByteArray frame = hex("50 50 82 7D");
    const quint32 size = quint32(packet.size());
    for (int i = 0; i < 4; ++i)
        frame.append(char(size >> (8 * i) & 0xFF));
    return frame + packet;
}

// Reads exactly `size` bytes, or what came within two seconds.
QByteArray readBytes(QTcpSocket& socket, qsizetype size) {
    QByteArray bytes;
    // Each wait allows two seconds from the last arrival, so the loop ends at the first two-second
    // silence.
    while (bytes.size() < size && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(2000)))
        bytes += socket.read(size - bytes.size());
    return bytes;
}

const QByteArray OneRecordScenario = R"({"clocks": [{"session": 17871, "users": 1, "admins": 0,
    "records": [{"user": "1234", "userSn": 7, "verify": 1, "state": 1,
                 "time": "2022-03-05 08:01:02"}]}]})";

TEST(VfSeriesSim, AnswersTheWorkedDownloadDialogueByteForByte) {
    VfSeriesSim sim;
    ASSERT_TRUE(sim.start(OneRecordScenario)) << sim.errorText().toStdString();
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", sim.port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    const char* record = "07 00 31 32 33 34 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                         "00 00 00 01 BE E7 7C 2A 01 00 00 00 00 00 00 00 00";
    // 80 bytes, zero except bytes 16 and 32 set to 1 and three little-endian 32-bit values. For
    // example, 3000 at offset 56 becomes B8 0B 00 00.
    QByteArray sizes(80, '\0');
    sizes[16] = 1;
    sizes[32] = 1;
    for (const auto& [offset, value] :
         QList<QPair<int, quint32>>{{56, 3000}, {60, 10000}, {64, 100000}})
        for (int i = 0; i < 4; ++i)
            sizes[offset + i] = char(value >> (8 * i) & 0xFF);
    const QList<QPair<QByteArray, QByteArray>> dialogue = {
        {hex("E8 03 17 FC 00 00 00 00"), hex("D0 07 60 B2 CF 45 00 00")},
        {hex("EB 03 44 B6 CF 45 01 00"), hex("D0 07 5F B2 CF 45 01 00")},
        {hex("32 00 FC B9 CF 45 02 00"), hex("D0 07 F2 F8 CF 45 02 00") + sizes},
        {hex("DF 05 4D A7 CF 45 03 00 01 0D 00 00 00 00 00 00 00 00 00"),
         hex("DD 05 AA 11 CF 45 03 00 28 00 00 00") + hex(record)},
        {hex("DE 05 4E B4 CF 45 04 00"), hex("D0 07 5C B2 CF 45 04 00")},
        {hex("EA 03 41 B6 CF 45 05 00"), hex("D0 07 5B B2 CF 45 05 00")},
    };
    // Each framed reply is compared whole as spaced hex, so a mismatch shows the differing byte.
    for (const auto& [request, reply] : dialogue) {
        SCOPED_TRACE(request.toHex(' ').toStdString());
        socket.write(framed(request));
        EXPECT_EQ(readBytes(socket, 8 + reply.size()).toHex(' '), framed(reply).toHex(' '));
    }
    // The firmware text of the worked version reply.
    socket.write(framed(hex("4C 04 DE B5 CF 45 06 00")));
    // 37 bytes are the 8-byte frame header, an 8-byte packet header and 21 bytes of text. The 21st
    // byte is the terminating zero that the expected array includes.
    const QByteArray version = readBytes(socket, 37);
    EXPECT_EQ(version.mid(16), QByteArray("Ver 6.60 Apr 28 2017", 21));
}

TEST(VfSeriesSim, AClockWithACommKeyTakesOnlyItsKey) {
    VfSeriesSim sim;
    ASSERT_TRUE(sim.start(R"({"clocks": [{"session": 17871, "commKey": 12}]})"))
        << sim.errorText().toStdString();
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", sim.port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(framed(hex("E8 03 17 FC 00 00 00 00")));
    // 16 bytes are the frame header and a reply with no data.
    EXPECT_EQ(readBytes(socket, 16), framed(hex("D5 07 5B B2 CF 45 00 00")));
    // The captured authentication for password 12.
    socket.write(framed(hex("4E 04 4E 2C CF 45 01 00 61 4D 32 3C")));
    EXPECT_EQ(readBytes(socket, 16).mid(8, 2), hex("D0 07"));
    // A packet whose checksum is wrong gets no answer.
    socket.write(framed(hex("C9 00 00 00 CF 45 02 00")));
    // Empty means nothing arrived within two seconds, yet the log still records the packet.
    EXPECT_TRUE(readBytes(socket, 8).isEmpty());
    EXPECT_FALSE(sim.packets().last()["checksumOk"].toBool());
}

} // namespace
} // namespace kl::test
