#include "legacy/commands/download_handlers.h"

#include "base/dashboard_message_box.h"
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
}

// The download ends without the end transaction, so the clock keeps its clockings.
void abandonDownload(app::AppContext& app, QString& result, const QString& why) {
    result += why;
    resetDownload(app.run);
    app.run.ReplyFlags[0] = false;
    markRefused(app);
}

bool answersEndTransaction(const comms::CommsRunState& run) {
    return sameText(run.ReplyMnemonic, "ETP"_L1);
}

// Export first, then archive; both must hold the clockings before the clock may forget them.
// The buffer is emptied once they are safe, so no later reply can write them again.
bool saveClockings(app::AppContext& app, ClockingWriters& writers) {
    comms::CommsRunState& run = app.run;
    if (!writers.blnWritePacketToEmpRecsFile(app, run.DownloadBuffer) ||
        !writers.blnWritePacketToArchiveFile(app, run.DownloadBuffer))
        return false;
    run.DownloadBuffer.clear();
    return true;
}

// A refusal: of the end transaction, the clockings are saved and it is asked again (within
// the exchange's limit); of a block request, the download ends without an end transaction.
void takeRefusal(app::AppContext& app, QString& result) {
    if (answersEndTransaction(app.run)) {
        result += u"  Received NACK"_s;
        app.run.ExchangeDone = false;
        markRefused(app);
        return;
    }
    abandonDownload(app, result, u"  Received NACK"_s);
}

void takeBlock(comms::CommsRunState& run, QString& result, const QByteArray& reply) {
    run.BlockDownloadActive = false;
    run.DownloadBuffer += replyPayload(reply);
    run.ExchangeDone = false;
    ++run.DownloadBlockCount;
    result += u"  Received Block "_s + QString::number(run.DownloadBlockCount);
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

} // namespace

bool blnDetailsDwnReq(app::AppContext& app, ClockingWriters& writers, QString& result,
                      QByteArray& reply, DetailsDirection direction) {
    comms::CommsRunState& run = app.run;
    if (direction == DetailsDirection::Out)
        return true;
    run.ResyncHoldTime = platform::Clock::now().addSecs(ResyncHoldSeconds);
    if (isBlankReply(reply)) {
        abandonDownload(app, result, TransmissionFail);
    } else if (hasResultWord(reply, "ACK"_L1)) {
        result += u"  Received ACK"_s;
        resetDownload(run);
        result += u"  Download Complete"_s;
        run.ResyncHoldTime = platform::Clock::now();
        adviseClearingDownload(app);
    } else if (hasResultWord(reply, "EOT"_L1)) {
        result += u"  Received EOT"_s;
        if (answersEndTransaction(run))
            return true;
        run.EtpAttempts = 0;
        run.ExchangeDone = false;
        run.BlockDownloadActive = true;
        run.ReplyFlags[0] = true;
        if (!saveClockings(app, writers))
            abandonDownload(app, result, TransmissionFail);
    } else if (isNackReply(reply)) {
        takeRefusal(app, result);
    } else {
        run.ReplyFlags[0] = false;
        takeBlock(run, result, reply);
        if (run.DownloadBlockCount > SlowDownloadBlocks)
            run.SlowDownloadFlag = true;
    }
    return true;
}

bool blnDetailsDownClr(app::AppContext& app, ClockingWriters& writers, QString& result,
                       QByteArray& reply, DetailsDirection direction) {
    comms::CommsRunState& run = app.run;
    if (direction == DetailsDirection::Out)
        return true;
    run.ResyncHoldTime = platform::Clock::now().addSecs(ResyncHoldSeconds);
    if (isBlankReply(reply)) {
        abandonDownload(app, result, TransmissionFail);
    } else if (hasResultWord(reply, "ACK"_L1)) {
        result += u"  Received ACK"_s;
        run.BlockDownloadActive = false;
        run.ExchangeDone = true;
        run.DownloadBlockCount = 0;
        run.DownloadBuffer.clear();
        result += u"  Download Complete"_s;
        run.ResyncHoldTime = platform::Clock::now();
        run.CommandSucceeded = 1;
    } else if (hasResultWord(reply, "EOT"_L1)) {
        if (answersEndTransaction(run)) {
            result += u"  Received EOT"_s;
            return true;
        }
        run.ExchangeDone = false;
        run.BlockDownloadActive = true;
        run.EtpAttempts = 0;
        if (saveClockings(app, writers))
            result += u"  Received EOT: Clock Memory Cleared"_s;
        else
            abandonDownload(app, result, TransmissionFail);
    } else if (isNackReply(reply)) {
        takeRefusal(app, result);
    } else {
        takeBlock(run, result, reply);
    }
    return true;
}

} // namespace kl::legacy::commands
