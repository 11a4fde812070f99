#include "cloud/cloud_clocking_upload.h"

#include <optional>

#include <QFile>

#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "base/log_writer.h"
#include "base/run_log_feed.h"
#include "base/status_lamps.h"
#include "cloud/cloud_clocking_messages.h"
#include "cloud/cloud_requests.h"
#include "cloud/cloud_upload_queue.h"
#include "command_run/run_session.h"
#include "export/writer_run.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/journal/append_transaction.h"
#include "platform/journal/standing_journal.h"
#include "settings/data_paths.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;

// Batches one upload run posts at most: far more than any queue holds, so only a queue that
// keeps growing under the run ends it, with the rest kept for the next run.
constexpr int MaxUploadBatches = 100'000;

// Appends `text` to ERROR.TXT in the data folder, after the date and time: the window's runs
// keep no run log, and a site that runs the upload unattended reads this file. False with
// `failure` set when the line did not reach the file.
bool appendToErrorFile(CloudCall& call, const QString& text, QString& failure) {
    if (settings::strDataFolder(call.services.settings).trimmed().isEmpty()) {
        failure = u"no data folder is set"_s;
        return false;
    }
    const QString line =
        platform::Clock::now().toString(u"yyyy-MM-dd hh:mm:ss "_s) + text + u"\r\n"_s;
    platform::journal::AppendTransaction unit(
        exporting::saveJournal(call.services.settings, call.services.log));
    if (!unit.append(settings::dataFilePath(call.services.settings, base::FinishedRunLogName),
                     line.toLatin1(), failure, platform::journal::FileRole::Other) ||
        !unit.sync(failure))
        return false; // the unit rolls back as it goes
    return unit.finish(failure);
}

// The upload body carries no key by which the service could know a batch it already holds, so
// a batch whose answer never came is posted again, and the site must hear that it may now be
// stored twice: in the result, in the audit log, and in ERROR.TXT in the data folder whatever
// the logging settings (a command-line run's run log, which becomes ERROR.TXT; in the window,
// a line appended to ERROR.TXT).
void sayBatchMayBeStoredTwice(CloudCall& call, qsizetype lines) {
    const QString text =
        u"A batch of %1 queued clockings was posted to the cloud service and its outcome there "
        u"is not known: the service may have stored it, and it is posted again now, so these "
        u"clockings may be stored twice at the service"_s.arg(lines);
    // Outside a clock's command no clock is served to name.
    const QString named =
        call.session
            ? call.services.clockRecords.runLogClockName(call.session->clockIndex) + u": "_s + text
            : text;
    call.services.errors.subLogNotice(named);
    QString failure;
    if (!base::RunLogFeed::isOpen(call.services.errors) && !appendToErrorFile(call, named, failure))
        addNote(call.result, u"Error: this warning could not be written to %1: "_s.arg(
                                 base::FinishedRunLogName) +
                                 failure);
    addNote(call.result, u"Warning: "_s + text);
}

// Whether the batch's outcome at the service is settled: it confirmed the batch, refused the
// request as such (a 4xx status: nothing stored), or the post never reached it. Any other
// answer (a server error, an answer that confirms nothing, a reset, a time-out) may come after
// the service stored the batch.
bool batchSettled(const CloudCall& call, const std::optional<platform::http::HttpResponse>& answer,
                  bool confirmed) {
    if (confirmed)
        return true;
    if (answer)
        return answer->status >= 400 && answer->status < 500;
    return call.requests.connectFailure() != 0;
}

// A file of the program's own that could not be read or written stops the upload: said as
// what it is, never as the status of a request that may not even have gone out.
bool stoppedByLocalFile(CloudCall& call, const QString& failure) {
    addNote(call.result, u"Error: "_s + failure);
    call.downloadFailure = failure;
    return false;
}

bool workFileNotRewritten(CloudCall& call, const QString& failure) {
    return stoppedByLocalFile(
        call, u"the upload work file could not be rewritten, upload stopped: "_s + failure);
}

} // namespace

