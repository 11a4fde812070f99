#pragma once

#include <QString>

#include "clock_service/service_command.h"

namespace kl::model {
struct ClockRecord;
}

namespace kl::clock_service {

// The direction modes of the factory panel's list, by item value.
namespace DirectionChoice {
constexpr qint32 NotSet = -1;
constexpr qint32 Disabled = 0;
constexpr qint32 Simple = 1;
constexpr qint32 Complex = 2;
} // namespace DirectionChoice

// The list's rows in order: text and item value.
struct DirectionChoiceRow {
    QString text;
    qint32 itemData;
};
QList<DirectionChoiceRow> directionChoices();

// Clears the six direction flags of `clock`, then sets those of `choice`: Simple the direction
// keys with CLOCK IN and CLOCK OUT, Complex also the two break keys. TRANSFER is never set.
void applyDirectionChoice(model::ClockRecord& clock, qint32 choice);

// Gives the clock at `clockIndex` of the clock table the six direction fields of
// `directions`, stores them in KVDClock.ini and then sends them (command 52). When the file
// cannot be written nothing is sent; when the terminal does not take them, the clock table
// and the file go back to the fields they held, so neither claims settings the terminal does
// not run. True when the terminal took them; a failure has shown its box (`title` for the
// clock and the file, the command box for the terminal).
bool blnSendDirectionSettings(state::AppContext& app,
                              const settings_tools::ClockCommandRunner& runCommand,
                              qint16 clockIndex, const model::ClockRecord& directions,
                              const QString& title);

// "Set" of the direction mode for the clock at `clockIndex` of the clock table, after its
// question: the flags of `choice` are stored and sent as blnSendDirectionSettings does. True
// when the terminal took them; "Success!" or the failure box is shown.
bool cmdSetDirection(state::AppContext& app, const settings_tools::ClockCommandRunner& runCommand,
                     qint16 clockIndex, qint32 choice);

} // namespace kl::clock_service
