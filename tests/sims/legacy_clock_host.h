// The host's side of a legacy clock's link, written here from the frame layout and the
// published CRC-16/MODBUS, so that the simulator is checked from outside: raw request frames,
// replies read by the layout the simulator's README gives, and the host's ends of a TCP
// connection or a pseudo-terminal.
#pragma once

#include <chrono>

#include <QByteArray>
#include <QHostAddress>
#include <QIODevice>
#include <QList>
#include <QTcpSocket>

#include "platform/event_pump.h"
#include "support/generous_wait.h"
#include "support/legacy_clock_sim.h"

namespace kl::test {

inline constexpr char kSoh = 0x01;
inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;
inline constexpr char kEot = 0x04;

inline quint16 referenceCrc(QByteArrayView bytes, quint16 crc = 0xFFFF) {
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001)
                            : static_cast<quint16>(crc >> 1);
    }
    return crc;
}

inline QByteArray crcText(quint16 crc) {
    return QByteArray::number(crc, 16).toUpper().rightJustified(4, '0');
}

// A request as the host sends it: SOH, site, clock, "00019999", sequence digit, echo
// character, code, STX, data, ETX, CRC of SOH through ETX, EOT.
inline QByteArray requestFrame(const QByteArray& code, char sequence, const QByteArray& data = {},
                               const QByteArray& site = "0001", const QByteArray& clock = "0002") {
    QByteArray frame;
    frame += kSoh;
    frame += site + clock + "00019999";
    frame += sequence;
    frame += '0';
    frame += code;
    frame += kStx;
    frame += data;
    frame += kEtx;
    return frame + crcText(referenceCrc(frame)) + kEot;
}

// A reply read by the layout the simulator's README gives.
struct Reply {
    QByteArray frame;

    QByteArray hostAddress() const { return frame.mid(1, 8); }
    QByteArray site() const { return frame.mid(9, 4); }
    QByteArray clock() const { return frame.mid(13, 4); }
    char echo() const { return charAt(17); }
    char sequence() const { return charAt(18); }
    QByteArray payload() const { return frame.mid(20, frame.size() - 26); }
    bool framedAsReply() const {
        return frame.size() >= 26 && frame.front() == kSoh && frame.at(19) == kStx &&
               frame.at(frame.size() - 6) == kEtx && frame.back() == kEot;
    }
    bool crcValid() const {
        const qsizetype etx = frame.size() - 6;
        return etx > 0 && frame.at(etx) == kEtx &&
               crcText(referenceCrc(QByteArrayView(frame).first(etx + 1))) == frame.mid(etx + 1, 4);
    }
    // A missing reply reads as NUL characters instead of running off its end.
    char charAt(qsizetype i) const { return i < frame.size() ? frame.at(i) : '\0'; }
};

// The host's end of a link, on a plain QIODevice: writes requests, collects what arrives and
// cuts it into frames, keeping each read as it came.
class HostEnd {
public:
    explicit HostEnd(QIODevice& device) : m_device(device) {}

    void send(const QByteArray& bytes) { m_device.write(bytes); }

    // The next frame from SOH to EOT; empty when none is complete within `timeout`.
    Reply nextReply(std::chrono::milliseconds timeout = kl::test::GenerousWait) {
        const auto frameEnd = [&]() -> qsizetype {
            const qsizetype start = m_buffer.indexOf(kSoh);
            return start < 0 ? -1 : m_buffer.indexOf(kEot, start);
        };
        kl::platform::waitFor(
            [&] {
                collect();
                return frameEnd() >= 0;
            },
            timeout);
        const qsizetype end = frameEnd();
        if (end < 0)
            return {};
        const qsizetype start = m_buffer.indexOf(kSoh);
        Reply reply{m_buffer.mid(start, end - start + 1)};
        m_buffer.remove(0, end + 1);
        return reply;
    }

    const QList<QByteArray>& reads() const { return m_reads; }
    QByteArray unread() {
        collect();
        return m_buffer;
    }

private:
    void collect() {
        const QByteArray bytes = m_device.readAll();
        if (bytes.isEmpty())
            return;
        m_reads.append(bytes);
        m_buffer += bytes;
    }

    QIODevice& m_device;
    QByteArray m_buffer;
    QList<QByteArray> m_reads;
};

class TcpHost {
public:
    explicit TcpHost(quint16 port) {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.waitForConnected(kl::test::GenerousWaitMs);
    }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool waitForClosedByClock(std::chrono::milliseconds timeout = kl::test::GenerousWait) {
        return kl::platform::waitFor(
            [&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeout);
    }
    HostEnd& end() { return m_end; }

private:
    QTcpSocket m_socket;
    HostEnd m_end{m_socket};
};

// One request over a fresh TCP connection, as the host makes one connection per attempt.
inline Reply exchangeOverTcp(const LegacyClockSim& sim, const QByteArray& request) {
    TcpHost host(sim.port());
    if (!host.connected())
        return {};
    host.end().send(request);
    return host.end().nextReply();
}

} // namespace kl::test
