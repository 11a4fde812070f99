#include "legacy/link/reply_assembler.h"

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

ReplyAssembler::TcpResult ReplyAssembler::feedTcp(QByteArrayView received) {
    qsizetype consumed = 0;
    for (const char c : received) {
        ++consumed;
        if (m_rxState == RxState::WaitingForSoh) {
            if (c == Soh) {
                m_rxBuffer = QByteArray(1, Soh);
                m_rxState = RxState::Collecting;
            }
            continue;
        }
        m_rxBuffer.append(c);
        if (m_rxBuffer.size() > MaxTcpFrameLength) {
            m_rxBuffer.clear();
            m_rxState = RxState::WaitingForSoh;
            return {TcpStatus::TooLong, {}, consumed};
        }
        if (c == Soh) {
            m_rxBuffer = QByteArray(1, Soh);
        } else if (c == Eot) {
            QByteArray frame = std::exchange(m_rxBuffer, QByteArray());
            m_rxState = RxState::WaitingForSoh;
            repairMissingEtx(frame);
            return {TcpStatus::Frame, frame, consumed};
        }
    }
    return {TcpStatus::NeedMore, {}, consumed};
}

} // namespace kl::legacy::link
