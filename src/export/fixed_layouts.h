#pragma once

#include "export/line_layout.h"

namespace kl::exporting {

// The payroll layouts that rebuild a clocking into records of their own. All of them take
// the year with the year-number rule (before 2005 the year gets ten added) and refuse a
// clocking that the rule would move onto a day that does not exist. Fields they read without
// checking make the line Unreadable when missing or no date.

// "PayGlobal": clock reference, three blanks, the card as 11 digits, a blank and an ISO-like
// date and time.
LineVerdict payGlobalLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);
// "Payroll Metrics": card, "," and "yyyy-mm-dd HH:MM:SS"; export and archive alike.
LineVerdict payrollMetricsLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);
// "KRONOS" export: card, date, the hour as a number and the minute as received, job field 1.
LineVerdict kronosExportLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);
// "KRONOS" archive: card, date, both time parts as received, job field 2.
LineVerdict kronosArchiveLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);
// "AMANO": a 67-character record framed by STX and ETB CR; export and archive alike.
LineVerdict amanoLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);
// "Drake v1": 18 comma fields led by a direction code; export and archive alike.
LineVerdict drakeLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);

} // namespace kl::exporting
