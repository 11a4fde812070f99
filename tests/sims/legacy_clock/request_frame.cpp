/*
 * Cuts a byte stream into frames and reads each frame by fixed positions. FrameSplitter keeps its
 * state across feed calls, so a frame that arrives over several reads is rejoined.
 * parseRequestFrame then checks the frame's ending and CRC.
 */
#include "request_frame.h"

#include "crc16.h"
#include "frame_layout.h"

namespace kl::sims::legacy_clock {

namespace {

// The position of ETX when the frame ends as it should: ETX, four CRC digits, EOT.
qsizetype etxPosition(const QByteArray& frame) {
    // For a 29-byte frame the ETX sits at 29 − 6 = 23.
    return frame.size() - 2 - kCrcDigitCount;
}

bool endsWithEtxCrcEot(const QByteArray& frame) {
    // Seven bytes at least: SOH, ETX, four digits, EOT.
    return frame.size() >= 2 + kCrcDigitCount + 1 && frame.front() == kSoh &&
           frame.back() == kEot && frame.at(etxPosition(frame)) == kEtx;
}

} // namespace

RequestFrame parseRequestFrame(const QByteArray& frame) {
    RequestFrame request;
    request.frame = frame;
    // mid past the end yields empty arrays, so a short frame leaves its trailing fields empty.
    request.site = frame.mid(kRequestSiteAt, 4);
    request.clock = frame.mid(kRequestClockAt, 4);
    request.address = frame.mid(kRequestAddressAt, 8);
    request.sequence = frame.mid(kRequestSequenceAt, 1);
    request.echo = frame.mid(kRequestEchoAt, 1);
    request.code = frame.mid(kRequestCodeAt, 3);

    if (!endsWithEtxCrcEot(frame))
        return request;
    const qsizetype etx = etxPosition(frame);
    request.crc = frame.mid(etx + 1, kCrcDigitCount);
    // toUpper lets lower-case hex digits count as valid.
    request.crcValid =
        crcDigits(crc16Modbus(QByteArrayView(frame).first(etx + 1))) == request.crc.toUpper();
    // A 29-byte frame has its STX at 22 and its ETX at 23, which gives empty data.
    request.layoutValid = frame.size() >= kRequestMinimumLength && frame.at(kRequestStxAt) == kStx;
    if (request.layoutValid)
        request.data = frame.mid(kRequestDataAt, etx - kRequestDataAt);
    return request;
}

QList<QByteArray> FrameSplitter::feed(const QByteArray& bytes) {
    QList<QByteArray> frames;
    for (const char byte : bytes) {
        if (byte == kSoh) {
            // An SOH inside a frame discards the partial frame collected so far.
            m_buffer = QByteArray(1, kSoh);
            m_inFrame = true;
            continue;
        }
        if (!m_inFrame)
            continue;
        m_buffer.append(byte);
        if (byte == kEot) {
            frames.append(m_buffer);
            m_buffer.clear();
            m_inFrame = false;
        } else if (m_buffer.size() > kFrameLengthLimit) {
            m_buffer.clear();
            m_inFrame = false;
        }
    }
    return frames;
}

} // namespace kl::sims::legacy_clock
