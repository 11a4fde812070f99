#pragma once

#include <QString>

#include "command_run/command_inputs.h"
#include "model/command_code.h"

namespace kl::legacy::link {

// The command a legacy clock is sent, as its branch hands it to the exchange for the length of
// the command: nothing of the link writes it. The requests the exchange builds start from its
// inputs (their payload among them), and every reply's handler reads it.
struct CommandInHand {
    model::CommandCode command = model::Command::Poll;
    // Site and clock number as stored, joined by "."; every message line about the clock
    // starts "Clock # " and this label.
    QString clockLabel;
    qint16 clockIndex = 0;
    // What the window, schedule or tool that started the command set for it, with the payload
    // its catalogue row builds (or the branch built for this clock).
    command_run::CommandInputs inputs;
    // The requests of a pass: a records file's lines fill as many packets as their length takes.
    qint32 packets = 1;
    // What a settings write (WCS) sends whole: the clock's own settings file, or the menu keys.
    QString clockSettingsText;
};

} // namespace kl::legacy::link
