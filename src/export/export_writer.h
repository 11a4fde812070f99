#pragma once

#include <QString>

#include "export/clocking_line.h"

namespace kl::app {
struct AppContext;
}

namespace kl::exporting {

// Writes a clocking text (TransactionLine lines separated by CR LF) to the integration queue
// file, when the link of app.ExtDbSettings is on, and to every configured export slot in its
// payroll format (a RITEQ v2 slot reloads app.EmployeeTable with its employee mapping),
// appending to existing files and creating missing ones with their first line. The clock
// whose clockings these are is app.run.ExportClockIndex.
//
// True when the text is empty and zero-length exports are off (nothing is written), or when
// the queue or a slot was configured and every one of them got its lines. False, and the
// device must keep its clockings, when:
// - the text is not empty and nothing is configured;
// - a destination's file was in use with LockoutEnabled on (logged and shown);
// - a configured slot's folder does not exist, a file cannot be written, every numbered
//   alternate is in use, a line lacks a field its format reads, a RITEQ v2 slot has no
//   employee data, or the clock is not in the table (reported as a run-time failure).
// What was written before a stop stays written; the destinations after it get nothing.
// Lines a format refuses are logged and skipped without changing the result.
bool blnWritePacketToEmpRecsFile(app::AppContext& app, const QString& text);
// The same for a text already read. A source hands one text to this writer and then to the
// archive writer; reading it once into a ClockingText for both saves reading a large
// backlog twice.
bool blnWritePacketToEmpRecsFile(app::AppContext& app, const ClockingText& text);

} // namespace kl::exporting
