#pragma once

#include <QString>
#include <QStringList>

namespace kl::comms {

// What the dashboard's command list and clock selector show, as the runs read it. The
// dashboard keeps it up to date as the user changes the lists; the runs only read it.
struct DashboardSelection {
    // The clock selector's position: 0 is "All clocks", k >= 1 the clock of ClockIndexList[k].
    qint32 WhatClocksPosition = 0;
    // Entry k (k >= 1): the clock-table index, as decimal text, of selector entry k; entry 0
    // stands for "All clocks" and is not read.
    QStringList ClockIndexList;
    // The command list has a highlighted entry.
    bool CommandHighlighted = false;

    bool allClocks() const { return WhatClocksPosition == 0; }

    // Whether the clock at `clockIndex` is chosen: every clock with "All clocks", else the one
    // clock the selector shows. False, with the reason, when the selector stands on a position
    // that ClockIndexList has no number for.
    bool isChosen(qint32 clockIndex, bool& chosen, QString& failure) const;
};

} // namespace kl::comms
