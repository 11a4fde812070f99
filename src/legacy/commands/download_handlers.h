#pragma once

#include "device_common/record_identity.h"
#include "legacy/commands/details_handler.h"

namespace kl::legacy::commands {

// What one pass over a whole line of a clocking download finds: its commas (counted to 65,535
// and round again, as a line of more is no clocking by its length alone), whether it holds
// a character an identity escapes ("\" or "|"), and whether it holds a control character.
struct ClockingLineMarks {
    qint32 commas = 0;
    bool escapes = false;
    bool controls = false;
};
// A whole line's marks, with the key of the line as its own identity
// (device_common::identityKey), both made in that one pass.
struct MarkedClockingLine {
    ClockingLineMarks marks;
    device_common::IdentityKey key;
};
MarkedClockingLine markClockingLine(QStringView line);

// Why a whole line of a clocking download cannot be one clocking, or nothing: it is longer than
// any clocking line, or has more fields than one (12). A line of too few fields is one odd
// clocking, which the export keeps in its reject file. `marks` are the line's, when looked for
// already.
QString whyNoClockingLine(QStringView line, const ClockingLineMarks& marks);
inline QString whyNoClockingLine(QStringView line) {
    return whyNoClockingLine(line, markClockingLine(line).marks);
}
// Why a whole line of a clocking download goes to the reject file rather than the export, or
// nothing: it is no clocking, or a field of it holds a control character (a line feed without
// its carriage return among them), which no clocking holds and no payroll line may carry.
QString whyClockingLineKeptAside(QStringView line, const ClockingLineMarks& marks);

// How the download's failure begins when the clock kept sending past the transfer's bounds (its
// deadline, the records one download takes) without its EOT.
inline const QString KeptSendingWithoutEnding =
    QStringLiteral("Clock Kept Sending Without Ending The Transfer");

// The Details handlers of the two clocking downloads, "Download Clockings (No clear)" (DLR)
// and "Download Clockings" (DLC). They take the whole lines of each block the clock sends into
// the transfer, for the exchange to gather into batches (what follows the last line end waits
// there too), and end the exchange at the clock's EOT with the End of the download: its last
// lines are saved then, before the end transaction ETP goes, after which a DLC clock clears its
// clockings. Once the end transaction has gone, only ACK completes the download; any other
// reply is a Nack of it (the exchange gives up after its third) and nothing of it is a
// clocking. A download past the records one download takes (ClockingSink::MaxRecords, counted
// on every line received) or past its session's deadline, or whose text is not lines, ends as
// a Refusal with its reason, so the clock keeps its clockings; a whole line that is no clocking,
// or holds a control character, is handed over with the others, for the download's source to
// keep aside. A line feed without its carriage return is such a character while the text around
// it holds no more fields than one clocking; beyond that it runs lines together, and the text is
// not lines.
ReplyReading blnDetailsDwnReq(const HandlerContext& context, const ReplyInHand& in,
                              DetailsDirection direction, legacy::link::IncomingTransfer& transfer);
ReplyReading blnDetailsDownClr(const HandlerContext& context, const ReplyInHand& in,
                               DetailsDirection direction,
                               legacy::link::IncomingTransfer& transfer);

} // namespace kl::legacy::commands
