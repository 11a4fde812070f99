#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "cloud/cloud_clocking_messages.h"
#include "command_run/family_services.h"

namespace kl::platform {
class PreparedReplacement;
} // namespace kl::platform
namespace kl::platform::journal {
class AppendTransaction;
} // namespace kl::platform::journal

namespace kl::cloud {

// The work file of the cloud upload, in the program folder.
inline const QString UploadWorkFileName = QStringLiteral("API_Transactions_WIP.txt");
// The file of the clockings downloaded from the cloud, in the data folder, kept for other
// programs.
inline const QString TransactionsFromCloudFileName = QStringLiteral("TransactionsFromCloud.txt");

// The note of the batch whose post is under way, in the program folder: the batch's lines.
inline const QString UploadInFlightFileName = QStringLiteral("API_Transactions_InFlight.txt");

// The path of the upload's work file.
QString uploadWorkFilePath();

// Keeps a note of the first `count` lines of `queue`, the batch about to be posted, until
// subForgetBatchInFlight: should the program end before the batch's outcome is settled, the
// next upload knows of it. False, with the reason, when the note cannot be written.
bool blnNoteBatchInFlight(const CloudClockings& queue, qsizetype count, QString& failure);
void subForgetBatchInFlight();
// For the start of an upload: removes what an upload that ended part-way left behind (the
// temporary files beside the work file and the note) and answers how many lines the noted
// batch had when the work file still begins with them, so that they go to the service again
// although it may have stored them already; 0 otherwise.
qsizetype takeUnsettledBatch();

// Hands a queue file to the upload: when there is no work file, renames the first queue file
// that exists and is not in use (API_Transactions1.txt, 2 and on, then API_Transactions.txt)
// to the work file's name. A rename never replaces a file; a refused one leaves the queue
// file for a later claim. Only the program's own file is taken (platform::claimOwnFile): one
// that is not (a link, another user's file) stays where it is and the next is tried; the
// reasons are returned, one a file. A file `waitedFor` answers true for (a kept save journal
// names it, and its replay completes or cuts it back) stays as well, and the next is tried.
QStringList
subClaimAPITransactionsWIP(const std::function<bool(const QString& file)>& waitedFor = {});

// Reads the work file at `path` into `queue`, one record per line of at least 10 characters
// (RawLine only). False, `queue` empty, when the file is missing (logged), in use, or cannot
// be read (reported).
bool blnLoadAPITransactions(const command_run::FamilyServices& services, const QString& path,
                            CloudClockings& queue);

// Prepares the work file that holds the queued lines after the first `sent`, written ahead so
// that `shortened.commit()` can put it in place with a rename (which needs no space, and
// leaves the old file or the new one after a crash) once the service took those lines.
// False, with the reason, the work file as it was and nothing prepared, when it cannot be
// written (a full disk, a read-only file).
bool blnRecreateAPITransactionFile(const CloudClockings& queue, qsizetype sent,
                                   platform::PreparedReplacement& shortened, QString& failure);

// Appends `copyLines` (transactionsFromCloudLine of each clocking) to TransactionsFromCloud.txt
// in the data folder (created with its header line), as part of `unit`. While the file is in use
// the numbered names TransactionsFromCloud1.txt and on are used, unless LockoutEnabled stops it
// (logged and shown). False when nothing could be written: the lockout, every name in use, or a
// file that cannot be written (reported). The lockout is shown as a `progress` line.
bool blnWriteTransactionsFromCloud(const command_run::FamilyServices& services,
                                   const std::function<void(const QString& line)>& progress,
                                   const QStringList& copyLines,
                                   platform::journal::AppendTransaction& unit);

} // namespace kl::cloud
