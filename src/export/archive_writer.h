#pragma once

#include <QString>
#include <QStringList>

#include "export/export_writer.h"

namespace kl::state {
struct AppContext;
}
namespace kl::platform::journal {
class AppendTransaction;
} // namespace kl::platform::journal

namespace kl::exporting {

// Keeps a dated copy of a clocking text that the export writer has written: for every
// configured export slot one archive file in the program folder's Archive/Primary (slot 0)
// or Archive/Alternate<n>, named and laid out by the slot's format (most per day, RITEQ and
// MIZZISOFT per minute, "TXT (By Name)" and "Drake v1" undated), created with its first line
// when missing and appended to otherwise. Like the exports, each layout refuses a line whose
// quote or control character lies in a field it writes; every line a slot's archive refuses or
// cannot read is kept whole, with the reason, in Rejected_Transactions.txt of that slot's
// archive folder, so the archive keeps or names every clocking the export took.
//
// All or nothing, and on the disk before it returns true, as the export writer.
//
// True when the text is empty and zero-length exports are off (nothing is created), or when
// every configured slot got its copy. A line its layout cannot read is logged and skipped,
// and the other lines and slots are still archived. False when the text is not empty and no
// slot is configured (nothing holds a copy), when an archive file was in use with
// LockoutEnabled on, or after a failure (a folder or file that cannot be written or flushed,
// every numbered alternate in use, RITEQ v2 without employee data, a clock not in the table),
// reported as a run-time failure; then no archive file keeps anything of the call.
bool blnWritePacketToArchiveFile(state::AppContext& app, const QString& text);
// The same for a text already read (see the export writer).
bool blnWritePacketToArchiveFile(state::AppContext& app, const ClockingText& text);

// The writer's work as a part of `unit`: as above, neither synced nor finished (see
// writeExportFiles), but a slot that cannot be archived (its folder, file or layout failing)
// takes back only its own appends: the other slots keep their copies in the unit. False when a
// slot failed or none is configured, the words of each failure, each naming its archive folder,
// in `failure` (empty when there are none).
bool writeArchiveFiles(state::AppContext& app, const ClockingText& text,
                       platform::journal::AppendTransaction& unit, QString& failure);

// The procedure the archive writer reports its failures under.
inline const QString ArchiveProcedure = QStringLiteral("blnWritePacketToArchiveFile");

// The program folder's archive folder of export slot `slot`: Archive/Primary for slot 0,
// Archive/Alternate<slot> for the others.
QString slotArchiveFolder(int slot);

// Readies an archive folder: creates `folder` when missing (its parent must exist) and logs
// "strTarget: " with the folder and `targetName` joined. `done` is true when the folder is
// there; a failure is reported, its words left in `failure`, and leaves it false.
void subFileArchive(state::AppContext& app, const QString& fileName, const QString& folder,
                    const QString& targetName, bool& done, QString& failure);

} // namespace kl::exporting
