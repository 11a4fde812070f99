#pragma once

#include <QByteArray>

#include "export/line_layout.h"

namespace kl::state {
struct AppContext;
}
namespace kl::model {
struct ClockRecord;
}

namespace kl::exporting {

struct ExportFormat;
class ClockingText;

// The clock whose clockings are being written (app.run.ExportClockIndex). False with
// `failure` set when the index lies outside the clock table.
bool exportClock(const state::AppContext& app, const model::ClockRecord*& clock,
                 RuntimeFailure& failure);

// `first` when it is not empty, else `second`, else "[NOT SET]": how a clock is named in a
// line when a value it should have is missing.
QByteArray firstNonEmptyOrNotSet(const QString& first, const QString& second);

// The clock's name when it has one, else its IP address, else "[NOT SET]".
QByteArray clockNameOrAddress(const model::ClockRecord& clock);

// Readies the context for export slot `slot` of `format`: logs the format's note, sets the
// notes switch, the clock's name for the by-name layout and, for RITEQ v2, the employees of
// Employee.txt with employee_mapping.txt (loadMappedEmployees: read again only when changed).
// Without that employee data it logs "Error Employee.txt doesn't exist!"; when `text` holds
// clockings that is a failure, because the slot would get none of them while the device is
// cleared.
bool prepareSlotContext(state::AppContext& app, const ExportFormat& format, int slot,
                        const ClockingText& text, LayoutContext& context);

} // namespace kl::exporting
