#pragma once

#include <QByteArray>
#include <QString>

#include "command_run/command_inputs.h"
#include "model/clock_findings.h"
#include "model/command_code.h"

namespace kl::legacy::link {

// The legacy link's own state, beside the working state of one exchange (ExchangeSession): the
// command in hand and what the program set for it, the request under way and its reply, what
// the replies learned of the clock, and the few values that outlive a command (the sequence
// digit and echo character of the frames, the template archive of the run). The link's
// transports, reply assembly and exchange and the Details handlers share it; the program sees
// only what the caller of the link takes from `learned`.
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

    // The archive exchange of newly registered templates, which spans the run: every run
    // starts it afresh (startRun), so no command is steered by an old archive.
    qint32 ArchiveState = 1;
    bool ArchivePending = false;
    // Replies in a row that left the archive exchange where it was (a refused template, a
    // count reply without a count); the exchange gives up after a few.
    qint16 ArchiveRepeats = 0;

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
    }
    // Every run starts the archive exchange afresh.
    void startRun() {
        ArchivePending = false;
        ArchiveState = 1;
    }
    // An archive the run prepared steers no exchange after it.
    void endRun() { ArchivePending = false; }

    // The template and poll values as they stand: what this command learned, else what the
    // program set for it.
    qint32 templateUserId() const { return learned.templateUserId.value_or(inputs.templateUserId); }
    QString templateType() const { return learned.templateType.value_or(inputs.templateType); }
    qint16 templateCount() const { return learned.templateCount.value_or(inputs.templateCount); }
    qint16 templateIndex() const { return learned.templateIndex.value_or(inputs.templateIndex); }
    bool justRegistered() const { return learned.justRegistered.value_or(inputs.justRegistered); }
    bool recordsFileMode() const {
        return learned.recordsFileMode.value_or(inputs.recordsFileMode);
    }
};

} // namespace kl::legacy::link
