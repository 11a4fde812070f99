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

// "Set" of the direction mode for the clock at `clockIndex` of the clock table, after its
// question: the flags of `choice` are stored in the clock table and KVDClock.ini, then sent
// (command 52). When the terminal does not take them, the clock table and the file go back
// to the flags they held, so the file never claims a mode the terminal does not run. True
// when the terminal took the new flags; "Success!" or the failure box is shown.
bool cmdSetDirection(state::AppContext& app, const settings_tools::ClockCommandRunner& runCommand,
                     qint16 clockIndex, qint32 choice);

} // namespace kl::clock_service
