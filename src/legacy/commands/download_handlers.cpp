#include "legacy/commands/download_handlers.h"

#include "base/dashboard_message_box.h"
#include "export/rejected_lines.h"
#include "legacy/commands/clocking_writers.h"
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
void resetDownload(comms::CommsRunState& run) {
    run.BlockDownloadActive = false;
    run.ExchangeDone = true;
    run.EtpAttempts = 0;
    run.DownloadBlockCount = 0;
    run.DownloadBuffer.clear();
    run.ReplyFlags[0] = false;
    run.DownloadSaved = false;
}

// The download ends without the end transaction, so the clock keeps its clockings.
void abandonDownload(app::AppContext& app, QString& result, const QString& why) {
    result += why;
    resetDownload(app.run);
    markRefused(app);
}

// The export holds the clockings, so the clock may forget them: the end transaction follows.
// A failed archive copy is told, but the export stays the record. The buffer is emptied once
// the clockings are safe, and nothing of this exchange is written again. `saved` tells how
// many lines the export took and how many it kept in its reject file instead.
bool saveClockings(app::AppContext& app, ClockingWriters& writers, const QString& handler,
                   QString& archiveNote, exporting::ClockingSaveResult& saved) {
    comms::CommsRunState& run = app.run;
    saved = writers.saveClockings(app, run.DownloadBuffer);
    if (!saved.exported)
        return false;
    run.DownloadSaved = true;
    if (!saved.archived) {
        archiveNote = u"  Archive Copy Failed"_s;
        markRefused(app);
        app.reporter.subReportError(
            false, u"frmComms"_s, handler + u"()"_s, QString(), 0,
            u"The archive copy of the downloaded clockings failed; the export files hold them"_s);
    }
    run.DownloadBuffer.clear();
    return true;
}

// The result line's count of lines the export refused; nothing when there were none.
QString rejectedNote(qsizetype rejected) {
    if (rejected == 0)
        return {};
    return u"  %1 clocking line(s) rejected, kept in "_s.arg(rejected) +
           exporting::RejectedTransactionsFile;
}

// After the save only ACK ends the exchange: any other reply is a refused end transaction,
// which the exchange sends again (within its limit) without anything being written again.
void takeUnacknowledgedEnd(comms::CommsRunState& run, QString& result, const QByteArray& reply) {
    if (hasResultWord(reply, "EOT"_L1))
        result += u"  Received EOT"_s;
    else if (isNackReply(reply))
        result += u"  Received NACK"_s;
    else
        result += u"  End Transaction Not Acknowledged"_s;
    run.BlockDownloadActive = true;
    run.ExchangeDone = false;
}

// False when the block took the download past one of its bounds; it then ends, told.
bool takeBlock(app::AppContext& app, QString& result, const QByteArray& reply) {
    comms::CommsRunState& run = app.run;
    run.BlockDownloadActive = false;
    run.DownloadBuffer += replyPayload(reply);
    run.ExchangeDone = false;
    ++run.DownloadBlockCount;
    result += u"  Received Block "_s + QString::number(run.DownloadBlockCount);
    QString why;
    if (!downloadLimitReached(app, run.DownloadBlockCount, run.DownloadBuffer.size(), why))
        return true;
    abandonDownload(app, result,
                    u"  Download Limit Reached ("_s + why + u"): Terminated Download"_s);
    return false;
}

void adviseClearingDownload(app::AppContext& app) {
    comms::CommsRunState& run = app.run;
    if (!run.SlowDownloadFlag || app.flags.UnattendedMode || app.settings.RepeatEnabled)
        return;
    comms::MsgBox(app.flags,
                  u"Kestrelink has noticed 'Download Clockings With No Clear' is taking a long "
                  u"time! \r\nWe suggest you use the 'Download Clockings' command instead to "
                  u"correct this problem."_s,
                  platform::MsgBoxStyle::Information, u"Slow downloading?"_s);
    run.SlowDownloadFlag = false;
}

enum class DownloadKind { KeepsClockings, ClearsClockings };

struct Download {
    QString handler;
    DownloadKind kind;
};

