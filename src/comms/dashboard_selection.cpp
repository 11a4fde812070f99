/*
 * Decides whether a clock falls under the dashboard's clock selector, from the selector position
 * and the decimal index text kept in ClockIndexList.
 */
#include "comms/dashboard_selection.h"

#include "base/value_helpers.h"

namespace kl::comms {

bool DashboardSelection::isChosen(qint32 clockIndex, bool& chosen, QString& failure) const {
    if (allClocks()) {
        chosen = true;
        return true;
    }
    // Position 0 returned above, so a negative position or one at or past the list's end has no
    // entry to read, and the caller gets false with the message.
    if (WhatClocksPosition < 0 || WhatClocksPosition >= ClockIndexList.size()) {
        failure = QStringLiteral("Subscript out of range: the clock selector stands at %1 and "
                                 "the clock index list has %2 entries")
                      .arg(WhatClocksPosition)
                      .arg(ClockIndexList.size());
        return false;
    }
    bool valid = false;
    // With WhatClocksPosition 2 and ClockIndexList {"", "4", "7"}, entry "7" gives selected 7, so
    // only clockIndex 7 is chosen.
    const qint32 selected = base::lngStrToLong(ClockIndexList[WhatClocksPosition], valid);
    if (!valid) {
        failure = QStringLiteral("Type mismatch: the clock index list entry \"%1\" is not a number")
                      .arg(ClockIndexList[WhatClocksPosition]);
        return false;
    }
    chosen = selected == clockIndex;
    return true;
}

} // namespace kl::comms
