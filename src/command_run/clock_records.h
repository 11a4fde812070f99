#pragma once

#include <QString>

#include "model/clock_record.h"

namespace kl::command_run {

// The clock table, as the families reach it beside the clock their session carries.
class ClockRecords {
public:
    virtual ~ClockRecords() = default;

    // Opens the web credentials that `clock` (a copy of a clock's record) carries sealed, as
    // settings::openWebCredentials opens them.
    virtual void openWebCredentials(model::ClockRecord& clock) = 0;
    // Keeps `firmware` as the firmware version of the clock at `clockIndex` in the clock
    // table, where a later firmware upload looks for it; nothing when the settings took that
    // clock away meanwhile.
    virtual void keepClockFirmware(qint16 clockIndex, const QString& firmware) = 0;
    // How the run log names the clock at `clockIndex` of the clock table (see
    // legacy::link::runLogClockName).
    virtual QString runLogClockName(qint32 clockIndex) = 0;
};

} // namespace kl::command_run
