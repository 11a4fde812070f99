#include "legacy/commands/download_handlers.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/dashboard_message_box.h"
#include "device_common/clocking_sink.h"
#include "legacy/commands/handler_support.h"
#include "legacy/link/transfer_bounds.h"
#include "platform/clock.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;

const QString TransmissionFail = u"  Transmission Fail: Terminated Download"_s;
// Replies to the download's requests hold the repeat schedule this long after the last one.
constexpr qint64 ResyncHoldSeconds = 30;
// A download without clear of more blocks than this is slow: the clearing download keeps
// the clock's memory small.
constexpr qint16 SlowDownloadBlocks = 50;
// A clocking line has 12 fields at most.
constexpr qsizetype MostClockingCommas = 11;

// The download is over, complete or not: no further request, nothing kept.
void resetDownload(legacy::link::IncomingTransfer& transfer, ReplyReading& reading) {
    reading.endsExchange = true;
    transfer.clear();
}

// The download ends without the end transaction, so the clock keeps its clockings.
ReplyReading abandonDownload(legacy::link::IncomingTransfer& transfer, ReplyReading reading,
                             const QString& why) {
    reading.text += why;
    resetDownload(transfer, reading);
    markRefused(reading);
    reading.meaning = ReplyMeaning::Refusal;
    return reading;
}

// The download ends without the end transaction, told by `reason`, which is also the
// command's.
ReplyReading failDownload(legacy::link::IncomingTransfer& transfer, ReplyReading reading,
                          const QString& reason) {
    reading.verdict.reason = reason;
    return abandonDownload(transfer, std::move(reading),
                           u"  "_s + reason + u": Terminated Download"_s);
}

// A line of nothing but blanks is no clocking, as the export writer reads the lines.
bool isBlankLine(QLatin1StringView line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
}

QString tooLongWithoutLineEnd() {
    return u"more than "_s + QString::number(legacy::link::MaxUnterminatedCharacters) +
           u" characters without a line end"_s;
}

} // namespace

MarkedClockingLine markClockingLine(QStringView line) {
    // Looked for over the units without a branch, in counters as wide as a unit: a loop the
    // compiler turns into vector code eight units a step.
    const char16_t* const units = line.utf16();
    quint16 commas = 0;
    quint16 escapes = 0;
    quint16 controls = 0;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const char16_t unit = units[at];
        commas += unit == u',';
        escapes |= quint16((unit == u'\\') | (unit == u'|'));
        // C0, DEL and C1.
        controls |= quint16((unit < 0x20) | (quint16(unit - 0x7F) < 0x21));
    }
    return {{commas, escapes != 0, controls != 0}, device_common::identityKey(line)};
}

QString whyNoClockingLine(QStringView line, const ClockingLineMarks& marks) {
    if (line.size() > legacy::link::MaxClockingLineCharacters)
        return u"a line of more than "_s +
               QString::number(legacy::link::MaxClockingLineCharacters) + u" characters"_s;
    if (marks.commas > MostClockingCommas)
        return u"a line of more fields than a clocking has"_s;
    return {};
}

QString whyClockingLineKeptAside(QStringView line, const ClockingLineMarks& marks) {
    QString why = whyNoClockingLine(line, marks);
    if (why.isEmpty() && marks.controls)
        why = u"a control character inside a field"_s;
    return why;
}

