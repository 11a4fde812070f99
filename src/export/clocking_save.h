#pragma once

#include <functional>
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

// What saving one device's clockings achieved; the device may forget them only when they
// were exported.
struct ClockingSaveResult {
    // The queue and the export files hold every clocking, on the disk.
    bool exported = false;
    // The archive copies hold them too (see blnWritePacketToArchiveFile).
    bool archived = false;
    // Lines an export file refused, kept in Rejected_Transactions.txt (0 unless exported).
    qsizetype rejected = 0;
    // Clockings at least one export file took (every line but those every one refused; 0
    // unless exported).
    qsizetype saved = 0;
    // Of the saved, those an export file refused while another took them, by file.
    QList<model::DestinationRefusal> refusedBy{};
    // Payroll files the system refused to open, whose lines went to a numbered alternate.
    QList<model::AlternateDestination> inAlternates{};
    // Why they were not exported: the file and the system's reason (empty when not known).
    QString failure{};
    // Why the archive copies were not written, when they were not: the file and the system's
    // reason (empty when not known).
    QString archiveFailure{};
};

// "1 clocking" or "<count> clockings": the count a download's progress and result lines give.
QString clockingCountText(qsizetype count);

// The end of a finished download's result line: "Download Complete, <count> clocking(s)
// saved".
QString downloadCompleteText(qsizetype saved);

// The result line's note of clockings kept in Rejected_Transactions.txt instead of the export;
// nothing when there were none.
QString rejectedClockingsNote(qsizetype rejected);

// The words of a payroll file whose lines went to a numbered alternate of it: the file, why and
// the alternate.
QString inAlternateText(const model::AlternateDestination& alternate);

// Adds to a save's unit once the export files are written, before the sync, knowing the lines
// of the text (by index) that every export file refused: they reached no payroll file. False,
// with the reason, fails the save.
using AfterExport =
    std::function<bool(const std::vector<std::size_t>& reachedNone, QString& failure)>;

// Saves a device's clockings as part of `unit`: the export writer then, with `archive`, the
// archive writer, made durable together with one sync (which writes again itself what the disk
// refused once); `afterExport`, when given, adds to the unit between the two. A failed export or
// sync leaves the unit for the caller to roll back (not exported). An archive folder whose file
// the system refuses on the second try, or whose copy the archive writer cannot make, is left
// out of the save, so only the archive folders that failed lack the clockings (named in
// archiveFailure), since the export is the record. The unit is not finished, so the caller can
// add to it first.
ClockingSaveResult saveClockings(state::AppContext& app, const ClockingText& text,
                                 platform::journal::AppendTransaction& unit, bool archive,
                                 const AfterExport& afterExport = {});

} // namespace kl::exporting
