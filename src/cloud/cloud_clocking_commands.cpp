#include "cloud/cloud_clocking_commands.h"

#include <algorithm>
#include <optional>

#include <QFile>
#include <QHash>
#include <QSet>

#include "base/error_numbers.h"
#include "base/run_log_feed.h"
#include "cloud/cloud_account_commands.h"
#include "cloud/cloud_clocking_messages.h"
#include "cloud/cloud_requests.h"
#include "cloud/cloud_upload_queue.h"
#include "command_run/run_session.h"
#include "device_common/clocking_download.h"
#include "device_common/download_verdict.h"
#include "device_common/record_identity.h"
#include "export/rejected_lines.h"
#include "export/writer_run.h"
#include "legacy/link/clock_table_link.h"
#include "legacy/link/result_lines.h"
#include "model/clock_record.h"
#include "platform/append_transaction.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "settings/clock_names.h"
#include "settings/data_paths.h"
#include "state/app_context.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;
using device_common::ClearAnswer;
using device_common::ClockingSink;
using device_common::Fetched;
using device_common::FetchedBlock;
using device_common::SinkRecord;
using device_common::SinkResult;
using Ending = device_common::DownloadReport::Ending;
using Stage = device_common::DownloadReport::Stage;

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

// A request STOP abandoned says so in the result.
bool failedOrStopped(CloudCall& call) {
    if (call.cancel.stopped())
        addNote(call.result, platform::http::HttpStoppedError);
    return false;
}

// The session of the clock being served; nothing, with a note, when there is none or nowhere
// to keep its clockings.
const command_run::RunSession* servedClock(CloudCall& call) {
    if (!call.session || !call.clockings) {
        addNote(call.result, u"Error: no clock is being served, download terminated!"_s);
        return nullptr;
    }
    return call.session;
}

device_common::DownloadOptions downloadOptions() {
    device_common::DownloadOptions options;
    options.named = true;
    return options;
}

// "Error: <failure>, download terminated!" for a download that failed before or outside
// the device's answers: the pending record, a ceiling.
void addTerminatedNote(CloudCall& call, const QString& failure) {
    addNote(call.result, u"Error: "_s + failure + u", download terminated!"_s);
}

// A clocking for the sink: known by its identity, and by the name the service acknowledges it
// by, so a clocking saved before is never exported again, whatever the service changed in it
// since. Pending records written before identities held everything named it by that name, or
// by its line when the service gave it none.
SinkRecord sinkRecord(const QString& identity, const QString& name, const QString& line) {
    return {.identity = identity,
            .line = line,
            .formerIdentity = name.isEmpty() ? line : name,
            .name = name};
}

// Says how many clockings the service changed after they were saved: kept in the reject file,
// not exported a second time.
void noteChanged(CloudCall& call, const device_common::DownloadReport& report) {
    if (report.changed > 0)
        addNote(call.result, u"%1 clocking(s) changed at the service after they were saved, "
                             u"kept in %2 and not exported again"_s.arg(report.changed)
                                 .arg(exporting::RejectedTransactionsFile));
}

// The service acknowledges a clocking by its name alone, so a listing that gives two contents
// under one name asks for one line in payroll: the first content met is the clocking, every
// other content under its name goes to the reject file with its reason. Kept across the blocks
// and pages of one download.
class ListedNames {
public:
    // Marks the records of `records` whose name this listing gave before with other content.
    void markOtherContents(QList<SinkRecord>& records) {
        for (SinkRecord& record : records) {
            if (record.name.isEmpty())
                continue;
            const device_common::IdentityKey key = device_common::identityKey(record.identity);
            const auto met = m_firstContent.constFind(record.name);
            if (met == m_firstContent.cend()) {
                m_firstContent.insert(record.name, key);
            } else if (*met != key) {
                record.rejectReason =
                    u"listed a second time under the name %1 with other content"_s.arg(record.name);
                m_otherContents.insert(key);
            }
        }
    }
    // Says how many contents were kept aside as a name's second.
    void note(CloudCall& call) const {
        if (!m_otherContents.isEmpty())
            addNote(call.result,
                    u"%1 clocking(s) listed under a name the cloud gave another clocking of the "
                    u"same list, kept in %2 and not exported"_s.arg(m_otherContents.size())
                        .arg(exporting::RejectedTransactionsFile));
    }

private:
    QHash<QString, device_common::IdentityKey> m_firstContent;
    QSet<device_common::IdentityKey> m_otherContents;
};

