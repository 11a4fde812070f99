/*
 * Builds each request frame in one buffer sized exactly once, steps the sequence digit round from
 * 1 to 9, and finds a NACK reply by its result word at a fixed offset.
 */
#include "legacy/link/legacy_clock_frame.h"

#include <algorithm>
#include <charconv>

#include <QLatin1StringView>

#include "legacy/link/crc16.h"

namespace kl::legacy::link {

namespace {

constexpr char Soh = '\x01';
constexpr char Stx = '\x02';
constexpr char Etx = '\x03';
constexpr char Eot = '\x04';
constexpr qsizetype CrcDigitCount = 4;
// Zero-based offset of character 20 in a reply without its SOH, where the result word starts.
constexpr qsizetype ResultWordStart = 19;

} // namespace

QByteArray buildLegacyClockFrame(QByteArrayView siteText, QByteArrayView clockText,
                                 qint16 sequenceDigit, QByteArrayView echoChar, QByteArrayView code,
                                 QByteArrayView data) {
    // Eight bytes hold the decimal text of any qint16, sign included.
    char sequence[8];
    const char* const sequenceEnd =
        std::to_chars(sequence, sequence + sizeof sequence, sequenceDigit).ptr;
    const QByteArrayView address[] = {
        siteText, clockText, HostAddressText, QByteArrayView(sequence, sequenceEnd - sequence),
        echoChar, code};
    // Sized once and written in place: a download sends a request for every block.
    qsizetype size = 1 + 1 + data.size() + 1 + CrcDigitCount + 1;
    // Adds the address parts to the fixed count of SOH, STX, ETX, EOT and four CRC digits around
    // the data.
    for (const QByteArrayView part : address)
        size += part.size();
    QByteArray frame(size, Qt::Uninitialized);
    char* out = frame.data();
    const auto put = [&out](QByteArrayView bytes) {
        out = std::copy(bytes.begin(), bytes.end(), out);
    };
    *out++ = Soh;
    for (const QByteArrayView part : address)
        put(part);
    *out++ = Stx;
    put(data);
    *out++ = Etx;
    // The CRC covers only the bytes written so far, SOH through ETX.
    put(crcHexDigits(crc16Modbus(QByteArrayView(frame.constData(), out - frame.constData()))));
    *out = Eot;
    return frame;
}

qint16 nextSequenceDigit(qint16 digit) {
    // 9, or anything larger, wraps to 1; 0, the starting value, gives 1.
    return digit >= 9 ? 1 : digit + 1;
}

bool isNackReply(QByteArrayView reply) {
    constexpr QLatin1StringView Nack("NACK");
    // The length test runs first so that sliced never reads past a short reply.
    return reply.size() >= ResultWordStart + Nack.size() &&
           QLatin1StringView(reply.sliced(ResultWordStart, Nack.size()))
                   .compare(Nack, Qt::CaseInsensitive) == 0;
}

} // namespace kl::legacy::link
