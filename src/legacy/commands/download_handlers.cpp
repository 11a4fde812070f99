#include "legacy/commands/download_handlers.h"

#include <algorithm>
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

// The download is over, complete or not: no further request, nothing kept.
void resetDownload(legacy::link::ExchangeSession& session) {
    session.ExchangeDone = true;
    session.EtpAttempts = 0;
    session.DownloadBlockCount = 0;
    session.DownloadBuffer.clear();
    session.DownloadLines.clear();
    session.DownloadLineCount = 0;
    session.EndTransactionSent = false;
}

// The download ends without the end transaction, so the clock keeps its clockings.
legacy::link::ReplyMeaning abandonDownload(legacy::link::ExchangeSession& session, QString& result,
                                           const QString& why) {
    result += why;
    resetDownload(session);
    markRefused(session);
    return legacy::link::ReplyMeaning::Refusal;
}

// The download ends without the end transaction, told by `reason`, which is also the
// command's.
legacy::link::ReplyMeaning failDownload(legacy::link::ExchangeSession& session, QString& result,
                                        const QString& reason) {
    session.Outcome.reason = reason;
    return abandonDownload(session, result, u"  "_s + reason + u": Terminated Download"_s);
}

// A line of nothing but blanks is no clocking, as the export writer reads the lines.
bool isBlankLine(QStringView line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' '; });
}

QString tooLongWithoutLineEnd() {
    return u"more than "_s + QString::number(legacy::link::MaxUnterminatedCharacters) +
           u" characters without a line end"_s;
}

} // namespace

QString whyNoClockingLine(QStringView line) {
    constexpr qsizetype MostCommas = 11;
    if (line.size() > legacy::link::MaxClockingLineCharacters)
        return u"a line of more than "_s +
               QString::number(legacy::link::MaxClockingLineCharacters) + u" characters"_s;
    // Counted over the units without a branch, a loop the compiler turns into vector code.
    const char16_t* const units = line.utf16();
    qint32 commas = 0;
    for (qsizetype at = 0; at < line.size(); ++at)
        commas += units[at] == u',';
    if (commas > MostCommas)
        return u"a line of more fields than a clocking has"_s;
    return {};
}

namespace {

// Moves the whole lines of the download's text into its lines, keeping what follows the last
// line end, which the next block continues. Lines are separated by CR LF; a whole line is
// taken whatever it holds, as one that is no clocking goes to the reject file alone and the
// download goes on behind it. False, with `why`, once the text is not lines: a LF without its
// CR (the clock ran its lines together), or more text without a line end than any clocking
// line holds. The line ends are found by their LF, a single character, as the search for the
// pair cost a tenth of a long download's time.
bool takeWholeLines(legacy::link::ExchangeSession& session, QString& why) {
    const QString& text = session.DownloadBuffer;
    qsizetype start = 0;
    for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', lf + 1)) {
        if (lf == start || text[lf - 1] != u'\r') {
            why = u"a line feed without its carriage return"_s;
            return false;
        }
        const QStringView line = QStringView(text).sliced(start, lf - 1 - start);
        if (!isBlankLine(line)) {
            session.DownloadLines.append(line.toString());
            ++session.DownloadLineCount;
        }
        start = lf + 1;
    }
    session.DownloadBuffer.remove(0, start);
    if (session.DownloadBuffer.size() > legacy::link::MaxUnterminatedCharacters) {
        why = tooLongWithoutLineEnd();
        return false;
    }
    return true;
}

// Once the end transaction has gone only ACK ends the exchange: any other reply is a refused
// end transaction, which the exchange sends again (within its limit); nothing of it is a
// clocking.
legacy::link::ReplyMeaning takeUnacknowledgedEnd(legacy::link::ExchangeSession& session,
                                                 QString& result, const QByteArray& reply) {
    if (hasResultWord(reply, "EOT"_L1))
        result += u"  Received EOT"_s;
    else if (isNackReply(reply))
        result += u"  Received NACK"_s;
    else
        result += u"  End Transaction Not Acknowledged"_s;
    session.ExchangeDone = false;
    return legacy::link::ReplyMeaning::Nack;
}

// Refusal when the block took the download past one of its bounds; it then ends, told.
legacy::link::ReplyMeaning takeBlock(legacy::link::ExchangeSession& session, QString& result,
                                     const QByteArray& reply) {
    session.DownloadBuffer += replyPayload(reply);
    ++session.DownloadBlockCount;
    result += u"  Received Block "_s + QString::number(session.DownloadBlockCount);
    QString why;
    if (!takeWholeLines(session, why))
        return failDownload(session, result, u"Reply Is No Clocking Text ("_s + why + u")"_s);
    session.ExchangeDone = false;
    // The download driver holds a download to its records and deadline between batches; a
    // batch takes many replies, so each reply is held to them here too. Its lines are counted
    // as received, repeats among them, as the clock announces no count: a clock that never
    // sends its EOT is told from one that holds many clockings only once it has sent more than
    // any clock may hold. A reply without a whole line ends its batch, so the driver counts it
    // as a block; the text held is a batch of lines and one unfinished line.
    if (session.DownloadLineCount > device_common::ClockingSink::MaxRecords)
        why = u"more than "_s + QString::number(device_common::ClockingSink::MaxRecords) +
              u" records"_s;
    else if (session.pastDeadline())
        why = u"past its time limit"_s;
    else
        return legacy::link::ReplyMeaning::Block;
    return failDownload(session, result,
                        u"Clock Kept Sending Without Ending The Transfer ("_s + why + u")"_s);
}

