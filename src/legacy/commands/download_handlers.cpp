#include "legacy/commands/download_handlers.h"

#include <algorithm>
#include <utility>

#include "base/dashboard_message_box.h"
#include "device_common/clocking_sink.h"
#include "legacy/commands/handler_support.h"
#include "platform/clock.h"
#include "state/app_context.h"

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

// A line of nothing but blanks is no clocking, as the export writer reads the lines.
bool isBlankLine(QStringView line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' '; });
}

// Moves the whole lines of the download's text into its lines, keeping what follows the last
// line end, which the next block continues. Lines are separated by CR LF; a LF without its CR
// is part of a line. The line ends are found by their LF, a single character, as the search
// for the pair cost a tenth of a long download's time.
void takeWholeLines(legacy::link::ExchangeSession& session) {
    const QString& text = session.DownloadBuffer;
    qsizetype start = 0;
    for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', lf + 1)) {
        if (lf == start || text[lf - 1] != u'\r')
            continue;
        const QStringView line = QStringView(text).sliced(start, lf - 1 - start);
        if (!isBlankLine(line))
            session.DownloadLines.append(line.toString());
        start = lf + 1;
    }
    session.DownloadBuffer.remove(0, start);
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
    const QString payload = replyPayload(reply);
    session.DownloadBuffer += payload;
    takeWholeLines(session);
    session.ExchangeDone = false;
    ++session.DownloadBlockCount;
    result += u"  Received Block "_s + QString::number(session.DownloadBlockCount);
    // A clocking download is bounded by its records, as every family's is, not by its text.
    QString why;
    if (session.DownloadLines.size() > device_common::ClockingSink::MaxRecords)
        why = QString::number(device_common::ClockingSink::MaxRecords) + u" records"_s;
    else if (!downloadLimitReached(session, session.DownloadBlockCount, 0, why))
        return legacy::link::ReplyMeaning::Block;
    const QString limit = u"Download Limit Reached ("_s + why + u")"_s;
    session.Outcome.reason = limit;
    return abandonDownload(session, result, u"  "_s + limit + u": Terminated Download"_s);
}

void adviseClearingDownload(state::AppContext& app) {
    model::CommsRunState& run = app.run;
    if (!run.SlowDownloadFlag || app.flags.UnattendedMode || app.settings.RepeatEnabled)
        return;
    base::MsgBox(app.flags,
                 u"Kestrelink has noticed 'Download Clockings With No Clear' is taking a long "
                 u"time! \r\nWe suggest you use the 'Download Clockings' command instead to "
                 u"correct this problem."_s,
                 platform::MsgBoxStyle::Information, u"Slow downloading?"_s);
    run.SlowDownloadFlag = false;
}

enum class DownloadKind { KeepsClockings, ClearsClockings };

// The clock acknowledged the end transaction: the download is complete.
legacy::link::ReplyMeaning completeDownload(state::AppContext& app,
                                            legacy::link::ExchangeSession& session, QString& result,
                                            DownloadKind kind) {
    model::CommsRunState& run = app.run;
    result += u"  Received ACK"_s;
    resetDownload(session);
    result += u"  Download Complete"_s;
    run.ResyncHoldTime = platform::Clock::nowUtc();
    if (kind == DownloadKind::ClearsClockings)
        session.Outcome.accepted = true;
    else
        adviseClearingDownload(app);
    return legacy::link::ReplyMeaning::Ack;
}

// The clock has sent its last block: the exchange ends here with the download's lines, which
// are saved before the end transaction goes. The reply's line is shown with the save.
legacy::link::ReplyMeaning takeEndOfDownload(legacy::link::ExchangeSession& session) {
    QString rest = std::exchange(session.DownloadBuffer, {});
    if (!isBlankLine(rest))
        session.DownloadLines.append(std::move(rest));
    session.EtpAttempts = 0;
    session.ExchangeDone = true;
    return legacy::link::ReplyMeaning::End;
}

// Both downloads read the clock's replies alike; only the download that keeps the clockings
// watches for a slow download, and only the one that clears them counts as a success.
legacy::link::ReplyMeaning takeDownloadReply(state::AppContext& app,
                                             legacy::link::ExchangeSession& session,
                                             QString& result, const QByteArray& reply,
                                             DetailsDirection direction, DownloadKind kind) {
    model::CommsRunState& run = app.run;
    if (direction == DetailsDirection::Out)
        return legacy::link::ReplyMeaning::Answer;
    run.ResyncHoldTime = platform::Clock::nowUtc().addSecs(ResyncHoldSeconds);
    if (isBlankReply(reply))
        return abandonDownload(session, result, TransmissionFail);
    if (hasResultWord(reply, "ACK"_L1))
        return completeDownload(app, session, result, kind);
    if (session.EndTransactionSent)
        return takeUnacknowledgedEnd(session, result, reply);
    if (hasResultWord(reply, "EOT"_L1))
        return takeEndOfDownload(session);
    if (isNackReply(reply))
        return abandonDownload(session, result, u"  Received NACK"_s);
    const legacy::link::ReplyMeaning meaning = takeBlock(session, result, reply);
    if (meaning == legacy::link::ReplyMeaning::Block && kind == DownloadKind::KeepsClockings &&
        session.DownloadBlockCount > SlowDownloadBlocks)
        run.SlowDownloadFlag = true;
    return meaning;
}

} // namespace

bool downloadLimitReached(const legacy::link::ExchangeSession& session, qint64 blocks,
                          qint64 characters, QString& why) {
    const QDateTime& deadline = session.DownloadDeadline;
    if (blocks > legacy::link::MaxDownloadBlocks)
        why = QString::number(legacy::link::MaxDownloadBlocks) + u" blocks"_s;
    else if (characters > legacy::link::MaxDownloadCharacters)
        why = QString::number(legacy::link::MaxDownloadCharacters) + u" characters"_s;
    else if (deadline.isValid() && platform::Clock::nowUtc() > deadline)
        why = u"time"_s;
    return !why.isEmpty();
}

legacy::link::ReplyMeaning blnDetailsDwnReq(state::AppContext& app,
                                            legacy::link::ExchangeSession& session, QString& result,
                                            QByteArray& reply, DetailsDirection direction) {
    return takeDownloadReply(app, session, result, reply, direction, DownloadKind::KeepsClockings);
}

legacy::link::ReplyMeaning blnDetailsDownClr(state::AppContext& app,
                                             legacy::link::ExchangeSession& session,
                                             QString& result, QByteArray& reply,
                                             DetailsDirection direction) {
    return takeDownloadReply(app, session, result, reply, direction, DownloadKind::ClearsClockings);
}

} // namespace kl::legacy::commands
