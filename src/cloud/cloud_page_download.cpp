#include "cloud/cloud_page_download.h"

#include <algorithm>

#include <QSet>

#include "base/status_lamps.h"
#include "cloud/cloud_account_commands.h"
#include "cloud/cloud_clocking_messages.h"
#include "cloud/cloud_download_support.h"
#include "cloud/cloud_requests.h"
#include "cloud/cloud_upload_queue.h"
#include "command_run/run_session.h"
#include "device_common/clocking_download.h"
#include "device_common/download_verdict.h"
#include "device_common/identity_key_set.h"
#include "device_common/records_alike.h"
#include "platform/journal/append_transaction.h"
#include "settings/clock_names.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;
using device_common::ClearAnswer;
using device_common::Fetched;
using device_common::FetchedBlock;
using device_common::SinkRecord;
using device_common::SinkResult;
using Ending = device_common::DownloadReport::Ending;
using Stage = device_common::DownloadReport::Stage;

// A request STOP abandoned says so in the result.
bool failedOrStopped(CloudCall& call) {
    if (call.cancel.stopped())
        addNote(call.result, platform::http::HttpStoppedError);
    return false;
}

// The records of a page for the sink. A timestamp without a "TimeStampID" can never be
// acknowledged, so it stays at the service: kept aside, as acknowledged by a name of this side's
// making it could be another clocking, or none.
QList<SinkRecord> sinkRecords(const TimeStampPage& page) {
    QList<SinkRecord> records;
    records.reserve(qsizetype(page.size()));
    for (const ServedTimeStamp& stamp : page) {
        const bool unnamed = stamp.timeStampId.isEmpty();
        SinkRecord record =
            sinkRecord(QString::fromUtf8(stamp.identity), QString::fromUtf8(stamp.timeStampId),
                       QString::fromUtf8(stamp.line),
                       unnamed && stamp.unread.isEmpty() ? NoTimeStampIdReason : stamp.unread);
        record.leftOnDevice = unnamed;
        if (!stamp.earlierIdentity.isEmpty()) {
            record.earlierIdentity = QString::fromUtf8(stamp.earlierIdentity);
            record.formerIdentity = QString::fromUtf8(stamp.earlierFormerIdentity);
        }
        records.append(std::move(record));
    }
    return records;
}