void adviseClearingDownload(const HandlerContext& context) {
    legacy::link::LinkSession& link = context.link;
    if (!link.SlowDownloadFlag || context.services.flags.UnattendedMode ||
        context.services.settings.RepeatEnabled)
        return;
    base::MsgBox(context.services.flags,
                 u"Kestrelink has noticed 'Download Clockings With No Clear' is taking a long "
                 u"time! \r\nWe suggest you use the 'Download Clockings' command instead to "
                 u"correct this problem."_s,
                 platform::MsgBoxStyle::Information, u"Slow downloading?"_s);
    link.SlowDownloadFlag = false;
}

enum class DownloadKind { KeepsClockings, ClearsClockings };

// The clock acknowledged the end transaction: the download is complete.
legacy::link::ReplyMeaning completeDownload(const HandlerContext& context,
                                            legacy::link::ExchangeSession& session, QString& result,
                                            DownloadKind kind) {
    legacy::link::LinkSession& link = context.link;
    result += u"  Received ACK"_s;
    resetDownload(session);
    result += u"  Download Complete"_s;
    link.learned.resyncHoldUntil = platform::Clock::nowUtc();
    if (kind == DownloadKind::ClearsClockings)
        session.Outcome.accepted = true;
    else
        adviseClearingDownload(context);
    return legacy::link::ReplyMeaning::Ack;
}

// The clock has sent its last block: the exchange ends here with the download's last lines
// (what followed the last line end is a line too, when it is a clocking's: without a line end
// of its own, text that is none is no line), which are saved before the end transaction goes.
// The reply's line is shown with the save.
legacy::link::ReplyMeaning takeEndOfDownload(legacy::link::ExchangeSession& session,
                                             QString& result) {
    QString rest = std::exchange(session.DownloadBuffer, {});
    const QString why = whyNoClockingLine(rest);
    if (!why.isEmpty())
        return failDownload(session, result, u"Reply Is No Clocking Text ("_s + why + u")"_s);
    if (!isBlankLine(rest)) {
        session.DownloadLines.append(std::move(rest));
        ++session.DownloadLineCount;
    }
    session.EtpAttempts = 0;
    session.ExchangeDone = true;
    return legacy::link::ReplyMeaning::End;
}

// Both downloads read the clock's replies alike; only the download that keeps the clockings
// watches for a slow download, and only the one that clears them counts as a success.
legacy::link::ReplyMeaning takeDownloadReply(const HandlerContext& context,
                                             legacy::link::ExchangeSession& session,
                                             QString& result, const QByteArray& reply,
                                             DetailsDirection direction, DownloadKind kind) {
    legacy::link::LinkSession& link = context.link;
    if (direction == DetailsDirection::Out)
        return legacy::link::ReplyMeaning::Answer;
    link.learned.resyncHoldUntil = platform::Clock::nowUtc().addSecs(ResyncHoldSeconds);
    if (isBlankReply(reply))
        return abandonDownload(session, result, TransmissionFail);
    if (hasResultWord(reply, "ACK"_L1))
        return completeDownload(context, session, result, kind);
    if (session.EndTransactionSent)
        return takeUnacknowledgedEnd(session, result, reply);
    if (hasResultWord(reply, "EOT"_L1))
        return takeEndOfDownload(session, result);
    if (isNackReply(reply))
        return abandonDownload(session, result, u"  Received NACK"_s);
    const legacy::link::ReplyMeaning meaning = takeBlock(session, result, reply);
    if (meaning == legacy::link::ReplyMeaning::Block && kind == DownloadKind::KeepsClockings &&
        session.DownloadBlockCount > SlowDownloadBlocks)
        link.SlowDownloadFlag = true;
    return meaning;
}

} // namespace

legacy::link::ReplyMeaning blnDetailsDwnReq(const HandlerContext& context,
                                            legacy::link::ExchangeSession& session, QString& result,
                                            QByteArray& reply, DetailsDirection direction) {
    return takeDownloadReply(context, session, result, reply, direction,
                             DownloadKind::KeepsClockings);
}

legacy::link::ReplyMeaning blnDetailsDownClr(const HandlerContext& context,
                                             legacy::link::ExchangeSession& session,
                                             QString& result, QByteArray& reply,
                                             DetailsDirection direction) {
    return takeDownloadReply(context, session, result, reply, direction,
                             DownloadKind::ClearsClockings);
}

} // namespace kl::legacy::commands