// The clock acknowledged the end transaction: the download is complete.
void completeDownload(app::AppContext& app, QString& result, DownloadKind kind) {
    comms::CommsRunState& run = app.run;
    result += u"  Received ACK"_s;
    resetDownload(run);
    result += u"  Download Complete"_s;
    run.ResyncHoldTime = platform::Clock::nowUtc();
    if (kind == DownloadKind::ClearsClockings)
        run.ExchangeOutcome.accepted = true;
    else
        adviseClearingDownload(app);
}

// The clock has sent its last block: the clockings go to the export, and the end
// transaction asks the clock to let them go.
void takeEndOfDownload(app::AppContext& app, ClockingWriters& writers, QString& result,
                       const Download& download) {
    comms::CommsRunState& run = app.run;
    const bool clears = download.kind == DownloadKind::ClearsClockings;
    if (!clears) {
        result += u"  Received EOT"_s;
        run.ReplyFlags[0] = true;
    }
    run.EtpAttempts = 0;
    run.ExchangeDone = false;
    run.BlockDownloadActive = true;
    const QString savedText = clears ? u"  Received EOT: Clock Memory Cleared"_s : QString();
    QString archiveNote;
    exporting::ClockingSaveResult saved;
    if (saveClockings(app, writers, download.handler, archiveNote, saved))
        result += savedText + u"  "_s + exporting::clockingCountText(saved.saved) + u" saved"_s +
                  archiveNote;
    else
        abandonDownload(app, result, TransmissionFail);
    result += rejectedNote(saved.rejected);
}

// Both downloads read the clock's replies alike; only the download that keeps the clockings
// watches for a slow download, and only the one that clears them counts as a success.
bool takeDownloadReply(app::AppContext& app, ClockingWriters& writers, QString& result,
                       const QByteArray& reply, DetailsDirection direction,
                       const Download& download) {
    comms::CommsRunState& run = app.run;
    if (direction == DetailsDirection::Out)
        return true;
    run.ResyncHoldTime = platform::Clock::nowUtc().addSecs(ResyncHoldSeconds);
    if (isBlankReply(reply)) {
        abandonDownload(app, result, TransmissionFail);
    } else if (hasResultWord(reply, "ACK"_L1)) {
        completeDownload(app, result, download.kind);
    } else if (run.DownloadSaved) {
        takeUnacknowledgedEnd(run, result, reply);
    } else if (hasResultWord(reply, "EOT"_L1)) {
        takeEndOfDownload(app, writers, result, download);
    } else if (isNackReply(reply)) {
        abandonDownload(app, result, u"  Received NACK"_s);
    } else {
        run.ReplyFlags[0] = false;
        if (takeBlock(app, result, reply) && download.kind == DownloadKind::KeepsClockings &&
            run.DownloadBlockCount > SlowDownloadBlocks)
            run.SlowDownloadFlag = true;
    }
    return true;
}

} // namespace

bool downloadLimitReached(const app::AppContext& app, qint64 blocks, qint64 characters,
                          QString& why) {
    const QDateTime& deadline = app.run.DownloadDeadline;
    if (blocks > link::MaxDownloadBlocks)
        why = QString::number(link::MaxDownloadBlocks) + u" blocks"_s;
    else if (characters > link::MaxDownloadCharacters)
        why = QString::number(link::MaxDownloadCharacters) + u" characters"_s;
    else if (deadline.isValid() && platform::Clock::nowUtc() > deadline)
        why = u"time"_s;
    return !why.isEmpty();
}

bool blnDetailsDwnReq(app::AppContext& app, ClockingWriters& writers, QString& result,
                      QByteArray& reply, DetailsDirection direction) {
    return takeDownloadReply(app, writers, result, reply, direction,
                             {u"blnDetailsDwnReq"_s, DownloadKind::KeepsClockings});
}

bool blnDetailsDownClr(app::AppContext& app, ClockingWriters& writers, QString& result,
                       QByteArray& reply, DetailsDirection direction) {
    return takeDownloadReply(app, writers, result, reply, direction,
                             {u"blnDetailsDownClr"_s, DownloadKind::ClearsClockings});
}

} // namespace kl::legacy::commands
