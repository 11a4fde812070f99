#include "cloud/cloud_clocking_commands.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QFile>
#include <QSet>

#include "base/error_numbers.h"
#include "cloud/cloud_account_commands.h"
#include "cloud/cloud_clocking_messages.h"
#include "cloud/cloud_requests.h"
#include "cloud/cloud_upload_queue.h"
#include "export/archive_writer.h"
#include "export/export_writer.h"
#include "export/writer_run.h"
#include "platform/append_transaction.h"
#include "platform/atomic_file.h"
#include "platform/json/json_document.h"
#include "settings/clock_names.h"
#include "state/app_context.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;

// The page counter of command 24 is a 16-bit number; a service that pages on beyond it is
// not one to follow.
constexpr int MaxDownloadPages = 32767;
// Batches one upload run posts at most: far more than any queue holds, so only a queue that
// keeps growing under the run ends it, with the rest kept for the next run.
constexpr int MaxUploadBatches = 100'000;

QString timesheetsUrl(const CloudCall& call, const QString& resource,
                      const QList<QueryParameter>& parameters = {}) {
    return callUrl(call, u"Timesheets"_s, resource, parameters);
}

bool stopRequested(const CloudCall& call) {
    return call.app.flags.StopRequested;
}

// A request STOP abandoned says so in the result.
bool failedOrStopped(CloudCall& call) {
    if (stopRequested(call))
        addNote(call.result, platform::http::HttpStoppedError);
    return false;
}

// Writes `lines` to the export files (and the archive copies with `archive`), after what
// `first` adds, as one unit: either every file holds the clockings, on the disk, or none of
// them changed. So a save that fails part-way leaves nothing for the next download of the
// same clockings to write a second time.
bool writeAllOrNothing(state::AppContext& app, const QString& lines, bool archive,
                       platform::AppendTransaction& unit,
                       const std::function<bool(platform::AppendTransaction&)>& first = {}) {
    const exporting::ClockingText text(lines);
    qsizetype rejected = 0;
    if (first && !first(unit))
        return false;
    if (!exporting::writeExportFiles(app, text, unit, rejected))
        return false;
    if (archive && !exporting::writeArchiveFiles(app, text, unit))
        return false;
    return exporting::syncUnit(app, unit, u"blnWritePacketToEmpRecsFile"_s);
}

// True when `body` is a JSON array of `count` entries: the service's echo of what it marked.
bool echoesAll(const QByteArray& body, qsizetype count) {
    const std::optional<platform::json::JsonReader> echo = platform::json::JsonReader::parse(body);
    return echo && echo->isArray() && echo->arraySize() == count;
}

// Posts the acknowledgement of command 7; true when the service took it with a 2xx status
// and echoed every clocking.
bool acknowledgeDownload(CloudCall& call, const CloudClockings& table) {
    const bool v1 = call.version == CloudApiVersion::V1;
    const std::optional<platform::http::HttpResponse> answer = call.requests.postAcknowledgement(
        timesheetsUrl(call, u"UpdateTimeStamps"_s),
        subConstructCloudClockingsUpdateBody(table, call.version));
    if (!answer) {
        if (v1)
            state::subShowProgressInfo(call.app, u"Request Err: "_s + call.requests.lastError(),
                                       false);
        return false;
    }
    call.status.StatusCode = qint16(answer->status);
    const bool taken = answer->status >= 200 && answer->status < 300 &&
                       echoesAll(answer->body, qsizetype(table.size()));
    if (taken) {
        if (v1)
            call.app.lamps.subShowCloudReceiveLight();
        addNote(call.result, u"Downloaded (%1) Time Stamps"_s.arg(table.size()));
    }
    if (v1)
        state::subShowProgressInfo(
            call.app, u"Received response: "_s + QString::fromUtf8(answer->body), false);
    return taken;
}

// Saves the clockings of command 7 and acknowledges them, keeping the save only when the
// service took the acknowledgement: clockings it still lists as unprocessed come down again
// and would be written twice. False only for an acknowledgement not taken; a save that fails
// acknowledges nothing and leaves the clockings on the service.
bool saveAndAcknowledge(CloudCall& call, const CloudClockings& table) {
    const QString lines = subCloudClockingstoString(table);
    platform::AppendTransaction unit(exporting::saveJournal(call.app));
    if (lines.isEmpty() || !writeAllOrNothing(call.app, lines, true, unit))
        return true;
    unit.keepOnCrash();
    if (!acknowledgeDownload(call, table)) {
        unit.rollBack();
        addNote(call.result, u"Error: the cloud did not confirm the acknowledgement, nothing "
                             u"saved"_s);
        return false;
    }
    unit.finish();
    return true;
}

