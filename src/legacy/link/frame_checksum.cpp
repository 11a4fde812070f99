#include "legacy/link/frame_checksum.h"

#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "legacy/link/crc16.h"
#include "legacy/link/legacy_clock_frame.h"
#include "legacy/link/link_clock_table.h"

namespace kl::legacy::link {

namespace {

constexpr char Soh = '\x01';
constexpr qsizetype CrcDigitCount = 4;

// Blanks only: control characters at the ends belong to the frame.
QByteArrayView trimBlanks(QByteArrayView text) {
    while (!text.isEmpty() && text.front() == ' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    return text;
}

// The four check digits received, in either case, are those of `crc`. Compared in place: every
// reply of a download is checked.
bool sameDigits(QByteArrayView received, quint16 crc) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (qsizetype at = CrcDigitCount - 1; at >= 0; --at, crc >>= 4) {
        const char digit = received[at];
        if ((digit >= 'a' && digit <= 'z' ? char(digit - 'a' + 'A') : digit) != Digits[crc & 0xF])
            return false;
    }
    return true;
}

void reportCheckFailure(base::ErrorReporter& reporter, qint64 number, const QString& description) {
    reporter.subReportError(false, QStringLiteral("frmComms"), QStringLiteral("cmdCheckCRC()"),
                            QString(), number, description);
}

} // namespace

bool cmdCheckCRC(base::ErrorReporter& reporter, LinkClockTable& clocks, qint32 clockIndex,
                 QByteArrayView received) {
    const QByteArrayView text = trimBlanks(received);
    if (text.size() < CrcDigitCount) {
        reportCheckFailure(reporter, base::ErrorNumber::InvalidArgument,
                           QStringLiteral("Invalid procedure call or argument"));
        return false;
    }
    const QByteArrayView body = text.first(text.size() - CrcDigitCount);
    const QByteArrayView receivedDigits = text.last(CrcDigitCount);

    // The assembler dropped the SOH, but the sender's checksum covers it.
    static const quint16 afterSoh = crc16Modbus(QByteArrayView(&Soh, 1));
    if (!sameDigits(receivedDigits, crc16Modbus(body, afterSoh)))
        return false;
    if (!clocks.noteVerifiedReply(clockIndex, isNackReply(received))) {
        reportCheckFailure(reporter, base::ErrorNumber::SubscriptOutOfRange,
                           QStringLiteral("Subscript out of range"));
        return false;
    }
    return true;
}

} // namespace kl::legacy::link
