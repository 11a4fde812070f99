#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "legacy/link/command_in_hand.h"
#include "model/clock_findings.h"
#include "model/command_outcome.h"

namespace kl::legacy::link {

// What one reply meant to the exchange that asked for it, as its handler read it.
enum class ReplyMeaning {
    // No reply was read in this attempt.
    None,
    // A reply that tells the exchange nothing beyond what its handler made of it.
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

// The request the exchange put ahead of the command, whose reply goes to that request's
// handler: the firmware version that decides the form of a relay or employee upload, or the
// daylight-saving changes a clocking download started by hand sets first.
enum class InsertedRequest {
    None,
    VersionForRelay,
    VersionForEmployees,
    DaylightSavingForDownload
};

// One reply as the exchange hands it to the command's handlers; nothing of it is theirs to
// change.
struct ReplyInHand {
    const CommandInHand& command;
    // The three-letter code of the request the reply answers.
    QString requestCode;
    InsertedRequest inserted = InsertedRequest::None;
    // The received frame without SOH and EOT.
    const QByteArray& reply;
};

// What a reply says of its command. What it leaves unset stays as the replies before it left it.
struct CommandVerdict {
    // False when the clock refused the command or the reply could not be read; true when the
    // reply says the clock carried it out.
    std::optional<bool> carriedOut;
    std::optional<bool> accepted;
    // The clock's answer ends the run: nothing more is asked of it or of the clocks after it.
    bool endsRun = false;
    // Why the command was not carried out, in the reply's own words.
    QString reason;
    // Why, when the command ends up not carried out and nothing else says why (the clock's NACK).
    QString reasonIfRefused;
};

// What a handler made of one reply (or, building a command's payload, of the command): the
// result text, what it learned of the clock, what it says of the command, and what the link's
// own next requests need of it. The exchange takes it into the command's outcome.
struct ReplyReading {
    ReplyMeaning meaning = ReplyMeaning::Answer;
    // The result text (a payload's builder: the payload).
    QString text;
    model::ClockFindings learned;
    CommandVerdict verdict;
    // Nothing more is asked of the clock: this reply's wait is the exchange's last.
    bool endsExchange = false;
    // The clock's firmware version, which decides the form of an upload.
    std::optional<QString> firmwareVersion;
};

// The outcome `outcome` as `verdict` leaves it.
void applyVerdict(model::CommandOutcome& outcome, const CommandVerdict& verdict);

} // namespace kl::legacy::link
