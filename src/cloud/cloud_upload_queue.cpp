#include "cloud/cloud_upload_queue.h"

#include <chrono>

#include <QFile>

#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "base/log_writer.h"
#include "export/destination_file.h"
#include "export/integration_queue.h"
#include "platform/atomic_file.h"
#include "platform/journal/append_transaction.h"
#include "platform/own_file.h"
#include "platform/program_folder.h"
#include "platform/text_lines.h"
#include "settings/data_paths.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;

const QString QueueMode = u"Tempovant Cloud APIv2"_s;
const QString Module = u"basCloudAPI"_s;
// Shorter lines are left-overs such as blank lines, never a clocking.
constexpr qsizetype MinQueuedLineLength = 10;

const QString TransactionsFromCloudHeader =
    u"TimeStampID,EmployeeID,Direction,Date,Time,JobCostingID1,JobCostingID2,JobCostingID3,"
    u"JobCostingID4,JobCostingID5,GPSLocation,IsProcessed,LastModifiedUTC,Notes"_s;

// Whether the claim of `queueName` ends the search: a file taken, or one in use (taken at a
// later claim). Another user's file or a link is no clocking of this program's: it stays,
// its reason in `refusals`. A file a kept save journal waits for stays too: taken now, it
// would leave the journal waiting for good for a file it can no longer complete, and the
// service without the lines the journal completes.
bool claimEnds(const QString& queueName, QStringList& refusals,
               const std::function<bool(const QString& file)>& waitedFor) {
    const QString queueFile = platform::programPath(queueName);
    if (waitedFor && waitedFor(queueFile))
        return false;
    QString failure;
    switch (platform::claimOwnFile(queueFile, uploadWorkFilePath(), failure)) {
    case platform::FileClaim::Claimed:
    case platform::FileClaim::InUse:
        return true;
    case platform::FileClaim::Refused:
        refusals << failure;
        break;
    case platform::FileClaim::Missing:
        break;
    }
    return false;
}

} // namespace

QString uploadWorkFilePath() {
    return platform::programPath(UploadWorkFileName);
}

bool blnNoteBatchInFlight(const CloudClockings& queue, qsizetype count, QString& failure) {
    QStringList batch;
    for (qsizetype k = 0; k < count && k < qsizetype(queue.size()); ++k)
        batch << queue[std::size_t(k)].RawLine;
    return platform::replaceFileAtomically(platform::programPath(UploadInFlightFileName),
                                           platform::latin1CrlfLines(batch), settings::DataFileMode,
                                           failure);
}

void subForgetBatchInFlight() {
    QFile::remove(platform::programPath(UploadInFlightFileName));
}

qsizetype takeUnsettledBatch() {
    // A replacement written ahead of its rename and never renamed is only a copy: no upload
    // is under way to be writing one now.
    platform::removeInterruptedReplacements(platform::programFolder(),
                                            {UploadWorkFileName, UploadInFlightFileName},
                                            std::chrono::system_clock::now());
    QStringList batch;
    QString failure;
    const QString note = platform::programPath(UploadInFlightFileName);
    if (platform::readLatin1Lines(note, batch, failure) != platform::TextReadStatus::Read)
        return 0;
    QStringList queued;
    const bool stillQueued = !batch.isEmpty() &&
                             platform::readLatin1Lines(uploadWorkFilePath(), queued, failure) ==
                                 platform::TextReadStatus::Read &&
                             queued.mid(0, batch.size()) == batch;
    QFile::remove(note);
    return stillQueued ? batch.size() : 0;
}

QStringList subClaimAPITransactionsWIP(const std::function<bool(const QString& file)>& waitedFor) {
    QStringList refusals;
    if (QFile::exists(uploadWorkFilePath()))
        return refusals;
    // The numbered files were written while the plain one was in use; the writer numbers on
    // as far as exporting::MaxNumberedAlternates, so every one of them is claimed in turn.
    for (int counter = 1; counter <= exporting::MaxNumberedAlternates; ++counter) {
        if (claimEnds(exporting::queueFileName(QueueMode, counter), refusals, waitedFor))
            return refusals;
    }
    claimEnds(exporting::queueFileName(QueueMode, 0), refusals, waitedFor);
    return refusals;
}

bool blnLoadAPITransactions(const command_run::FamilyServices& services, const QString& path,
                            CloudClockings& queue) {
    queue.clear();
    QStringList lines;
    QString failure;
    switch (platform::readLatin1Lines(path, lines, failure)) {
    case platform::TextReadStatus::Read:
        break;
    case platform::TextReadStatus::Missing:
        services.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                                 u"ERROR: File not found "_s + path);
        return false;
    case platform::TextReadStatus::InUse:
        return false;
    case platform::TextReadStatus::Unreadable:
        services.errors.subReportError(false, Module, u"blnLoadAPITransactions"_s, {},
                                       base::ErrorNumber::PathFileAccess, failure);
        return false;
    }
    for (const QString& line : lines) {
        if (line.size() < MinQueuedLineLength)
            continue;
        model::TransactionRecord record;
        record.RawLine = line;
        queue.push_back(std::move(record));
    }
    return true;
}

bool blnRecreateAPITransactionFile(const CloudClockings& queue, qsizetype sent,
                                   platform::PreparedReplacement& shortened, QString& failure) {
    QStringList kept;
    for (qsizetype k = sent; k < qsizetype(queue.size()); ++k)
        kept << queue[std::size_t(k)].RawLine;
    return shortened.prepare(uploadWorkFilePath(), platform::latin1CrlfLines(kept),
                             settings::DataFileMode, failure);
}

bool blnWriteTransactionsFromCloud(const command_run::FamilyServices& services,
                                   const std::function<void(const QString& line)>& progress,
                                   const QStringList& copyLines,
                                   platform::journal::AppendTransaction& unit) {
    const QString procedure = u"blnWriteTransactionsFromCloud"_s;
    QString name;
    QString path;
    switch (exporting::firstFreeName(
        settings::strDataFolder(services.settings),
        [](int counter) { return exporting::numberedName(TransactionsFromCloudFileName, counter); },
        false, services.settings.LockoutEnabled, name, path,
        [&unit](const QString& file) { return unit.holds(file); })) {
    case exporting::FreeNameResult::LockedOut:
        exporting::reportLockout(services.log, progress);
        return false;
    case exporting::FreeNameResult::Exhausted:
        services.errors.subReportError(false, Module, procedure, {},
                                       base::ErrorNumber::PathFileAccess,
                                       u"Every numbered alternate of %1 is in use"_s.arg(path));
        return false;
    case exporting::FreeNameResult::Found:
        break;
    }
    QStringList lines;
    if (!QFile::exists(path))
        lines << TransactionsFromCloudHeader;
    lines += copyLines;
    QString failure;
    if (!unit.append(path, platform::latin1CrlfLines(lines), failure,
                     platform::journal::FileRole::Other)) {
        services.errors.subReportError(false, Module, procedure, {},
                                       base::ErrorNumber::PathFileAccess, failure);
        return false;
    }
    return true;
}

} // namespace kl::cloud
