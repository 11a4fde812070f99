#pragma once

#include "export/line_layout.h"

namespace kl::exporting {

// RITEQ time-transaction records: site, employee, an event code from job field 2 and a
// 14-digit date and time, then four empty fields. Bad lines are logged with their reason and
// "Problem record skipped " and the line.

// "RITEQ": the site number from the clock reference and the card.
LineVerdict riteqLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);
// "RITEQ v2": the site value and payroll ID that employee_mapping.txt gives the card's
// employee (the context's employees).
LineVerdict riteqV2Line(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);

} // namespace kl::exporting