// Acknowledges the batch of a saved page that starts at `first`; false when the service did
// not take and echo it whole.
bool acknowledgeBatch(CloudCall& call, const CloudClockings& page, qsizetype first) {
    qint32 entries = 0;
    const QByteArray body = subConstructAPIV2CloudClockingsBody(page, first, entries);
    const std::optional<QString> reply = acceptedBody(
        call, call.requests.postAcknowledgement(timesheetsUrl(call, u"TimeStamps"_s), body));
    if (!reply)
        return false;
    CloudClockings echoed;
    qint32 echoedCount = 0;
    QString echoedLines;
    return subDeconstructCloudAPIV2Clockings(reply->toUtf8(), QString(), echoed, echoedCount,
                                             echoedLines) &&
           echoedCount == entries;
}

// Saves a page of command 24, CloudBatchSize clockings at a time, to TransactionsFromCloud.txt
// and the export files as one unit (`lines` holds the export line of each clocking, in order).
bool savePage(CloudCall& call, const CloudClockings& page, const QString& lines,
              platform::AppendTransaction& unit, std::vector<std::size_t>& batchMarks) {
    const QStringList pageLines = lines.split(u"\r\n"_s, Qt::SkipEmptyParts);
    for (qsizetype first = 0; first < qsizetype(page.size()); first += CloudBatchSize) {
        batchMarks.push_back(unit.mark());
        const qsizetype end = std::min(first + CloudBatchSize, qsizetype(page.size()));
        const CloudClockings batch(page.begin() + first, page.begin() + end);
        const QString batchLines = pageLines.mid(first, end - first).join(u"\r\n"_s) + u"\r\n"_s;
        if (!writeAllOrNothing(call.app, batchLines, false, unit,
                               [&](platform::AppendTransaction& batchUnit) {
                                   return blnWriteTransactionsFromCloud(call.app, batch, batchUnit);
                               }))
            return false;
    }
    return true;
}

// Acknowledges every batch of a saved page and keeps of the save only the batches the service
// took: a batch whose acknowledgement was refused, abandoned at STOP or never answered is still
// listed as unprocessed, comes down again and would be written twice. False when a batch was
// not taken.
bool acknowledgePage(CloudCall& call, CloudClockings& page, platform::AppendTransaction& unit,
                     const std::vector<std::size_t>& batchMarks) {
    for (model::TransactionRecord& record : page)
        record.IsProcessed = true;
    unit.keepOnCrash();
    for (std::size_t batch = 0; batch < batchMarks.size(); ++batch) {
        if (!acknowledgeBatch(call, page, qsizetype(batch) * CloudBatchSize)) {
            unit.rollBack(batchMarks[batch]);
            unit.finish();
            return false;
        }
    }
    unit.finish();
    return true;
}

// True when the page holds a clocking this run has acknowledged already.
bool servedAgain(const CloudClockings& page, const QSet<QString>& acknowledged) {
    return std::any_of(page.begin(), page.end(), [&](const model::TransactionRecord& record) {
        return acknowledged.contains(record.TimeStampId);
    });
}

} // namespace

bool runDownloadClockings(CloudCall& call) {
    const bool v1 = call.version == CloudApiVersion::V1;
    if (v1)
        call.app.lamps.subShowCloudSendLight();
    const QString reply =
        call.requests.getText(timesheetsUrl(call, v1 ? u"GetTimeStamps"_s : u"TimeStamps"_s));
    call.status.StatusCode = qint16(call.requests.lastStatus());
    if (call.status.StatusCode != 200)
        return false;
    if (v1)
        call.app.lamps.subShowCloudReceiveLight();
    CloudClockings table;
    qint32 count = 0;
    const bool read = subDeconstructCloudClockings(reply, table, count);
    if (!v1)
        call.app.lamps.subShowCloudReceiveLight();
    if (!read) {
        addNote(call.result, u"Error: the clocking list could not be read"_s);
        return false;
    }
    if (count > 0) {
        dropRepeatedClockings(table, call.version);
        if (!saveAndAcknowledge(call, table))
            return false;
    } else if (call.result.isEmpty()) {
        call.result = u"No clockings pending"_s;
    }
    return true;
}

