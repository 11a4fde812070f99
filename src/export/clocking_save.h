#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::exporting {

// What saving one device's clockings achieved; the device may forget them only when they
// were exported.
struct ClockingSaveResult {
    // The queue and the export files hold every clocking, on the disk.
    bool exported = false;
    // The archive copies hold them too (see blnWritePacketToArchiveFile).
    bool archived = false;
    // Lines the export files refused, kept in Rejected_Transactions.txt (0 unless exported).
    qsizetype rejected = 0;
    // Clockings the export files took (every line but the rejected ones; 0 unless exported).
    qsizetype saved = 0;
};

// "1 clocking" or "<count> clockings": the count a download's progress and result lines give.
QString clockingCountText(qsizetype count);

// The end of a finished download's result line: "Download Complete, <count> clocking(s)
// saved".
QString downloadCompleteText(qsizetype saved);

// Saves a device's clocking text: the export writer, then, once it succeeded, the archive
// writer, as one unit. A failed export leaves no file of the save changed; a failed archive
// takes back only the archive copies, since the export is the record. A crash before the
// result is returned is undone when the next save begins, so a device that still holds the
// clockings hands them over again without a second copy in any file.
ClockingSaveResult saveClockings(state::AppContext& app, const QString& text);

} // namespace kl::exporting
