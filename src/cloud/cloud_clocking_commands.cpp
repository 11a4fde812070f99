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
#include "model/run_flags.h"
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

// Clockings of one list saved at a time: a list of a million saved at once would hold its
// text several times over.
constexpr qsizetype SaveBatch = 20'000;

// Bytes of an acknowledgement's answer the progress line shows at most.
constexpr qsizetype ShownResponseBytes = 4'096;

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

// The records of a page for the sink.
QList<SinkRecord> sinkRecords(const TimeStampPage& page) {
    QList<SinkRecord> records;
    records.reserve(qsizetype(page.size()));
    for (const ServedTimeStamp& stamp : page)
        records.append({QString::fromUtf8(stamp.identity), QString::fromUtf8(stamp.line)});
    return records;
}

// The records of `list[first, first + count)` for the sink.
QList<SinkRecord> sinkRecords(const ClockingList& list, qsizetype first, qsizetype count,
                              CloudApiVersion version) {
    QList<SinkRecord> records;
    records.reserve(count);
    for (qsizetype k = first; k < first + count; ++k) {
        const ListedClocking& clocking = list[std::size_t(k)];
        records.append({listedIdentity(clocking, version), QString::fromUtf8(clocking.line)});
    }
    return records;
}

// The "TimeStampID"s of a page, each once, in page order: what its acknowledgements name.
QList<QByteArray> pageNames(const TimeStampPage& page) {
    QList<QByteArray> names;
    QSet<QByteArray> seen;
    for (const ServedTimeStamp& stamp : page) {
        if (!seen.contains(stamp.timeStampId)) {
            seen.insert(stamp.timeStampId);
            names.append(stamp.timeStampId);
        }
    }
    return names;
}

