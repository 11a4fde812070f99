#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace kl::legacy::link {

// Collects a legacy clock's reply frames (SOH ... ETX, four CRC digits, EOT) from the pieces
// in which a serial port or a TCP stream delivers them. It only cuts frames; checking and
// accepting them is the caller's. One buffer serves both transports, since only one
// exchange runs at a time.
class ReplyAssembler {
public:
    // A frame longer than this, SOH included, is dropped.
    static constexpr qsizetype MaxTcpFrameLength = 15'360;

    // Every EOT completes a frame; returns the frames completed by this delivery, each
    // without its SOH and EOT, in order. An SOH starts a frame afresh, discarding anything
    // collected before it. A frame that grows past MaxTcpFrameLength is dropped and
    // `tooLong` set, so a clock that never ends its frame cannot fill the memory.
    QList<QByteArray> feedSerial(QByteArrayView received, bool& tooLong);

    enum class TcpStatus { NeedMore, Frame, TooLong };
    struct TcpResult {
        TcpStatus status = TcpStatus::NeedMore;
        // SOH through EOT; a missing ETX is put back before the CRC digits.
        QByteArray frame;
        // The characters of the delivery looked at; those after a frame are left unread.
        qsizetype consumed = 0;
    };
    // Stops at the first complete frame; the caller decides whether the rest of the delivery
    // is still of interest (it is, after a frame that answered an earlier request).
    TcpResult feedTcp(QByteArrayView received);

private:
    enum class RxState { WaitingForSoh, Collecting };

    QByteArray m_rxBuffer;
    RxState m_rxState = RxState::WaitingForSoh;
};

} // namespace kl::legacy::link
