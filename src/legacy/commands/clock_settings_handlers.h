#pragma once

#include "legacy/commands/details_handler.h"
#include "model/clock_record.h"

namespace kl::legacy::commands {

// The Details handlers that move a legacy clock's settings between the clock and its
// settings file "Time Clock Settings/Clock<site>-<clock>.ini" in the program folder, and the
// one that writes the clock's menu keys. Both writes send a settings text whole (the command in
// hand's clockSettingsText), which the program also keeps as the clock's reply text.

// "Read TimeClock Settings" (RCS): keeps the reply as the clock's settings file, one line per
// "~" field, and picks out its "SerialNumber=" line. A file that cannot be written ends the
// exchange with a failure line.
ReplyReading blnDetailsClkReadSets(const HandlerContext& context, const ReplyInHand& in,
                                   DetailsDirection direction);

// "Write TimeClock Settings" (WCS). Each clock gets its own file, loaded for it by
// blnLoadClockSettingsFor just before its exchange; the run's payload is empty.
ReplyReading blnDetailsClkWriteSets(const HandlerContext& context, const ReplyInHand& in,
                                    DetailsDirection direction);

// The menu keys (WCS): "[SECURITY]", "ConfigKey=<key>", "BioKey=<key>", each ended by a
// single CR, built from the settings as the command's payload, which the write sends.
ReplyReading blnDetailsClkMenuKeys(const HandlerContext& context, const ReplyInHand& in,
                                   DetailsDirection direction);

// Loads the settings file of `clock` into `text`, the data the settings write sends to that
// clock. False, with `failure` saying why, when there is no file (a box says so unless the
// program runs unattended or on its repeat schedule), when it cannot be read, or when the
// clock's site or clock number is not a number (reported); the caller then ends the run, and
// `text` is empty, so no clock is sent another clock's settings.
bool blnLoadClockSettingsFor(const command_run::FamilyServices& services,
                             const model::ClockRecord& clock, QString& text, QString& failure);

// Reads the whole text file at `path` into `text`, each line followed by CR LF. False, with
// `failure` naming the file and why, when it is missing or cannot be read; `text` is then empty.
bool blnLoadFileDetailsFromAllFile(const command_run::FamilyServices& services, const QString& path,
                                   QString& text, QString& failure);

} // namespace kl::legacy::commands