// How many of the names `sent[first, first + count)` the service's echo `echoed` names.
// Names of the echo that belong to nothing sent confirm nothing.
qsizetype confirmedCount(const CloudClockings& echoed, const QList<QByteArray>& sent,
                         qsizetype first, qsizetype count) {
    QSet<QByteArray> named;
    for (const model::TransactionRecord& record : echoed)
        named.insert(record.TimeStampId.toUtf8());
    named.remove(QByteArray());
    return std::count_if(sent.begin() + first, sent.begin() + first + count,
                         [&](const QByteArray& name) { return named.contains(name); });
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

// The answer to an acknowledgement as the progress line shows it: the echo of a large list
// whole would keep tens of megabytes in the message list for as long as the program runs.
QString shownResponse(const QByteArray& body) {
    if (body.size() <= ShownResponseBytes)
        return QString::fromUtf8(body);
    return QString::fromUtf8(body.first(ShownResponseBytes)) +
           u" ... (%1 bytes)"_s.arg(body.size());
}

// Posts the acknowledgement of command 7 for the first `count` clockings of `list`, naming
// each name once, and matches the service's echo against those names.
ClearAnswer acknowledgeDownload(CloudCall& call, const ClockingList& list, qsizetype count) {
    const bool v1 = call.version == CloudApiVersion::V1;
    const ClockingList names = acknowledgedNames(list, count, call.version);
    const qsizetype named = qsizetype(names.size());
    const std::optional<platform::http::HttpResponse> answer =
        call.requests.postJson(timesheetsUrl(call, u"UpdateTimeStamps"_s),
                               subConstructCloudClockingsUpdateBody(names, 0, named, call.version));
    if (!answer) {
        if (v1)
            state::subShowProgressInfo(call.app, u"Request Err: "_s + call.requests.lastError(),
                                       false);
        return acknowledgementAnswer(0, named);
    }
    call.status.StatusCode = qint16(answer->status);
    const qsizetype confirmed = answer->status >= 200 && answer->status < 300
                                    ? confirmedByEcho(answer->body, names, named, call.version)
                                    : 0;
    if (confirmed == named) {
        if (v1)
            call.app.lamps.subShowCloudReceiveLight();
        addNote(call.result, u"Downloaded (%1) Time Stamps"_s.arg(count));
    }
    if (v1)
        state::subShowProgressInfo(call.app, u"Received response: "_s + shownResponse(answer->body),
                                   false);
    return acknowledgementAnswer(confirmed, named);
}

// Saves the clockings of command 7 with their archive copies, SaveBatch at a time, then
// acknowledges in one request every clocking saved. A save that fails at the start
// acknowledges nothing and leaves the clockings on the service; once saved, they stay saved
// whatever the acknowledgement's answer. False when not every clocking was saved or the
// service did not confirm every clocking acknowledged.
bool saveAndAcknowledge(CloudCall& call, ClockingSink& sink, const ClockingList& list) {
    const qsizetype listed = qsizetype(list.size());
    qsizetype saved = 0;
    SinkResult batch;
    bool archived = true;
    while (saved < listed) {
        const qsizetype count = std::min(SaveBatch, listed - saved);
        batch = sink.save(sinkRecords(list, saved, count, call.version));
        if (!batch.saved)
            break;
        archived = archived && batch.archived;
        saved += count;
    }
    if (saved == 0)
        return true;
    ClearAnswer answer;
    {
        const model::SavedBlockClearing acknowledging(call.app.flags);
        answer = acknowledgeDownload(call, list, saved);
    }
    batch.archived = archived;
    call.result += device_common::archiveNote(batch);
    if (saved < listed)
        addNote(call.result,
                u"Error: %1 of the %2 clockings were saved: "_s.arg(saved).arg(listed) +
                    batch.failure);
    if (!answer.cleared)
        addNote(call.result, u"Error: "_s + answer.failure);
    return saved == listed && answer.cleared;
}

// Acknowledges every timestamp of a saved page, CloudBatchSize names at a time, and matches
// each echo against its batch. The acknowledgements stop at the first batch not confirmed
// whole: what is left is saved and pending, and the next download acknowledges it.
ClearAnswer acknowledgePage(CloudCall& call, const TimeStampPage& page) {
    const QList<QByteArray> names = pageNames(page);
    const qsizetype sent = names.size();
    qsizetype confirmed = 0;
    for (qsizetype first = 0; first < sent; first += CloudBatchSize) {
        qint32 entries = 0;
        const QByteArray body = subConstructAPIV2CloudClockingsBody(names, first, entries);
        const std::optional<QString> reply =
            acceptedBody(call, call.requests.postJson(timesheetsUrl(call, u"TimeStamps"_s), body));
        if (!reply)
            break;
        CloudClockings echoed;
        qint32 echoedCount = 0;
        QString echoedLines;
        subDeconstructCloudAPIV2Clockings(reply->toUtf8(), QString(), echoed, echoedCount,
                                          echoedLines);
        const qsizetype batchConfirmed = confirmedCount(echoed, names, first, entries);
        confirmed += batchConfirmed;
        if (batchConfirmed < entries)
            break;
    }
    return acknowledgementAnswer(confirmed, sent);
}

// The copy of what the service served, TransactionsFromCloud.txt, written in the save's unit
// for the clockings not saved before.
device_common::SinkExtraWrite transactionsFromCloudCopy(CloudCall& call,
                                                        const TimeStampPage& page) {
    return [&call, &page](platform::AppendTransaction& unit, const QList<qsizetype>& fresh) {
        QStringList copied;
        copied.reserve(fresh.size());
        for (const qsizetype index : fresh)
            copied.append(QString::fromUtf8(page[std::size_t(index)].copyLine));
        return copied.empty() || blnWriteTransactionsFromCloud(call.app, copied, unit);
    };
}

// Gets the next page of unprocessed timestamps for command 24 and reads it into `page`; false
// when the request failed (with a note when STOP ended it) or the page could not be read
// (said in a note). The reply goes once it is read.
bool readTimeStamps(CloudCall& call, const QString& servedClock, TimeStampPage& page) {
    call.app.lamps.subShowCloudSendLight();
    const QByteArray reply = call.requests.getBody(
        timesheetsUrl(call, u"TimeStamps"_s, {{u"IsProcessed"_s, u"False"_s}}));
    call.status.StatusCode = qint16(call.requests.lastStatus());
    if (call.status.StatusCode != 200)
        return failedOrStopped(call);
    call.app.lamps.subShowCloudReceiveLight();
    if (readTimeStampPage(reply, servedClock, page))
        return true;
    addNote(call.result, u"Error: the clockings from the cloud could not be read, download "
                         u"terminated!"_s);
    return false;
}

// The note of a page the sink did not save: a write that failed, or a page refused.
QString unsavedNote(const SinkResult& result) {
    if (!result.refused)
        return u"Error: couldn't write transactionfile, downloaded terminated!"_s;
    return u"Error: "_s + result.failure + u", download terminated!"_s;
}

// Gets the clocking list of command 7 and reads it into `list`; false when the request failed
// or its reply could not be read (said in a note). The reply goes once it is read.
bool readClockingList(CloudCall& call, ClockingList& list, qint32& count) {
    const bool v1 = call.version == CloudApiVersion::V1;
    if (v1)
        call.app.lamps.subShowCloudSendLight();
    const QByteArray reply =
        call.requests.getBody(timesheetsUrl(call, v1 ? u"GetTimeStamps"_s : u"TimeStamps"_s));
    call.status.StatusCode = qint16(call.requests.lastStatus());
    if (call.status.StatusCode != 200)
        return false;
    if (v1)
        call.app.lamps.subShowCloudReceiveLight();
    const bool read = subDeconstructCloudClockings(reply, list, count, ClockingSink::MaxRecords);
    if (!v1)
        call.app.lamps.subShowCloudReceiveLight();
    if (!read)
        addNote(call.result, qsizetype(list.size()) > ClockingSink::MaxRecords
                                 ? u"Error: the cloud lists more than %1 clockings, more than "
                                   u"one download takes"_s.arg(ClockingSink::MaxRecords)
                                 : u"Error: the clocking list could not be read"_s);
    return read;
}

} // namespace

