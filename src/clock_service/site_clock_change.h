#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "clock_service/service_command.h"

namespace kl::clock_service {

// The payload of the site and clock number change: each number taken as a whole number and
// written with four digits, site first ("12" and "3" give "00120003"). Nothing when either is
// not a whole number from 0 to 9999.
std::optional<QString> strNewSiteClock(const QString& site, const QString& clock);

// How the clock window's "Change" ended.
enum class SiteClockChange {
    // Nothing reached the clock: the warning was not answered Yes, the save did not happen or
    // the numbers are not whole numbers from 0 to 9999.
    NotSent,
    // The clock took its new numbers, which the settings hold.
    Changed,
    // The clock refused them, or did not answer (whether it took them is then not known, and
    // said so): the clock table and KVDClock.ini hold the old numbers again (a clock that was
    // not saved before has none to go back to and keeps the new ones).
    Refused,
};

// The clock window's "Change" for a legacy clock at `clockIndexBefore` of the clock table
// (-1 for a clock not saved yet). After the warning, `saveEdits` stores the window's edits as
// Save does and gives the clock's index in the saved table; only when that save succeeded is
// the new number pair sent (command 36), so the clock never takes numbers the file does not
// hold. On a serial line the request goes to the numbers the clock had before the save. The
// outcome is shown under the "Changing Configuration" progress window; a refusal says which
// number the clock kept, silence that what the clock took is not known.
SiteClockChange cmdChangeSiteClock(state::AppContext& app,
                                   const settings_tools::ClockCommandRunner& runCommand,
                                   qint32 clockIndexBefore,
                                   const std::function<std::optional<qint16>()>& saveEdits);

} // namespace kl::clock_service