// The "TimeStampID"s of a page, each once, in page order: what its acknowledgements name. A
// timestamp without one cannot be acknowledged.
QList<QByteArray> pageNames(const TimeStampPage& page) {
    QList<QByteArray> names;
    QSet<QByteArray> seen;
    for (const ServedTimeStamp& stamp : page) {
        if (!stamp.timeStampId.isEmpty() && !seen.contains(stamp.timeStampId)) {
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

// Acknowledges every timestamp of a saved page, CloudBatchSize names at a time, and matches
// each echo against its batch. The acknowledgements stop at the first batch not confirmed
// whole: what is left is saved and pending, and the next download acknowledges it.
ClearAnswer acknowledgePage(CloudCall& call, const TimeStampPage& page) {
    const QList<QByteArray> names = pageNames(page);
    const qsizetype sent = names.size();
    qsizetype confirmed = 0;
    QString unanswered;
    for (qsizetype first = 0; first < sent; first += CloudBatchSize) {
        qint32 entries = 0;
        const QByteArray body = subConstructAPIV2CloudClockingsBody(names, first, entries);
        const std::optional<QString> reply = acceptedBody(
            call, call.requests.postAcknowledgement(timesheetsUrl(call, u"TimeStamps"_s), body));
        if (!reply) {
            unanswered = call.requests.answered()
                             ? call.requests.lastFailure()
                             : u"its answer never came: "_s + call.requests.lastError();
            break;
        }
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
    return acknowledgementAnswer(confirmed, sent, unanswered);
}

// The copy of what the service served, TransactionsFromCloud.txt, written in the save's unit
// for the clockings not saved before.
device_common::SinkExtraWrite transactionsFromCloudCopy(CloudCall& call,
                                                        const TimeStampPage& page) {
    return
        [&call, &page](platform::journal::AppendTransaction& unit, const QList<qsizetype>& fresh) {
            QStringList copied;
            copied.reserve(fresh.size());
            for (const qsizetype index : fresh) {
                if (!page[std::size_t(index)].copyLine.isEmpty())
                    copied.append(QString::fromUtf8(page[std::size_t(index)].copyLine));
            }
            return copied.empty() ||
                   blnWriteTransactionsFromCloud(
                       call.services, [&call](const QString& line) { call.progress(line); }, copied,
                       unit);
        };
}

// The note of a page the sink did not save: a write that failed, or a page refused.
QString unsavedNote(const SinkResult& result) {
    if (!result.refused)
        return u"Error: couldn't write transactionfile, downloaded terminated!"_s;
    return u"Error: "_s + result.failure + u", download terminated!"_s;
}

// Gets the next page of unprocessed timestamps for command 24 and reads it into `page`; false
// when the request failed (with a note when STOP ended it) or the page could not be read
// (said in a note). The reply goes once it is read.
bool readTimeStamps(CloudCall& call, const QString& servedClock, TimeStampPage& page) {
    call.services.lamps.subShowCloudSendLight();
    const QByteArray reply = call.requests.getBody(
        timesheetsUrl(call, u"TimeStamps"_s, {{u"IsProcessed"_s, u"False"_s}}));
    if (!tookAnswer(call))
        return failedOrStopped(call);
    call.services.lamps.subShowCloudReceiveLight();
    if (readTimeStampPage(reply, servedClock, page))
        return true;
    addNote(call.result, u"Error: the clockings from the cloud could not be read (its answer is "
                         u"no JSON array), download terminated!"_s);
    return false;
}

// Command 24's side of a download: the service's pages of clockings not yet processed, each
// acknowledged once saved.
class PageSource final : public device_common::BlockSource {
public:
    PageSource(CloudCall& call, const command_run::RunSession& session)
        : m_call(call), m_servedClock(settings::getClockNetworkID(session.clock, session.clockIndex,
                                                                  call.services.errors)) {}

    bool prepare(QString& failure) override {
        if (readPendingClockingRecords(m_call, m_pending))
            return true;
        addNote(m_call.result, u"Error: the cloud did not say how many clockings it holds, "
                               u"download terminated!"_s);
        return failed(failure);
    }
    Fetched fetch(FetchedBlock& block, qsizetype, QString& failure) override;
    ClearAnswer clear(const QList<SinkRecord>&) override { return acknowledgePage(m_call, m_page); }
    qint64 claimedCount() const override { return m_pending; }
    // The account's count once more.
    std::optional<qint64> heldAfterClear() override {
        qint64 held = 0;
        const qint16 status = m_call.status.StatusCode;
        const bool read = readPendingClockingRecords(m_call, held);
        m_call.status.StatusCode = status;
        return read ? std::optional<qint64>(held) : std::nullopt;
    }
    // The pages go on until the service holds no clocking it has not been told of.
    bool listingComplete() const override { return true; }
    void blockDone(qint32 number, const FetchedBlock& block, const SinkResult& result) override {
        // Counted for the verdict only: the note below is the block's line.
        m_left.blockDone(number, block, result, {});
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
    const ListedNames& names() const { return m_names; }
    // How many clockings without a "TimeStampID" this download met: never acknowledged, they
    // stay at the service.
    qsizetype unnamed() const { return m_unnamed.size(); }
    const device_common::LeftOnDevice& left() const { return m_left; }

private:
    // Places the page's copies at its head (m_edges) among their like.
    void placeCopiesAtTheHead(QList<device_common::SinkRecord>& records);
    // Ends the download on what this side told in a note.
    bool failed(QString& failure) {
        failure = m_call.result;
        return false;
    }

    CloudCall& m_call;
    QString m_servedClock;
    TimeStampPage m_page;
    ListedNames m_names;
    QSet<device_common::IdentityKey> m_unnamed;
    device_common::LeftOnDevice m_left;
    // The service's count of waiting clockings, with the largest page as margin for clockings
    // made during the download: a service that serves more clockings than that keeps serving
    // whatever is taken. Each clocking counts once however often the pages list it (copies in
    // one page kept aside, one listed again in a later page), as the service counts it once;
    // one without a "TimeStampID", which the service lists whatever is acknowledged, not at all.
    qint64 m_pending = 0;
    qsizetype m_largestPage = 0;
    device_common::IdentityKeySet m_served;
    // The timestamps at the head of a page that the page before ended with, each a clocking the
    // service counts (device_common::PageEdgeCopies): served, and kept aside.
    device_common::PageEdgeCopies m_edges;
};

void PageSource::placeCopiesAtTheHead(QList<device_common::SinkRecord>& records) {
    std::vector<device_common::IdentityKey> keys;
    keys.reserve(std::size_t(records.size()));
    for (const device_common::SinkRecord& record : std::as_const(records))
        keys.push_back(device_common::identityKey(record.identity));
    // A timestamp without a "TimeStampID" is listed again whatever was acknowledged: none is a
    // copy.
    const auto named =
        std::find_if(records.cbegin(), records.cend(),
                     [](const device_common::SinkRecord& record) { return record.name.isEmpty(); });
    const std::vector<quint32> places = m_edges.atHead(
        keys, std::min<qint64>(m_pending - m_served.size(), named - records.cbegin()));
    m_edges.turn(keys);
    for (std::size_t at = 0; at < places.size(); ++at)
        device_common::PageEdgeCopies::placeAside(records[qsizetype(at)], places[at],
                                                  device_common::ListedAgainOnTheNextPage);
}

Fetched PageSource::fetch(FetchedBlock& block, qsizetype, QString& failure) {
    if (!readTimeStamps(m_call, m_servedClock, m_page)) {
        failed(failure);
        return Fetched::Failed;
    }
    const qsizetype count = qsizetype(m_page.size());
    if (count < 1)
        return Fetched::EndOfList;
    m_largestPage = std::max(m_largestPage, count);
    if (m_served.size() >= m_pending + m_largestPage) {
        addNote(m_call.result, u"Error: the cloud kept serving clockings: %1 saved, it reported "
                               u"%2, download terminated!"_s.arg(m_served.size())
                                   .arg(m_pending));
        failed(failure);
        return Fetched::Failed;
    }
    block.records = sinkRecords(m_page);
    // The service lists what cannot be acknowledged again and again: a page of nothing else,
    // every record of it met before, is the end of what it has to give.
    const auto metUnnamed = [this](const SinkRecord& record) {
        return record.name.isEmpty() &&
               m_unnamed.contains(device_common::identityKey(record.identity));
    };
    if (std::all_of(block.records.cbegin(), block.records.cend(), metUnnamed))
        return Fetched::EndOfList;
    for (const SinkRecord& record : std::as_const(block.records)) {
        if (record.name.isEmpty())
            m_unnamed.insert(device_common::identityKey(record.identity));
    }
    m_names.markOtherContents(block.records);
    placeCopiesAtTheHead(block.records);
    device_common::RecordsAlike alike;
    for (SinkRecord& record : block.records) {
        if (!record.name.isEmpty())
            m_served.insert(device_common::identityKey(record.identity));
        alike.placeAside(record, listedAgainReason(record.name));
    }
    return Fetched::Block;
}

} // namespace

bool runDownloadClockingsFromCloud(CloudCall& call) {
    const command_run::RunSession* session = servedClock(call);
    if (!session)
        return false;
    PageSource source(call, *session);
    device_common::DownloadOptions options = downloadOptions();
    options.archive = false;
    options.extraWrite = source.pageCopy();
    const device_common::DownloadReport report =
        device_common::runClockingDownload(*call.clockings, *session, source, options);
    model::DownloadVerdict verdict = device_common::downloadVerdict(report);
    source.left().takeOutOf(verdict);
    call.download = verdict;
    noteChanged(call, report);
    source.names().note(call);
    sayLeftAtService(call, *session, source.unnamed());
    if (report.ending == Ending::Complete)
        addNote(call.result,
                report.blocks == 0 ? u"No clockings to download"_s : u"Download completed"_s);
    if (verdict.carriedOut)
        return true;
    // The service's failures are in the notes already, and so are a block's.
    if (report.failedAtSource())
        return false;
    call.downloadFailure = verdict.reason;
    if (report.ending != Ending::Failed)
        addNote(call.result, verdict.reason);
    else if (report.failedAt != Stage::Saving && report.failedAt != Stage::Clearing)
        addTerminatedNote(call, report.failure);
    return false;
}

} // namespace kl::cloud
