#pragma once

#include "export/line_layout.h"

namespace kl::exporting {

// The layouts that write the clocking line itself back out, comma-separated, with the
// calendar-year rule on the date.

// "TXT", "CSV", "MIZZISOFT" and any format no other layout claims: checked, fields 1 to 11,
// and field 12 (notes) when the slot has notes on.
LineVerdict txtLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);
// "SHIFTHARBOR": as "TXT", and field 1 must be a 9-character number.
LineVerdict shiftharborLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);
// "Ascender": light checks, every field written.
LineVerdict ascenderLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);
// "TXT (By Name)": checked, fields 1 to 11 with field 1 replaced by the clock's name; also its
// archive layout.
LineVerdict byNameLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);
// The archive's plain layout: no checks, every field written.
LineVerdict plainArchiveLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);

// Whether txtLine and plainArchiveLine write `line` exactly as it came.
bool txtLineAsItCame(const ClockingLine& line, const LayoutContext& context);
bool plainArchiveLineAsItCame(const ClockingLine& line, const LayoutContext& context);

} // namespace kl::exporting
