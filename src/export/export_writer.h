#pragma once

#include <vector>

#include <QString>

#include "export/clocking_line.h"
#include "model/download_verdict.h"

namespace kl::state {
struct AppContext;
}
namespace kl::platform::journal {
class AppendTransaction;
} // namespace kl::platform::journal

namespace kl::exporting {

// Writes a clocking text (TransactionLine lines separated by CR LF) to the integration queue
// file, when the link of app.ExtDbSettings is on, and to every configured export slot in its
// payroll format (a RITEQ v2 slot reloads app.EmployeeTable with its employee mapping),
// appending to existing files and creating missing ones with their first line. The clock
// whose clockings these are is app.run.ExportClockIndex.
//
// All or nothing: on any failure every file the call touched is cut back to the size it had
// (files it created are removed), so no cut line is left for a retry to join and no file gains
// a second copy when a later one fails. On success every file is on the disk (flushed, with
// the folder of every new file) before the writer returns.
//
// Lines a destination refuses (its format's checks, too few fields for what it reads, no such
// date or time, a quote or a control character, a date the year rule makes impossible, a
// clock name that would add fields) are logged, skipped in that file, and kept whole with the
// reason in Rejected_Transactions.txt in the data folder; they do not change the result: no
// line stops the writer.
//
// True when the text is empty and zero-length exports are off (nothing is written), or when
// the queue or a slot was configured and every one of them got its lines. False, and the
// device must keep its clockings, when:
// - the text is not empty and nothing is configured;
// - a destination's file was in use with LockoutEnabled on (logged and shown);
// - a configured slot's folder does not exist, a file cannot be written or flushed, every
//   numbered alternate is in use, a RITEQ v2 slot has no employee data, the clock is not in
//   the table, or refused lines have no data folder to go to (reported as a run-time failure).
bool blnWritePacketToEmpRecsFile(state::AppContext& app, const QString& text);
// The same for a text already read. A source hands one text to this writer and then to the
// archive writer; reading it once into a ClockingText for both saves reading a large
// backlog twice.
bool blnWritePacketToEmpRecsFile(state::AppContext& app, const ClockingText& text);

// The lines the destinations of one writer call refused.
struct ExportRefusals {
    // Lines kept in the reject file: refused by at least one destination.
    qsizetype kept = 0;
    // Of those, the lines every destination refused, by index: they reached no payroll file.
    std::vector<std::size_t> reachedNone;
    // The others, by the destination that refused them.
    QList<model::DestinationRefusal> byDestination;
    // Payroll files the system refused to open or another program held locked, whose lines
    // went to a numbered alternate.
    QList<model::AlternateDestination> inAlternates;
};

// The writer's work as a part of `unit`: as above, but neither synced nor finished, so the
// caller can add to the unit, roll it back and make it durable with one sync. `refusals` gets
// the lines the destinations refused, `failure` the words of a failure (the file and the
// system's reason).
bool writeExportFiles(state::AppContext& app, const ClockingText& text,
                      platform::journal::AppendTransaction& unit, ExportRefusals& refusals,
                      QString& failure);

} // namespace kl::exporting
