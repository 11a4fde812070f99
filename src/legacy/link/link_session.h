#pragma once

#include <QByteArray>
#include <QString>

#include "command_run/command_inputs.h"
#include "legacy/link/archive_place.h"
#include "model/clock_findings.h"
#include "model/command_code.h"

namespace kl::legacy::link {

// The legacy link's command in hand, beside the working state of one exchange
// (ExchangeSession): what the program set for it, its payload, what the replies learned of the
// clock (which the handlers only write, for the command's caller to keep; what a next request
// needs is read from the inputs or the archive place, never from `learned`), and the template
// archive's place, which spans the run. The link's exchange and the Details handlers share it.
// Booleans start false, numbers 0 and texts empty unless a start value is written here.
struct LinkSession {
    // The command in hand, as its caller starts it.
    model::CommandCode CurrentCommand = model::Command::Poll;
    // Site and clock number as stored, joined by "."; every message line about the clock
    // starts "Clock # " and this label.
    QString ClockLabel;
    qint32 CurrentClockIndex = 0;
    // What the window, schedule or tool that started the command set for it.
    command_run::CommandInputs inputs;
    // What the command's replies learned of the clock, for its caller to keep.
    model::ClockFindings learned;

    // The request under way.
    QString CurrentPayload;
    qint32 PacketCount = 1;
    QString ReplyMnemonic;

    // What the replies told the link's own requests: the firmware version that decides an
    // upload's form, the clock settings text a settings write sends, whether a download asked
    // to go slower, whether a poll or template upload was answered, and the template text of
    // the upload in hand.
    QString LegacyFirmwareVersion;
    QString ClockSettingsText;
    bool SlowDownloadFlag = false;
    bool PollAnswered = false;
    QString TemplateText;

    // Where the archive of newly registered templates stands, which spans the run.
    ArchivePlace archive;

    // Readies the session for `command` on the clock `clockLabel` at `clockIndex`: its payload
    // from `set`, nothing learned yet, and `packets` requests a pass, so that an inserted
    // request that failed on the clock before makes this command's passes no longer.
    void startCommand(model::CommandCode command, const QString& clockLabel, qint32 clockIndex,
                      const command_run::CommandInputs& set, qint32 packets = 1) {
        CurrentCommand = command;
        ClockLabel = clockLabel;
        CurrentClockIndex = clockIndex;
        inputs = set;
        CurrentPayload = set.payload;
        PacketCount = packets;
        learned = {};
        archive.startCommand(set.justRegistered, set.templateUserId);
    }
    // Every run starts the archive exchange afresh.
    void startRun() { archive.startRun(); }
    // An archive the run prepared steers no exchange after it.
    void endRun() { archive.endRun(); }
};

} // namespace kl::legacy::link
