#pragma once

#include <functional>

#include <QString>

#include "model/command_code.h"
#include "model/command_outcome.h"

namespace kl::state {
struct AppContext;
}

namespace kl::settings_tools {

using model::CommandCode;

// The menu keys of the R5-series clocks: seven random digits and a two-digit suffix that tells
// the configuration key from the registration key; the clocks accept both forms.
inline constexpr char ConfigKeySuffix[] = "01";
inline constexpr char BioKeySuffix[] = "02";
// The clocks' own menu key, the same for both menus.
inline constexpr char DefaultMenuKey[] = "0";

// A new key: a random number from 0 to 9,999,998 in seven digits with leading zeros, then
// `suffix`. The digits come from the system's random source, so keys cannot be guessed from
// the time they were made.
QString newMenuKey(const QString& suffix);

// Runs one command on the clock at a table index through the comms engine's window entry and
// returns what it came to.
using ClockCommandRunner =
    std::function<model::CommandOutcome(qint16 clockIndex, model::CommandCode command)>;

struct MenuKeyUploadResult {
    int changed = 0;
    int enabled = 0;
};

// Sends the stored menu keys (KVDClock.ini is read again first) to every enabled clock of the
// clock table with command 37, under the "Setting Time Clock Keys" progress window, and counts
// the clocks that took them. Cancel on the progress window ends only the clock under way.
MenuKeyUploadResult subUploadMenuKeysToClocks(state::AppContext& app,
                                              const ClockCommandRunner& runCommand);

// The result box's text: "<changed> of <enabled> Time Clock Menu Keys have successfully
// changed!" and the two keys on lines of their own.
QString menuKeyUploadReport(const MenuKeyUploadResult& result, const QString& configKey,
                            const QString& bioKey);

} // namespace kl::settings_tools