bool runDownloadClockings(CloudCall& call) {
    const std::unique_ptr<ClockingSink> sink = openSink(call, {});
    if (!sink)
        return false;
    ClockingList list;
    qint32 count = 0;
    if (!readClockingList(call, list, count))
        return false;
    if (count > 0)
        return saveAndAcknowledge(call, *sink, list);
    sink->finishComplete();
    if (call.result.isEmpty())
        call.result = u"No clockings pending"_s;
    return true;
}

bool runDownloadClockingsFromCloud(CloudCall& call) {
    const QString servedClock =
        settings::getClockNetworkID(call.app, call.app.run.CurrentClockIndex);
    TimeStampPage clockings;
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
        if (!readTimeStamps(call, servedClock, clockings))
            return false;
        const qsizetype count = qsizetype(clockings.size());
        if (count < 1) {
            sink->finishComplete();
            addNote(call.result,
                    page == 0 ? u"No clockings to download"_s : u"Download completed"_s);
            return true;
        }
        largestPage = std::max(largestPage, count);
        if (sink->savedCount() >= pending + largestPage) {
            addNote(call.result, u"Error: the cloud kept serving clockings: %1 saved, it reported "
                                 u"%2, download terminated!"_s.arg(sink->savedCount())
                                     .arg(pending));
            return false;
        }
        ++page;
        const SinkResult taken = sink->take(sinkRecords(clockings), [&](const QList<SinkRecord>&) {
            return acknowledgePage(call, clockings);
        });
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
            ClockingList echoed;
            qint32 echoedCount = 0;
            if (!subDeconstructCloudClockings(reply->toUtf8(), echoed, echoedCount) ||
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
