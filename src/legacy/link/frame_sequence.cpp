/*
 * Advances the sequence digit with nextSequenceDigit, and keeps a reply's echo only when it is one
 * printable byte.
 */
#include "legacy/link/frame_sequence.h"

#include "legacy/link/legacy_clock_frame.h"

namespace kl::legacy::link {

qint16 FrameSequence::advance() {
    m_digit = nextSequenceDigit(m_digit);
    return m_digit;
}

void FrameSequence::takeEcho(QByteArrayView echo) {
    if (echo.size() == 1 && echo[0] >= ' ' && echo[0] < '\x7f')
        m_echo = echo[0];
}

} // namespace kl::legacy::link
