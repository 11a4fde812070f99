#pragma once

#include "base/error_numbers.h"
#include "device_common/comms_failures.h"
#include "legacy/link/legacy_clock_frame.h"
#include "legacy/link/reply_reading.h"

#include <optional>

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

namespace kl::legacy::commands {

// Reading a reply as the Details handlers receive it: the frame without SOH and EOT.
// Counted from 1, characters 20 to 22 hold the result word ("ACK", "EOT", "NAC" of a NACK),
// and the payload runs from character 20 to the last six (ETX and the four checksum digits
// are never part of it).

// The three characters from position 20 (fewer when the reply is shorter), read in place within
// `reply`.
QLatin1StringView resultWord(const QByteArray& reply);
// Whether the result word is `word`, without regard to case.
bool hasResultWord(const QByteArray& reply, QLatin1StringView word);
using legacy::link::isNackReply;
// The payload as Latin-1 text; empty when the reply is too short to hold one.
QString replyPayload(const QByteArray& reply);
// The same payload, read in place within `reply`.
QLatin1StringView replyPayloadView(const QByteArray& reply);
// Empty, or blanks only.
bool isBlankReply(const QByteArray& reply);

// Text from a clock as a message or log line may carry it: without control characters
// (0x00 to 0x1F, CR and LF among them, and 0x7F), so it can neither end the line nor start
// another. For a field of a comma-separated line, `dropCommas` also removes its commas.
QString clockTextForLine(const QString& text, bool dropCommas = false);

// Texts of a reply are compared without regard to case.
bool sameText(const QString& text, QLatin1StringView other);
bool startsWithTag(const QString& item, QLatin1StringView tag);

// A handler's own run-time failure: reported without a box under "<handler>()" in module
// "frmComms". Always false, so a handler can `return handlerFailure(...)`.
using device_common::handlerFailure;

// The number error codes that handlers report.

// A whole number read from a reply or a file as the clock writes it; false when the text is
// not a number or does not fit.
bool readLong(const QString& text, qint32& value);
bool readInteger(const QString& text, qint16& value);
// The first character of `text` as a digit; false when it is none.
bool readFirstDigit(const QString& text, qint16& value);

// The same readings into a value the command learns: set only when the text reads.
template <typename T>
bool readFinding(bool (*read)(const QString&, T&), const QString& text, std::optional<T>& value) {
    T number{};
    if (!read(text, number))
        return false;
    value = number;
    return true;
}

// The clock refused, or the command's data could not be kept: the clock's outcome is a
// failure, which the command-line result file must say ("FAILED!", never "Success").
void markRefused(legacy::link::ReplyReading& reading);

// A reading that is the text `text` and nothing more (a payload, most often).
legacy::link::ReplyReading textReading(QString text);

// `reading` after a failure its handler has reported: what it made of the reply before the
// failure stays.
legacy::link::ReplyReading reportedFailure(legacy::link::ReplyReading reading);

} // namespace kl::legacy::commands
