#include "cloud/cloud_clocking_commands.h"

#include <functional>

#include <QFile>
#include <QSet>

#include "base/error_numbers.h"
#include "cloud/cloud_clocking_messages.h"
#include "cloud/cloud_requests.h"
#include "cloud/cloud_upload_queue.h"
#include "export/archive_writer.h"
#include "export/export_writer.h"
#include "export/writer_run.h"
#include "platform/append_transaction.h"
#include "platform/atomic_file.h"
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

// Writes `lines` to the export files (and the archive copies with `archive`), after what
// `first` adds, as one unit: either every file holds the clockings, on the disk, or none of
// them changed. So a save that fails part-way leaves nothing for the next download of the
// same clockings to write a second time.
bool saveAllOrNothing(app::AppContext& app, const QString& lines, bool archive,
                      const std::function<bool(platform::AppendTransaction&)>& first = {}) {
    const exporting::ClockingText text(lines);
    platform::AppendTransaction unit(exporting::saveJournalPath());
    qsizetype rejected = 0;
    if (first && !first(unit))
        return false;
    if (!exporting::writeExportFiles(app, text, unit, rejected))
        return false;
    if (archive && !exporting::writeArchiveFiles(app, text, unit))
        return false;
    if (!exporting::syncUnit(app, unit, u"blnWritePacketToEmpRecsFile"_s))
        return false;
    unit.finish();
    return true;
}

// Posts the acknowledgement of command 7 when the clockings were saved.
void acknowledgeDownload(CloudCall& call, const CloudClockings& table) {
    const bool v1 = call.version == CloudApiVersion::V1;
    const std::optional<platform::HttpResponse> answer =
        call.requests.postJson(timesheetsUrl(call, u"UpdateTimeStamps"_s),
                               subConstructCloudClockingsUpdateBody(table, call.version));
    if (!answer) {
        if (v1)
            app::subShowProgressInfo(call.app, u"Request Err: "_s + call.requests.lastError(),
                                     false);
        return;
    }
    call.status.StatusCode = qint16(answer->status);
    if (answer->status == 200) {
        if (v1)
            call.app.lamps.subShowCloudReceiveLight();
        addNote(call.result, u"Downloaded (%1) Time Stamps"_s.arg(table.size()));
    }
    if (v1)
        app::subShowProgressInfo(call.app,
                                 u"Received response: "_s + QString::fromUtf8(answer->body), false);
}

// Acknowledges every clocking of a saved page, CloudBatchSize at a time; false when the
// service did not take and echo a batch whole.
bool acknowledgePage(CloudCall& call, CloudClockings& page) {
    for (TransactionRecord& record : page)
        record.IsProcessed = true;
    for (qsizetype first = 0; first < qsizetype(page.size()); first += CloudBatchSize) {
        qint32 entries = 0;
        const QByteArray body = subConstructAPIV2CloudClockingsBody(page, first, entries);
        const std::optional<QString> reply =
            postAccepted(call, timesheetsUrl(call, u"TimeStamps"_s), body);
        if (!reply)
            return false;
        CloudClockings echoed;
        qint32 echoedCount = 0;
        QString echoedLines;
        if (!subDeconstructCloudAPIV2Clockings(*reply, QString(), echoed, echoedCount,
                                               echoedLines) ||
            echoedCount != entries)
            return false;
    }
    return true;
}

// True when the page holds a clocking this run has acknowledged already.
bool servedAgain(const CloudClockings& page, const QSet<QString>& acknowledged) {
    return std::any_of(page.begin(), page.end(), [&](const TransactionRecord& record) {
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
        const QString lines = subCloudClockingstoString(table);
        if (!lines.isEmpty() && saveAllOrNothing(call.app, lines, true))
            acknowledgeDownload(call, table);
    } else if (call.result.isEmpty()) {
        call.result = u"No clockings pending"_s;
    }
    return true;
}

bool runDownloadClockingsFromCloud(CloudCall& call) {
    const QString servedClock =
        settings::getClockNetworkID(call.app, call.app.run.CurrentClockIndex);
    QSet<QString> acknowledged;
    for (int page = 0;;) {
        if (stopRequested(call)) {
            addNote(call.result, u"Download stopped"_s);
            return false;
        }
        call.app.lamps.subShowCloudSendLight();
        const QString reply = call.requests.getText(
            timesheetsUrl(call, u"TimeStamps"_s, {{u"IsProcessed"_s, u"False"_s}}));
        call.status.StatusCode = qint16(call.requests.lastStatus());
        if (call.status.StatusCode != 200)
            return false;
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
        if (servedAgain(clockings, acknowledged)) {
            addNote(call.result, u"Error: the cloud lists acknowledged clockings again, "
                                 u"download terminated!"_s);
            return false;
        }
        ++page;
        if (!saveAllOrNothing(call.app, lines, false, [&](platform::AppendTransaction& unit) {
                return blnWriteTransactionsFromCloud(call.app, clockings, unit);
            })) {
            addNote(call.result,
                    u"Error: couldn't write transactionfile, downloaded terminated!"_s);
            return false;
        }
        if (!acknowledgePage(call, clockings))
            return false;
        for (const TransactionRecord& record : clockings)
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
                call.runError = CloudRunError{app::ErrorNumber::PathFileAccess,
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
            call.app.log.subWriteLog(app::GeneralLogsFolder, app::AuditPrefix,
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