bool runUploadClockingsToCloud(CloudCall& call) {
    const QString workFile = uploadWorkFilePath();
    // A queue file a kept save journal names stays until a replay has completed that save.
    const QString saveJournalPath =
        exporting::saveJournal(call.services.settings, call.services.log).path;
    platform::journal::StandingJournal saveJournal;
    const auto waitedFor = [&](const QString& file) {
        return saveJournal.names(saveJournalPath, file);
    };
    if (const qsizetype unsettled = takeUnsettledBatch())
        sayBatchMayBeStoredTwice(call, unsettled);
    for (int batch = 0; batch < MaxUploadBatches; ++batch) {
        if (call.cancel.stopped()) {
            addNote(call.result, u"Upload stopped"_s);
            return false;
        }
        for (const QString& refusal : subClaimAPITransactionsWIP(waitedFor))
            call.services.errors.subLogNotice(refusal);
        if (!QFile::exists(workFile)) {
            call.result += u"Upload Complete"_s;
            return true;
        }
        CloudClockings queue;
        if (!blnLoadAPITransactions(call.services, workFile, queue))
            return stoppedByLocalFile(call,
                                      u"the upload work file %1 could not be read"_s.arg(workFile));
        if (queue.empty()) {
            if (QFile::exists(workFile) && !QFile::remove(workFile)) {
                call.runError = CloudRunError{base::ErrorNumber::PathFileAccess,
                                              u"Cannot delete %1"_s.arg(workFile)};
                call.downloadFailure = call.runError->description;
                return false;
            }
            // An emptied work file is done with; the next queue file is claimed.
            continue;
        }
        qint32 consumed = 0;
        qint32 entries = 0;
        QStringList refused;
        const QByteArray body = subConstructCloudClockings(queue, consumed, entries, refused);
        // Written before the post: once the service holds the batch, a rename (which a full
        // disk cannot refuse) takes it out of the work file, so it is never posted twice.
        platform::PreparedReplacement shortened;
        QString failure;
        if (!blnRecreateAPITransactionFile(queue, consumed, shortened, failure))
            return stoppedByLocalFile(
                call, u"the upload work file could not be prepared, nothing sent: "_s + failure);
        for (const QString& line : refused)
            call.services.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                                          u"Queued line is no clocking and is not sent: "_s + line);
        if (entries == 0) {
            if (!shortened.commit(failure))
                return workFileNotRewritten(call, failure);
            continue;
        }
        if (!blnNoteBatchInFlight(queue, consumed, failure))
            return stoppedByLocalFile(
                call, u"the note of the batch could not be written, nothing sent: "_s + failure);
        call.services.lamps.subShowCloudSendLight();
        const std::optional<platform::http::HttpResponse> answer =
            call.requests.postJson(timesheetsUrl(call, u"RawTimeStamps"_s), body);
        // Once the service has confirmed the batch, the rename that takes it out of the work
        // file comes before anything else: the less time between the two, the less chance that
        // the program ends with a stored batch still queued.
        ClockingList echoed;
        qint32 echoedCount = 0;
        const bool confirmed = answer && answer->status == 200 &&
                               subDeconstructCloudClockings(answer->body, echoed, echoedCount) &&
                               echoedCount == entries;
        if (confirmed && !shortened.commit(failure))
            return workFileNotRewritten(call, failure);
        // A batch whose outcome is not settled keeps its note: the next upload says it may be
        // stored twice.
        if (batchSettled(call, answer, confirmed))
            subForgetBatchInFlight();
        else
            addNote(call.result, u"Warning: the service may have stored the batch of %1 "
                                 u"clockings it did not confirm; the next upload posts it again "
                                 u"and says so"_s.arg(entries));
        if (!acceptedBody(call, answer))
            return false;
        if (!call.result.isEmpty())
            call.result += u", "_s;
        if (!confirmed)
            return false;
        call.result += u"Uploaded (%1) Time Stamps\r\n"_s.arg(echoedCount);
    }
    addNote(call.result, u"Upload stopped after %1 batches"_s.arg(MaxUploadBatches));
    return false;
}

} // namespace kl::cloud