namespace {

// The first LF from `from` on, before `end`; null when none is.
const char* nextLineFeed(const char* from, const char* end) {
    if (from == end)
        return nullptr;
    return static_cast<const char*>(std::memchr(from, '\n', std::size_t(end - from)));
}

// A line feed without its carriage return in `text`, a line or the text after the last line
// end, that runs lines together rather than standing inside a field: the text holds more fields
// than one clocking.
bool runsLinesTogether(QLatin1StringView text) {
    return std::count(text.begin(), text.end(), ',') > MostClockingCommas;
}

QString lineFeedWithoutCarriageReturn() {
    return u"a line feed without its carriage return"_s;
}

// Moves the whole lines of the download's text into its lines, keeping what follows the last
// line end, which the next block continues. Lines are separated by CR LF; a whole line is
// taken whatever it holds, as one that is no clocking, or holds a control character (a LF
// without its CR among them), goes to the reject file alone and the download goes on behind
// it. False, with `why`, once the text is not lines: a LF without its CR where the text around
// it holds more fields than a clocking (the clock ran its lines together), or more text without
// a line end than any clocking line holds. The line ends are found by their LF, a single byte
// the C library's byte search finds, as the search for the pair cost a tenth of a long
// download's time; each line is converted to text on its own, once it is whole.
bool takeWholeLines(legacy::link::IncomingTransfer& transfer, QString& why) {
    const QLatin1StringView text = transfer.text();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* start = begin;
    bool bareLineFeed = false;
    for (const char* lf = nextLineFeed(start, end); lf; lf = nextLineFeed(lf + 1, end)) {
        if (lf == start || lf[-1] != '\r') {
            bareLineFeed = true;
            continue;
        }
        const QLatin1StringView line(start, lf - 1);
        if (bareLineFeed && runsLinesTogether(line)) {
            why = lineFeedWithoutCarriageReturn();
            return false;
        }
        if (!isBlankLine(line))
            transfer.takeLine(QString(line));
        start = lf + 1;
        bareLineFeed = false;
    }
    transfer.dropText(start - begin);
    const QLatin1StringView rest = transfer.text();
    if (bareLineFeed && runsLinesTogether(rest)) {
        why = lineFeedWithoutCarriageReturn();
        return false;
    }
    if (rest.size() > legacy::link::MaxUnterminatedCharacters) {
        why = tooLongWithoutLineEnd();
        return false;
    }
    return true;
}

// Once the end transaction has gone only ACK ends the exchange: any other reply is a refused
// end transaction, which the exchange sends again (within its limit); nothing of it is a
// clocking.
ReplyReading takeUnacknowledgedEnd(ReplyReading reading, const QByteArray& reply) {
    if (hasResultWord(reply, "EOT"_L1))
        reading.text += u"  Received EOT"_s;
    else if (isNackReply(reply))
        reading.text += u"  Received NACK"_s;
    else
        reading.text += u"  End Transaction Not Acknowledged"_s;
    reading.meaning = ReplyMeaning::Nack;
    return reading;
}

// Refusal when the block took the download past one of its bounds; it then ends, told.
ReplyReading takeBlock(legacy::link::IncomingTransfer& transfer, ReplyReading reading,
                       const QByteArray& reply) {
    const qint32 blocks = transfer.takeBlock(replyPayloadView(reply));
    reading.text += u"  Received Block "_s + QString::number(blocks);
    QString why;
    if (!takeWholeLines(transfer, why))
        return failDownload(transfer, std::move(reading),
                            u"Reply Is No Clocking Text ("_s + why + u")"_s);
    // The download driver holds a download to its records and deadline between batches; a
    // batch takes many replies, so each reply is held to them here too. Its lines are counted
    // as received, repeats among them, as the clock announces no count: a clock that never
    // sends its EOT is told from one that holds many clockings only once it has sent more than
    // any clock may hold. A reply without a whole line ends its batch, so the driver counts it
    // as a block; the text held is a batch of lines and one unfinished line.
    if (transfer.lineCount() > device_common::ClockingSink::MaxRecords)
        why = u"more than "_s + QString::number(device_common::ClockingSink::MaxRecords) +
              u" records"_s;
    else if (transfer.pastDeadline())
        why = u"past its time limit"_s;
    else {
        reading.meaning = ReplyMeaning::Block;
        return reading;
    }
    return failDownload(transfer, std::move(reading),
                        KeptSendingWithoutEnding + u" ("_s + why + u")"_s);
}

// A download without clear that took many blocks was slow: the clearing download keeps the
// clock's memory small, which the person at the dashboard is told.
void adviseClearingDownload(const HandlerContext& context, qint32 blocks) {
    if (blocks <= SlowDownloadBlocks || context.services.flags.UnattendedMode ||
        context.services.settings.RepeatEnabled)
        return;
    base::MsgBox(context.services.flags,
                 u"Kestrelink has noticed 'Download Clockings With No Clear' is taking a long "
                 u"time! \r\nWe suggest you use the 'Download Clockings' command instead to "
                 u"correct this problem."_s,
                 platform::MsgBoxStyle::Information, u"Slow downloading?"_s);
}

enum class DownloadKind { KeepsClockings, ClearsClockings };

// The clock acknowledged the end transaction: the download is complete.
ReplyReading completeDownload(const HandlerContext& context,
                              legacy::link::IncomingTransfer& transfer, ReplyReading reading,
                              DownloadKind kind) {
    const qint32 blocks = transfer.blocks();
    reading.text += u"  Received ACK"_s;
    resetDownload(transfer, reading);
    reading.text += u"  Download Complete"_s;
    reading.learned.resyncHoldUntil = platform::Clock::nowUtc();
    if (kind == DownloadKind::ClearsClockings)
        reading.verdict.accepted = true;
    else
        adviseClearingDownload(context, blocks);
    reading.meaning = ReplyMeaning::Ack;
    return reading;
}

// The clock has sent its last block: the exchange ends here with the download's last lines
// (what followed the last line end is a line too, when it is a clocking's: without a line end
// of its own, text that is none is no line), which are saved before the end transaction goes.
// The reply's line is shown with the save.
ReplyReading takeEndOfDownload(legacy::link::IncomingTransfer& transfer, ReplyReading reading) {
    const bool blank = isBlankLine(transfer.text());
    QString rest = transfer.takeText();
    const QString why = whyNoClockingLine(rest);
    if (!why.isEmpty())
        return failDownload(transfer, std::move(reading),
                            u"Reply Is No Clocking Text ("_s + why + u")"_s);
    if (!blank)
        transfer.takeLine(std::move(rest));
    reading.endsExchange = true;
    reading.meaning = ReplyMeaning::End;
    return reading;
}

// Both downloads read the clock's replies alike; only the download that keeps the clockings
// watches for a slow download, and only the one that clears them counts as a success.
ReplyReading takeDownloadReply(const HandlerContext& context, const ReplyInHand& in,
                               DetailsDirection direction, legacy::link::IncomingTransfer& transfer,
                               DownloadKind kind) {
    ReplyReading reading;
    if (direction == DetailsDirection::Out)
        return reading;
    reading.learned.resyncHoldUntil = platform::Clock::nowUtc().addSecs(ResyncHoldSeconds);
    const QByteArray& reply = in.reply;
    if (isBlankReply(reply))
        return abandonDownload(transfer, std::move(reading), TransmissionFail);
    if (hasResultWord(reply, "ACK"_L1))
        return completeDownload(context, transfer, std::move(reading), kind);
    if (transfer.endTransactionSent())
        return takeUnacknowledgedEnd(std::move(reading), reply);
    if (hasResultWord(reply, "EOT"_L1))
        return takeEndOfDownload(transfer, std::move(reading));
    if (isNackReply(reply))
        return abandonDownload(transfer, std::move(reading), u"  Received NACK"_s);
    return takeBlock(transfer, std::move(reading), reply);
}

} // namespace

ReplyReading blnDetailsDwnReq(const HandlerContext& context, const ReplyInHand& in,
                              DetailsDirection direction,
                              legacy::link::IncomingTransfer& transfer) {
    return takeDownloadReply(context, in, direction, transfer, DownloadKind::KeepsClockings);
}

ReplyReading blnDetailsDownClr(const HandlerContext& context, const ReplyInHand& in,
                               DetailsDirection direction,
                               legacy::link::IncomingTransfer& transfer) {
    return takeDownloadReply(context, in, direction, transfer, DownloadKind::ClearsClockings);
}

} // namespace kl::legacy::commands
