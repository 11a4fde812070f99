#include "cloud/cloud_clocking_commands.h"

#include <algorithm>
#include <memory>

#include <QFile>
#include <QSet>

#include "base/error_numbers.h"
#include "cloud/cloud_account_commands.h"
#include "cloud/cloud_clocking_messages.h"
#include "cloud/cloud_requests.h"
#include "cloud/cloud_upload_queue.h"
#include "device_common/clocking_sink.h"
#include "platform/append_transaction.h"
#include "platform/atomic_file.h"
#include "settings/clock_names.h"
#include "state/app_context.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;
using device_common::ClearAnswer;
using device_common::ClockingSink;
using device_common::SinkRecord;
using device_common::SinkResult;

// Batches one upload run posts at most: far more than any queue holds, so only a queue that
// keeps growing under the run ends it, with the rest kept for the next run.
constexpr int MaxUploadBatches = 100'000;

QString timesheetsUrl(const CloudCall& call, const QString& resource,
                      const QList<QueryParameter>& parameters = {}) {
    return callUrl(call, u"Timesheets"_s, resource, parameters);
}

bool stopRequested(const CloudCall& call) {
    return call.app.flags.stopTakesEffect();
}

// A request STOP abandoned says so in the result.
bool failedOrStopped(CloudCall& call) {
    if (stopRequested(call))
        addNote(call.result, platform::http::HttpStoppedError);
    return false;
}

// The sink of a download from the served clock, opened; nothing, with a note, when the clock's
// pending record cannot be read (nothing would tell which clockings were saved before).
std::unique_ptr<ClockingSink> openSink(CloudCall& call, ClockingSink::Options options) {
    const qsizetype index = call.app.run.CurrentClockIndex;
    if (index < 0 || index >= qsizetype(call.app.ClockTable.size())) {
        addNote(call.result, u"Error: no clock is being served, download terminated!"_s);
        return nullptr;
    }
    const model::ClockRecord& clock = call.app.ClockTable[std::size_t(index)];
    options.timeoutSeconds = clock.TimeoutSeconds;
    auto sink = std::make_unique<ClockingSink>(call.app, clock, std::move(options));
    QString failure;
    if (!sink->open(failure)) {
        addNote(call.result, u"Error: "_s + failure + u", download terminated!"_s);
        return nullptr;
    }
    return sink;
}

// The records of `table` for the sink, with their export lines from `lines` (one line per
// record, in order, CR LF after each). A clocking is named as its acknowledgement names it, or
// by its line when the service gave it no name.
QList<SinkRecord> sinkRecords(const CloudClockings& table, const QString& lines,
                              CloudApiVersion version) {
    const QStringList tableLines = lines.split(u"\r\n"_s, Qt::SkipEmptyParts);
    QList<SinkRecord> records;
    records.reserve(qsizetype(table.size()));
    for (qsizetype k = 0; k < qsizetype(table.size()); ++k) {
        const QString line = tableLines.value(k);
        const QString key = acknowledgementKey(table[std::size_t(k)], version);
        records.append({key.isEmpty() ? line : key, line});
    }
    return records;
}

// How many of the clockings `sent[first, first + count)` the service's echo names: those it
// marked processed. Entries of the echo that name nothing sent confirm nothing.
qsizetype confirmedCount(const CloudClockings& echoed, const CloudClockings& sent, qsizetype first,
                         qsizetype count, CloudApiVersion version) {
    QSet<QString> named;
    for (const model::TransactionRecord& record : echoed)
        named.insert(acknowledgementKey(record, version));
    named.remove(QString());
    return std::count_if(sent.begin() + first, sent.begin() + first + count,
                         [&](const model::TransactionRecord& record) {
                             return named.contains(acknowledgementKey(record, version));
                         });
}

