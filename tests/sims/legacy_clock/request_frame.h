#pragma once

#include <QByteArray>
#include <QList>

namespace kl::sims::legacy_clock {

// One request as the simulator received it, taken apart by position. Fields that the frame is
// too short to hold stay empty.
struct RequestFrame {
    QByteArray frame; // SOH through EOT, exactly as received
    QByteArray site;
    QByteArray clock;
    QByteArray address; // the host's own address, "00019999" in every request
    QByteArray sequence;
    QByteArray echo;
    QByteArray code;
    QByteArray data;
    QByteArray crc; // the four digits as received
    // The header holds STX where expected and the frame ends in ETX, four digits and EOT.
    bool layoutValid = false;
    // The received digits match the CRC of SOH through ETX (digits compared without case).
    bool crcValid = false;
};

RequestFrame parseRequestFrame(const QByteArray& frame);

// Collects bytes that arrive in pieces and cuts them into frames from SOH to EOT. Bytes outside
// a frame are dropped; an SOH inside a frame starts the frame afresh.
class FrameSplitter {
public:
    QList<QByteArray> feed(const QByteArray& bytes);

private:
    QByteArray m_buffer;
    bool m_inFrame = false;
};

} // namespace kl::sims::legacy_clock
