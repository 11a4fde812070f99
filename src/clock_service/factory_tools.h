#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "clock_service/firmware_update.h"
#include "clock_service/service_command.h"
#include "employees/user_list_rules.h"

namespace kl::model {
struct ClockRecord;
}

namespace kl::clock_service {

// The factory window's clock list has the users window's layouts, by the sort list's item data.
using employees::ClockSort;

// The clock's list entry: its status, a blank, then the users window's entry for `sort`.
QString factoryListEntry(const model::ClockRecord& clock, employees::ClockSort sort);

// The table indexes of the enabled clocks in the order the list shows them: by entry text,
// ignoring case, so entries group by status first.
std::vector<qint16> factoryListOrder(const std::vector<model::ClockRecord>& clocks,
                                     employees::ClockSort sort);

// What the factory actions need besides the window's working list: the command runner, the
// window's refill of its list after every status change, and the firmware waits.
struct FactoryRunServices {
    settings_tools::ClockCommandRunner runCommand;
    std::function<void()> statusChanged;
    FirmwareUpdateTiming timing;
};

// "Update Firmware" on every ticked, enabled clock of `clocks` (the window's working list,
// whose indexes are the clock table's): after the confirmations, the file choice and the
// image check, each clock in turn has its stored image removed (38), its version read (3), the
// image fetched (39), the image's facts sent (32) and is reset (5). A failing step marks only
// that clock "***Failed***"; the next clock gets the progress window again. The closing box
// says "Success!" only when every clock was updated. Returns whether all were.
bool factoryFirmwareUpload(state::AppContext& app, std::vector<model::ClockRecord>& clocks,
                           const FactoryRunServices& services);

// "Set Model": model "Z7-UZI" (41), then a reset (5), on every ticked, enabled clock.
void factorySetModel(state::AppContext& app, std::vector<model::ClockRecord>& clocks,
                     const FactoryRunServices& services);

// "Enable 5183XDDMM" / "Disable 5183XDDMM": the date-based menu access (45) on every ticked,
// enabled clock.
void factorySetDdmmAccess(state::AppContext& app, std::vector<model::ClockRecord>& clocks,
                          const FactoryRunServices& services, bool allow);

} // namespace kl::clock_service
