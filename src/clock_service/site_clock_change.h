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

// The clock window's "Change" for a legacy clock at `clockIndexBefore` of the clock table
// (-1 for a clock not saved yet). After the warning, `saveEdits` stores the window's edits as
// Save does and gives the clock's index in the saved table; only when that save succeeded is
// the new number pair sent (command 36), so the clock never takes numbers the file does not
// hold. On a serial line the request goes to the numbers the clock had before the save. The
// outcome is shown under the "Changing Configuration" progress window. True when the clock
// took its new numbers.
bool cmdChangeSiteClock(state::AppContext& app,
                        const settings_tools::ClockCommandRunner& runCommand,
                        qint32 clockIndexBefore,
                        const std::function<std::optional<qint16>()>& saveEdits);

} // namespace kl::clock_service