// The clear answer of an acknowledgement the service confirmed for `confirmed` of `sent`
// clockings. The others are saved and in the pending record, so the next download, finding
// them still listed, acknowledges them without writing them again.
ClearAnswer acknowledgementAnswer(qsizetype confirmed, qsizetype sent) {
    if (confirmed == sent)
        return {true, {}};
    return {false, u"the cloud did not confirm %1 of the %2 clockings acknowledged, they are saved "
                   u"and acknowledged again by the next download"_s.arg(sent - confirmed)
                       .arg(sent)};
}

// Posts the acknowledgement of command 7 and matches the service's echo against it.
ClearAnswer acknowledgeDownload(CloudCall& call, const CloudClockings& table) {
    const bool v1 = call.version == CloudApiVersion::V1;
    const qsizetype sent = qsizetype(table.size());
    const std::optional<platform::http::HttpResponse> answer =
        call.requests.postJson(timesheetsUrl(call, u"UpdateTimeStamps"_s),
                               subConstructCloudClockingsUpdateBody(table, call.version));
    if (!answer) {
        if (v1)
            state::subShowProgressInfo(call.app, u"Request Err: "_s + call.requests.lastError(),
                                       false);
        return acknowledgementAnswer(0, sent);
    }
    call.status.StatusCode = qint16(answer->status);
    qsizetype confirmed = 0;
    if (answer->status >= 200 && answer->status < 300) {
        CloudClockings echoed;
        qint32 echoedCount = 0;
        subDeconstructCloudClockings(QString::fromUtf8(answer->body), echoed, echoedCount);
        confirmed = confirmedCount(echoed, table, 0, sent, call.version);
    }
    if (confirmed == sent) {
        if (v1)
            call.app.lamps.subShowCloudReceiveLight();
        addNote(call.result, u"Downloaded (%1) Time Stamps"_s.arg(sent));
    }
    if (v1)
        state::subShowProgressInfo(
            call.app, u"Received response: "_s + QString::fromUtf8(answer->body), false);
    return acknowledgementAnswer(confirmed, sent);
}

// Saves the clockings of command 7 with their archive copies and acknowledges them. A save
// that fails acknowledges nothing and leaves the clockings on the service; once saved, they
// stay saved whatever the acknowledgement's answer. False when the service did not confirm
// every clocking.
bool saveAndAcknowledge(CloudCall& call, ClockingSink& sink, const CloudClockings& table) {
    const QList<SinkRecord> block =
        sinkRecords(table, subCloudClockingstoString(table), call.version);
    const SinkResult saved = sink.take(
        block, [&](const QList<SinkRecord>&) { return acknowledgeDownload(call, table); });
    if (!saved.saved)
        return true;
    call.result += device_common::archiveNote(saved);
    if (!saved.cleared) {
        addNote(call.result, u"Error: "_s + saved.failure);
        return false;
    }
    return true;
}

// Acknowledges every clocking of a saved page, CloudBatchSize at a time, and matches each
// echo against its batch. The acknowledgements stop at the first batch not confirmed whole:
// what is left is saved and pending, and the next download acknowledges it.
ClearAnswer acknowledgePage(CloudCall& call, CloudClockings& page) {
    for (model::TransactionRecord& record : page)
        record.IsProcessed = true;
    const qsizetype sent = qsizetype(page.size());
    qsizetype confirmed = 0;
    for (qsizetype first = 0; first < sent; first += CloudBatchSize) {
        qint32 entries = 0;
        const QByteArray body = subConstructAPIV2CloudClockingsBody(page, first, entries);
        const std::optional<QString> reply =
            acceptedBody(call, call.requests.postJson(timesheetsUrl(call, u"TimeStamps"_s), body));
        if (!reply)
            break;
        CloudClockings echoed;
        qint32 echoedCount = 0;
        QString echoedLines;
        subDeconstructCloudAPIV2Clockings(reply->toUtf8(), QString(), echoed, echoedCount,
                                          echoedLines);
        const qsizetype batchConfirmed =
            confirmedCount(echoed, page, first, entries, CloudApiVersion::V2);
        confirmed += batchConfirmed;
        if (batchConfirmed < entries)
            break;
    }
    return acknowledgementAnswer(confirmed, sent);
}

