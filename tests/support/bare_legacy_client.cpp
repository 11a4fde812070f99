/*
 * Makes legacy requests as a bare client would, over raw POSIX sockets with no Qt event loop.
 * bareExchange frames one request, sends it on a fresh loopback connection and reads up to the end
 * byte. bareDownloadWithClear chains those exchanges, stepping a one-digit sequence between them.
 */
#include "support/bare_legacy_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kl::test {

namespace {

// CRC-16/MODBUS, upper-case hex.
QByteArray crcDigits(const QByteArray& bytes) {
    quint16 crc = 0xFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    // Pads to four digits, so 0xA3 gives "00A3".
    return QByteArray::number(crc, 16).rightJustified(4, '0').toUpper();
}

// One request as a bare client makes it: connect, send, read up to the reply's EOT, close.
// The reply's payload; empty when the exchange failed.
QByteArray bareExchange(quint16 port, const QByteArray& code, char sequence) {
    const QByteArray body = "\x01"
                            "00010002"
                            "00019999" +
                            QByteArray(1, sequence) + "0" + code + "\x02\x03";
    const QByteArray frame = body + crcDigits(body) + "\x04";
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, frame.constData(), frame.size(), 0) == frame.size()) {
        char buffer[4096];
        // Stops once the reply ends in the end byte, or when the peer closes or fails.
        for (ssize_t got;
             !reply.endsWith('\x04') && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, got);
    }
    ::close(fd);
    // Strips the reply's first 20 and last 6 bytes. A reply of 20 bytes or fewer, as after a
    // failed connect, yields an empty payload.
    return reply.mid(20, reply.size() - 26);
}

} // namespace

bool bareDownloadWithClear(quint16 port) {
    char sequence = '1';
    const auto next = [&sequence] {
        // Sequence digits run 1 to 9 and then wrap back to 1; the first request uses 1.
        return sequence = sequence == '9' ? '1' : sequence + 1;
    };
    QByteArray payload = bareExchange(port, "DLC", sequence);
    // An empty payload marks a failed exchange and ends the loop, and the return then reports
    // false.
    while (!payload.isEmpty() && payload != "EOT")
        payload = bareExchange(port, "NBR", next());
    return !payload.isEmpty() && bareExchange(port, "ETP", next()) == "ACK";
}

} // namespace kl::test
