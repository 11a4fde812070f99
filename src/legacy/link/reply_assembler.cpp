#include "legacy/link/reply_assembler.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kl::legacy::link {

namespace {

constexpr char Soh = '\x01';
constexpr char Etx = '\x03';
constexpr char Eot = '\x04';
// ETX sits before the four CRC digits and the EOT.
constexpr qsizetype EtxDistanceFromEnd = 5;

void repairMissingEtx(QByteArray& frame) {
    if (!frame.contains(Etx))
        frame.insert(qMax<qsizetype>(0, frame.size() - EtxDistanceFromEnd), Etx);
}

// Where the first SOH or EOT at or after `from` stands; the end of `received` when none does.
// Searched for one at a time by the library's search, which a frame of a thousand characters
// gets through many times faster than a loop over them.
qsizetype nextMarker(QByteArrayView received, qsizetype from) {
    const char* const start = received.data() + from;
    qsizetype left = received.size() - from;
    const auto* eot = static_cast<const char*>(std::memchr(start, Eot, std::size_t(left)));
    if (eot)
        left = eot - start;
    const auto* soh = static_cast<const char*>(std::memchr(start, Soh, std::size_t(left)));
    return (soh ? soh : eot ? eot : received.end()) - received.data();
}

} // namespace

QList<QByteArray> ReplyAssembler::feedSerial(QByteArrayView received, bool& tooLong) {
    QList<QByteArray> frames;
    tooLong = false;
    for (const char c : received) {
        if (c == Soh) {
            m_rxBuffer.clear();
        } else if (c == Eot) {
            // Emptied at once, so a stray EOT cannot hand the same frame on a second time.
            frames.append(std::exchange(m_rxBuffer, QByteArray()));
        } else if (m_rxBuffer.size() >= MaxTcpFrameLength) {
            m_rxBuffer.clear();
            tooLong = true;
        } else {
            m_rxBuffer.append(c);
        }
    }
    return frames;
}

// The frame collected is kept without its SOH, which is put back when the frame is whole: a reply
// that arrives in one delivery, as a download's do, is then copied once.
ReplyAssembler::TcpResult ReplyAssembler::feedTcp(QByteArrayView received) {
    qsizetype at = 0;
    while (at < received.size()) {
        if (m_rxState == RxState::WaitingForSoh) {
            const auto* soh = static_cast<const char*>(
                std::memchr(received.data() + at, Soh, std::size_t(received.size() - at)));
            if (!soh)
                break;
            m_rxBuffer.clear();
            m_rxState = RxState::Collecting;
            at = soh - received.data() + 1;
            continue;
        }
        // Everything up to and including the next SOH or EOT joins the frame in one piece.
        const qsizetype end = nextMarker(received, at);
        const char* const marker = received.begin() + end;
        const qsizetype piece = std::min(end + 1, received.size()) - at;
        // The SOH counts.
        const qsizetype room = MaxTcpFrameLength - 1 - m_rxBuffer.size();
        if (piece > room) {
            m_rxBuffer.clear();
            m_rxState = RxState::WaitingForSoh;
            return {TcpStatus::TooLong, {}, at + room + 1};
        }
        const QByteArrayView pieceText = received.sliced(at, piece);
        at += piece;
        if (end == received.size()) {
            m_rxBuffer.append(pieceText);
            break;
        }
        if (*marker == Soh) {
            m_rxBuffer.clear();
            continue;
        }
        QByteArray frame(1 + m_rxBuffer.size() + piece, Qt::Uninitialized);
        frame[0] = Soh;
        std::memcpy(frame.data() + 1, m_rxBuffer.constData(), std::size_t(m_rxBuffer.size()));
        std::memcpy(frame.data() + 1 + m_rxBuffer.size(), pieceText.data(), std::size_t(piece));
        m_rxBuffer.clear();
        m_rxState = RxState::WaitingForSoh;
        repairMissingEtx(frame);
        return {TcpStatus::Frame, frame, at};
    }
    return {TcpStatus::NeedMore, {}, received.size()};
}

} // namespace kl::legacy::link