// The copy of what the service served, TransactionsFromCloud.txt, written in the save's unit
// for the clockings not saved before.
device_common::SinkExtraWrite transactionsFromCloudCopy(CloudCall& call,
                                                        const CloudClockings& page) {
    return [&call, &page](platform::AppendTransaction& unit, const QList<qsizetype>& fresh) {
        CloudClockings copied;
        copied.reserve(std::size_t(fresh.size()));
        for (const qsizetype index : fresh)
            copied.push_back(page[std::size_t(index)]);
        return copied.empty() || blnWriteTransactionsFromCloud(call.app, copied, unit);
    };
}

// The note of a page the sink did not save: a write that failed, or a page refused.
QString unsavedNote(const SinkResult& result) {
    if (result.failure.startsWith(u"Failed to save"_s))
        return u"Error: couldn't write transactionfile, downloaded terminated!"_s;
    return u"Error: "_s + result.failure + u", download terminated!"_s;
}

} // namespace

bool runDownloadClockings(CloudCall& call) {
    const bool v1 = call.version == CloudApiVersion::V1;
    const std::unique_ptr<ClockingSink> sink = openSink(call, {});
    if (!sink)
        return false;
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
        return saveAndAcknowledge(call, *sink, table);
    }
    sink->finishComplete();
    if (call.result.isEmpty())
        call.result = u"No clockings pending"_s;
    return true;
}

bool runDownloadClockingsFromCloud(CloudCall& call) {
    const QString servedClock =
        settings::getClockNetworkID(call.app, call.app.run.CurrentClockIndex);
    CloudClockings clockings;
    const std::unique_ptr<ClockingSink> sink = openSink(
        call, {.archive = false, .extraWrite = transactionsFromCloudCopy(call, clockings)});
    if (!sink)
        return false;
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
        QString ceiling;
        if (!sink->withinCeiling(ceiling, pending)) {
            addNote(call.result, u"Error: "_s + ceiling + u", download terminated!"_s);
            return false;
        }
        call.app.lamps.subShowCloudSendLight();
        const QByteArray reply = call.requests.getBody(
            timesheetsUrl(call, u"TimeStamps"_s, {{u"IsProcessed"_s, u"False"_s}}));
        call.status.StatusCode = qint16(call.requests.lastStatus());
        if (call.status.StatusCode != 200)
            return failedOrStopped(call);
        call.app.lamps.subShowCloudReceiveLight();
        qint32 count = 0;
        QString lines;
        if (!subDeconstructCloudAPIV2Clockings(reply, servedClock, clockings, count, lines)) {
            addNote(call.result, u"Error: the clockings from the cloud could not be read, "
                                 u"download terminated!"_s);
            return false;
        }
        if (count < 1) {
            sink->finishComplete();
            addNote(call.result,
                    page == 0 ? u"No clockings to download"_s : u"Download completed"_s);
            return true;
        }
        largestPage = std::max(largestPage, qsizetype(count));
        if (sink->savedCount() >= pending + largestPage) {
            addNote(call.result, u"Error: the cloud kept serving clockings: %1 saved, it reported "
                                 u"%2, download terminated!"_s.arg(sink->savedCount())
                                     .arg(pending));
            return false;
        }
        ++page;
        const SinkResult taken =
            sink->take(sinkRecords(clockings, lines, CloudApiVersion::V2),
                       [&](const QList<SinkRecord>&) { return acknowledgePage(call, clockings); });
        if (!taken.saved) {
            addNote(call.result, unsavedNote(taken));
            return false;
        }
        if (!taken.cleared) {
            addNote(call.result, u"Error: "_s + taken.failure + u", download terminated!"_s);
            return false;
        }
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
