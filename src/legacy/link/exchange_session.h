#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "model/command_outcome.h"
#include "platform/clock.h"

namespace kl::legacy::link {

// What one reply meant to the exchange that asked for it, as its handler read it.
enum class ReplyMeaning {
    // No reply was read in this attempt.
    None,
    // A reply that tells the exchange nothing beyond what its handler did with it.
    Answer,
    // A block of a transfer; more follow.
    Block,
    // The clock has sent its last block.
    End,
    Ack,
    Nack,
    // The clock refused, or the transfer ended without the clock's data kept.
    Refusal,
    // The handler could not read the reply and has reported why.
    Failed,
};

// The working state of one legacy exchange: the exchange starts it afresh for every command,
// its reply handlers read and change it, and nothing outside the exchange sees it.
struct ExchangeSession {
    // The version or daylight-saving request the exchange put ahead of the command, whose
    // reply goes to that request's handler.
    bool InsertedVerForRelay = false;
    bool InsertedVerForEmployees = false;
    bool InsertedDlsForDownload = false;

    // The blocks of a clocking download (or the template of a template transfer) received; of
    // a clocking download, only what follows the last line end so far.
    QString DownloadBuffer;
    // The whole lines of a clocking download's latest reply, blank ones left out, which the
    // exchange takes into the batch in hand (LegacyExchange::nextBatch) after each request.
    QStringList DownloadLines;
    // Whole lines of the clocking download received so far, handed over or not.
    qint64 DownloadLineCount = 0;
    qint32 DownloadBlockCount = 0;
    // Characters received by the template archive exchange.
    qint64 DownloadCharacters = 0;
    // When the download (or the template archive) must end: its command's session's deadline,
    // which the call brings.
    QDateTime DownloadDeadline;
    bool pastDeadline() const {
        return DownloadDeadline.isValid() && platform::Clock::nowUtc() > DownloadDeadline;
    }
    // The download's clockings are saved and its end transaction has gone: the replies answer
    // the end transaction, and nothing of them is a clocking.
    bool EndTransactionSent = false;
    // End transactions sent for the download.
    qint16 EtpAttempts = 0;

    // What the latest reply meant.
    ReplyMeaning LastReply = ReplyMeaning::None;
    // Nothing more is asked of the clock: the reply wait in hand is the exchange's last.
    bool ExchangeDone = false;

    // What the replies said of the command: carried out until a request failed or the clock
    // refused, accepted once the clock acknowledged it. A handler whose clock's answer ends the
    // run (or whose request could not be made) sets its endsRun: the exchange then asks nothing
    // more of the clock, and the run ends when the outcome reaches comms.
    model::CommandOutcome Outcome;
    // The exchange ended on a failure of its own, which it reported, rather than on the clock's
    // answer or silence.
    bool EndedOnReportedFailure = false;
};

} // namespace kl::legacy::link