// The records of a page for the sink.
QList<SinkRecord> sinkRecords(const TimeStampPage& page) {
    QList<SinkRecord> records;
    records.reserve(qsizetype(page.size()));
    for (const ServedTimeStamp& stamp : page)
        records.append(sinkRecord(QString::fromUtf8(stamp.identity),
                                  QString::fromUtf8(stamp.timeStampId),
                                  QString::fromUtf8(stamp.line)));
    return records;
}

// The records of `list[first, first + count)` for the sink.
QList<SinkRecord> sinkRecords(const ClockingList& list, qsizetype first, qsizetype count,
                              CloudApiVersion version) {
    QList<SinkRecord> records;
    records.reserve(count);
    for (qsizetype k = first; k < first + count; ++k) {
        const ListedClocking& clocking = list[std::size_t(k)];
        records.append(sinkRecord(listedIdentity(clocking, version),
                                  acknowledgementKey(clocking, version),
                                  QString::fromUtf8(clocking.line)));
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
    const std::vector<qsizetype> names = acknowledgedNames(list, count, call.version);
    const qsizetype named = qsizetype(names.size());
    const std::optional<platform::http::HttpResponse> answer =
        call.requests.postJson(timesheetsUrl(call, u"UpdateTimeStamps"_s),
                               subConstructCloudClockingsUpdateBody(list, names, call.version));
    if (!answer) {
        if (v1)
            state::subShowProgressInfo(call.app, u"Request Err: "_s + call.requests.lastError(),
                                       false);
        return acknowledgementAnswer(0, named);
    }
    call.status.StatusCode = qint16(answer->status);
    const qsizetype confirmed = answer->status >= 200 && answer->status < 300
                                    ? confirmedByEcho(answer->body, list, names, call.version)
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

// Command 7's side of a download: the service's list, read once, handed over SaveBatch at a
// time, and one acknowledgement of every clocking saved once the last is.
class ListSource final : public device_common::BlockSource {
public:
    explicit ListSource(CloudCall& call) : m_call(call) {}

    bool prepare(QString& failure) override {
        qint32 count = 0;
        if (!readClockingList(m_call, m_list, count)) {
            m_failed = true;
            failure = m_call.result;
            return false;
        }
        if (count == 0)
            m_list.clear();
        return true;
    }
    Fetched fetch(FetchedBlock& block, qsizetype, QString&) override {
        const qsizetype listed = this->listed();
        if (m_handed == listed)
            return Fetched::EndOfList;
        const qsizetype count = std::min(SaveBatch, listed - m_handed);
        block.records = sinkRecords(m_list, m_handed, count, m_call.version);
        m_names.markOtherContents(block.records);
        m_handed += count;
        block.last = m_handed == listed;
        return Fetched::Block;
    }
    bool clearsAfterLastBlock() const override { return true; }
    // The list holds every clocking the service keeps for the clock.
    bool listingComplete() const override { return true; }
    ClearAnswer clear(const QList<SinkRecord>&) override {
        forgetLines();
        m_answer = acknowledgeDownload(m_call, m_list, m_saved);
        return *m_answer;
    }
    void blockDone(qint32, const FetchedBlock& block, const SinkResult& result) override {
        if (result.saved)
            m_saved += block.records.size();
        else
            m_unsaved = result.failure;
    }

    qsizetype listed() const { return qsizetype(m_list.size()); }
    qsizetype saved() const { return m_saved; }
    // The list could not be read (said in a note).
    bool failed() const { return m_failed; }
    // Why the first block not saved was not; and the acknowledgement's answer, once it went.
    const QString& unsaved() const { return m_unsaved; }
    const std::optional<ClearAnswer>& answer() const { return m_answer; }
    const ListedNames& names() const { return m_names; }

private:
    // The lines are saved or never will be once the acknowledgement goes: only the names are
    // kept for it, so the list is not held whole beside its acknowledgement and the echo.
    void forgetLines() {
        for (ListedClocking& clocking : m_list)
            clocking.line = QByteArray();
    }

    CloudCall& m_call;
    ClockingList m_list;
    ListedNames m_names;
    qsizetype m_handed = 0;
    qsizetype m_saved = 0;
    bool m_failed = false;
    QString m_unsaved;
    std::optional<ClearAnswer> m_answer;
};

// Command 24's side of a download: the service's pages of clockings not yet processed, each
// acknowledged once saved.
class PageSource final : public device_common::BlockSource {
public:
    explicit PageSource(CloudCall& call)
        : m_call(call),
          m_servedClock(settings::getClockNetworkID(call.app, call.app.run.CurrentClockIndex)) {}

    bool prepare(QString& failure) override {
        if (readPendingClockingRecords(m_call, m_pending))
            return true;
        addNote(m_call.result, u"Error: the cloud did not say how many clockings it holds, "
                               u"download terminated!"_s);
        return failed(failure);
    }
    Fetched fetch(FetchedBlock& block, qsizetype saved, QString& failure) override;
    ClearAnswer clear(const QList<SinkRecord>&) override { return acknowledgePage(m_call, m_page); }
    qint64 claimedCount() const override { return m_pending; }
    // The pages go on until the service holds no clocking it has not been told of.
    bool listingComplete() const override { return true; }
    void blockDone(qint32 number, const FetchedBlock& block, const SinkResult& result) override {
        if (!result.saved)
            addNote(m_call.result, unsavedNote(result));
        else if (!result.cleared)
            addTerminatedNote(m_call, result.failure);
        else
            addNote(m_call.result,
                    u"Block %1 with %2 timestamps"_s.arg(number).arg(block.records.size()));
    }

    // The copy of the page's new clockings, written with them.
    device_common::SinkExtraWrite pageCopy() { return transactionsFromCloudCopy(m_call, m_page); }
    // The download ended on what this side or a block's note told.
    bool failed() const { return m_failed; }
    const ListedNames& names() const { return m_names; }

private:
    bool failed(QString& failure) {
        m_failed = true;
        failure = m_call.result;
        return false;
    }

    CloudCall& m_call;
    QString m_servedClock;
    TimeStampPage m_page;
    ListedNames m_names;
    // The service's count of waiting clockings, with the largest page as margin for clockings
    // made during the download: a service that serves more keeps serving whatever is taken.
    qint64 m_pending = 0;
    qsizetype m_largestPage = 0;
    bool m_failed = false;
};

Fetched PageSource::fetch(FetchedBlock& block, qsizetype saved, QString& failure) {
    if (!readTimeStamps(m_call, m_servedClock, m_page)) {
        failed(failure);
        return Fetched::Failed;
    }
    const qsizetype count = qsizetype(m_page.size());
    if (count < 1)
        return Fetched::EndOfList;
    m_largestPage = std::max(m_largestPage, count);
    if (saved >= m_pending + m_largestPage) {
        addNote(m_call.result, u"Error: the cloud kept serving clockings: %1 saved, it reported "
                               u"%2, download terminated!"_s.arg(saved)
                                   .arg(m_pending));
        failed(failure);
        return Fetched::Failed;
    }
    block.records = sinkRecords(m_page);
    m_names.markOtherContents(block.records);
    return Fetched::Block;
}

} // namespace

bool runDownloadClockings(CloudCall& call) {
    const command_run::RunSession* session = servedClock(call);
    if (!session)
        return false;
    ListSource source(call);
    const device_common::DownloadReport report =
        device_common::runClockingDownload(*call.clockings, *session, source, downloadOptions());
    const model::DownloadVerdict verdict = device_common::downloadVerdict(report);
    call.download = verdict;
    noteChanged(call, report);
    source.names().note(call);
    if (source.failed())
        return false;
    if (report.failed(Stage::Opening)) {
        call.downloadFailure = report.failure;
        addTerminatedNote(call, report.failure);
        return false;
    }
    if (source.listed() == 0 && verdict.carriedOut) {
        if (call.result.isEmpty())
            call.result = u"No clockings pending"_s;
        return true;
    }
    if (source.saved() < source.listed() && report.ending == Ending::Failed)
        addNote(call.result, u"Error: %1 of the %2 clockings were saved: "_s.arg(source.saved())
                                     .arg(source.listed()) +
                                 (source.unsaved().isEmpty() ? report.failure : source.unsaved()));
    if (source.answer() && !source.answer()->cleared)
        addNote(call.result, u"Error: "_s + source.answer()->failure);
    if (verdict.carriedOut)
        return true;
    call.downloadFailure = verdict.reason;
    if (report.ending != Ending::Failed)
        addNote(call.result, verdict.reason);
    return false;
}

bool runDownloadClockingsFromCloud(CloudCall& call) {
    const command_run::RunSession* session = servedClock(call);
    if (!session)
        return false;
    PageSource source(call);
    device_common::DownloadOptions options = downloadOptions();
    options.archive = false;
    options.extraWrite = source.pageCopy();
    const device_common::DownloadReport report =
        device_common::runClockingDownload(*call.clockings, *session, source, options);
    const model::DownloadVerdict verdict = device_common::downloadVerdict(report);
    call.download = verdict;
    noteChanged(call, report);
    source.names().note(call);
    if (report.ending == Ending::Complete)
        addNote(call.result,
                report.blocks == 0 ? u"No clockings to download"_s : u"Download completed"_s);
    if (verdict.carriedOut)
        return true;
    // The service's failures are in the notes already, and so are a block's.
    if (report.ending == Ending::Failed && source.failed())
        return false;
    call.downloadFailure = verdict.reason;
    if (report.ending != Ending::Failed)
        addNote(call.result, verdict.reason);
    else if (report.failedAt != Stage::Saving && report.failedAt != Stage::Clearing)
        addTerminatedNote(call, report.failure);
    return false;
}

namespace {

// Appends `text` to ERROR.TXT in the data folder, after the date and time: the window's runs
// keep no run log, and a site that runs the upload unattended reads this file. False with
// `failure` set when the line did not reach the file.
bool appendToErrorFile(CloudCall& call, const QString& text, QString& failure) {
    if (settings::strDataFolder(call.app.settings).trimmed().isEmpty()) {
        failure = u"no data folder is set"_s;
        return false;
    }
    const QString line =
        platform::Clock::now().toString(u"yyyy-MM-dd hh:mm:ss "_s) + text + u"\r\n"_s;
    platform::AppendTransaction unit(exporting::saveJournal(call.app));
    if (!unit.append(settings::dataFilePath(call.app.settings, base::FinishedRunLogName),
                     line.toLatin1(), failure) ||
        !unit.sync(failure))
        return false; // the unit rolls back as it goes
    unit.finish();
    return true;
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
    const QString named =
        legacy::link::runLogClockName(
            legacy::link::ClockTableLink(call.app.ClockTable, call.app.settings,
                                         call.app.ExtDbSettings, call.app.reporter),
            call.app.run.CurrentClockIndex) +
        u": "_s + text;
    call.app.reporter.subLogNotice(named);
    QString failure;
    if (!base::RunLogFeed::isOpen(call.app.reporter) && !appendToErrorFile(call, named, failure))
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

bool workFileNotRewritten(CloudCall& call, const QString& failure) {
    addNote(call.result,
            u"Error: the upload work file could not be rewritten, upload stopped: "_s + failure);
    return false;
}

} // namespace

bool runUploadClockingsToCloud(CloudCall& call) {
    const QString workFile = uploadWorkFilePath();
    if (const qsizetype unsettled = takeUnsettledBatch())
        sayBatchMayBeStoredTwice(call, unsettled);
    for (int batch = 0; batch < MaxUploadBatches; ++batch) {
        if (call.cancel.stopped()) {
            addNote(call.result, u"Upload stopped"_s);
            return false;
        }
        for (const QString& refusal : subClaimAPITransactionsWIP())
            call.app.reporter.subLogNotice(refusal);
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
        if (entries == 0) {
            if (!shortened.commit(failure))
                return workFileNotRewritten(call, failure);
            continue;
        }
        if (!blnNoteBatchInFlight(queue, consumed, failure)) {
            addNote(call.result,
                    u"Error: the note of the batch could not be written, nothing sent: "_s +
                        failure);
            return false;
        }
        call.app.lamps.subShowCloudSendLight();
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