bool runDownloadClockingsFromCloud(CloudCall& call) {
    const QString servedClock =
        settings::getClockNetworkID(call.app, call.app.run.CurrentClockIndex);
    QSet<QString> acknowledged;
    // The service's count of waiting clockings, with the largest page as margin for clockings
    // made during the download: a service that serves more keeps serving whatever is taken.
    qint64 pending = 0;
    qsizetype largestPage = 0;
    for (int page = 0;;) {
        if (stopRequested(call)) {
            addNote(call.result, u"Download stopped"_s);
            return false;
        }
        if (page == 0 && !readPendingClockingRecords(call, pending)) {
            addNote(call.result, u"Error: the cloud did not say how many clockings it holds, "
                                 u"download terminated!"_s);
            return false;
        }
        call.app.lamps.subShowCloudSendLight();
        const QByteArray reply = call.requests.getBody(
            timesheetsUrl(call, u"TimeStamps"_s, {{u"IsProcessed"_s, u"False"_s}}));
        call.status.StatusCode = qint16(call.requests.lastStatus());
        if (call.status.StatusCode != 200)
            return failedOrStopped(call);
        call.app.lamps.subShowCloudReceiveLight();
        CloudClockings clockings;
        qint32 count = 0;
        QString lines;
        if (!subDeconstructCloudAPIV2Clockings(reply, servedClock, clockings, count, lines)) {
            addNote(call.result, u"Error: the clockings from the cloud could not be read, "
                                 u"download terminated!"_s);
            return false;
        }
        if (count < 1) {
            addNote(call.result,
                    page == 0 ? u"No clockings to download"_s : u"Download completed"_s);
            return true;
        }
        if (page == MaxDownloadPages) {
            addNote(call.result, u"Error: more than %1 pages, download terminated!"_s.arg(page));
            return false;
        }
        largestPage = std::max(largestPage, qsizetype(count));
        if (acknowledged.size() >= pending + largestPage) {
            addNote(call.result, u"Error: the cloud kept serving clockings: %1 saved, it reported "
                                 u"%2, download terminated!"_s.arg(acknowledged.size())
                                     .arg(pending));
            return false;
        }
        if (servedAgain(clockings, acknowledged)) {
            addNote(call.result, u"Error: the cloud lists acknowledged clockings again, "
                                 u"download terminated!"_s);
            return false;
        }
        ++page;
        platform::AppendTransaction unit(exporting::saveJournal(call.app));
        std::vector<std::size_t> batchMarks;
        if (!savePage(call, clockings, lines, unit, batchMarks)) {
            addNote(call.result,
                    u"Error: couldn't write transactionfile, downloaded terminated!"_s);
            return false;
        }
        if (!acknowledgePage(call, clockings, unit, batchMarks))
            return failedOrStopped(call);
        for (const model::TransactionRecord& record : clockings)
            acknowledged.insert(record.TimeStampId);
        addNote(call.result, u"Block %1 with %2 timestamps"_s.arg(page).arg(count));
    }
}

bool runUploadClockingsToCloud(CloudCall& call) {
    const QString workFile = uploadWorkFilePath();
    for (int batch = 0; batch < MaxUploadBatches; ++batch) {
        if (stopRequested(call)) {
            addNote(call.result, u"Upload stopped"_s);
            return false;
        }
        subClaimAPITransactionsWIP();
        if (!QFile::exists(workFile)) {
            call.result += u"Upload Complete"_s;
            return true;
        }
        CloudClockings queue;
        if (!blnLoadAPITransactions(call.app, workFile, queue)) {
            addNote(call.result, u"Error: the upload work file could not be read"_s);
            return false;
        }
        if (queue.empty()) {
            if (QFile::exists(workFile) && !QFile::remove(workFile)) {
                call.runError = CloudRunError{base::ErrorNumber::PathFileAccess,
                                              u"Cannot delete %1"_s.arg(workFile)};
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
        if (!blnRecreateAPITransactionFile(queue, consumed, shortened, failure)) {
            addNote(call.result, u"Error: the upload work file could not be prepared, nothing "
                                 u"sent: "_s +
                                     failure);
            return false;
        }
        for (const QString& line : refused)
            call.app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                                     u"Queued line is no clocking and is not sent: "_s + line);
        if (entries > 0) {
            call.app.lamps.subShowCloudSendLight();
            const std::optional<QString> reply =
                postAccepted(call, timesheetsUrl(call, u"RawTimeStamps"_s), body);
            if (!reply)
                return false;
            if (!call.result.isEmpty())
                call.result += u", "_s;
            CloudClockings echoed;
            qint32 echoedCount = 0;
            if (!subDeconstructCloudClockings(*reply, echoed, echoedCount) ||
                echoedCount != entries)
                return false;
            call.result += u"Uploaded (%1) Time Stamps\r\n"_s.arg(echoedCount);
        }
        if (!shortened.commit(failure)) {
            addNote(call.result, u"Error: the upload work file could not be rewritten, upload "
                                 u"stopped: "_s +
                                     failure);
            return false;
        }
    }
    addNote(call.result, u"Upload stopped after %1 batches"_s.arg(MaxUploadBatches));
    return false;
}

} // namespace kl::cloud
