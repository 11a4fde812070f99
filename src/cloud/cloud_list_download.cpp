#include "cloud/cloud_list_download.h"

#include <algorithm>
#include <optional>

#include <QSet>

#include "base/status_lamps.h"
#include "cloud/cloud_clocking_messages.h"
#include "cloud/cloud_download_support.h"
#include "cloud/cloud_requests.h"
#include "command_run/run_session.h"
#include "device_common/clocking_download.h"
#include "device_common/download_verdict.h"
#include "device_common/records_alike.h"
#include "export/clocking_save.h"
#include "export/rejected_lines.h"
#include "platform/heap_tuning.h"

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

// The records of `list[first, first + count)` for the sink, those at `other` kept aside as a
// name's other content. A clocking of no name the acknowledgement can give is kept aside too,
// and stays at the service: acknowledged by a name of this side's making, it could be another
// clocking, or none.
QList<SinkRecord> sinkRecords(const ClockingList& list, const std::vector<bool>& other,
                              qsizetype first, qsizetype count, CloudApiVersion version) {
    QList<SinkRecord> records;
    records.reserve(count);
    for (qsizetype k = first; k < first + count; ++k) {
        const ListedClocking& clocking = list[std::size_t(k)];
        const QString name = acknowledgementKey(clocking, version);
        const QString reason = name.isEmpty()          ? unnamedReason(clocking, version)
                               : other[std::size_t(k)] ? otherContentReason(name)
                                                       : QString();
        SinkRecord record = sinkRecord(listedIdentity(clocking, version), name,
                                       QString::fromUtf8(clocking.line), reason);
        record.leftOnDevice = name.isEmpty();
        records.append(std::move(record));
    }
    return records;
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
    // Nothing the service could be told of: the clockings it listed stay there.
    if (named == 0)
        return acknowledgementAnswer(0, 0);
    const std::optional<platform::http::HttpResponse> answer = call.requests.postAcknowledgement(
        timesheetsUrl(call, u"UpdateTimeStamps"_s),
        subConstructCloudClockingsUpdateBody(list, names, call.version));
    // A list of hundreds of thousands takes the service long to confirm: the words say whether
    // its answer never came (and which bound ended the wait) or came refusing.
    if (!answer) {
        if (v1)
            call.progress(u"Request Err: "_s + call.requests.lastError());
        return acknowledgementAnswer(0, named,
                                     u"its answer never came: "_s + call.requests.lastError());
    }
    call.status.StatusCode = qint16(answer->status);
    const bool accepted = answer->status >= 200 && answer->status < 300;
    const qsizetype confirmed =
        accepted ? confirmedByEcho(answer->body, list, names, call.version) : 0;
    if (confirmed == named) {
        if (v1)
            call.services.lamps.subShowCloudReceiveLight();
        addNote(call.result, u"Downloaded (%1) Time Stamps"_s.arg(count));
    }
    if (v1)
        call.progress(u"Received response: "_s + shownResponse(answer->body));
    return acknowledgementAnswer(confirmed, named,
                                 accepted ? QString() : call.requests.lastFailure());
}

// Gets the clocking list of command 7 and reads it into `list`; false when the request failed
// or its reply could not be read (said in a note). The reply goes once it is read.
bool readClockingList(CloudCall& call, ClockingList& list, qint32& count) {
    const bool v1 = call.version == CloudApiVersion::V1;
    if (v1)
        call.services.lamps.subShowCloudSendLight();
    const QByteArray reply =
        call.requests.getBody(timesheetsUrl(call, v1 ? u"GetTimeStamps"_s : u"TimeStamps"_s));
    if (!tookAnswer(call))
        return false;
    if (v1)
        call.services.lamps.subShowCloudReceiveLight();
    const bool read = subDeconstructCloudClockings(reply, list, count, ClockingSink::MaxRecords);
    if (!v1)
        call.services.lamps.subShowCloudReceiveLight();
    if (!read)
        addNote(call.result, qsizetype(list.size()) > ClockingSink::MaxRecords
                                 ? u"Error: the cloud lists more than %1 clockings, more than "
                                   u"one download takes"_s.arg(ClockingSink::MaxRecords)
                                 : u"Error: the clocking list could not be read"_s);
    return read;
}

// Command 7's side of a download: the service's list, read once, handed over SaveBatch at a
// time, and one acknowledgement of every clocking saved once the last is.
class ListSource final : public device_common::BlockSource {
public:
    explicit ListSource(CloudCall& call) : m_call(call) {}

    bool prepare(QString& failure) override {
        qint32 count = 0;
        if (!readClockingList(m_call, m_list, count)) {
            failure = m_call.result;
            return false;
        }
        if (count == 0)
            m_list.clear();
        m_otherContent = otherContentsUnderOneName(m_list, m_call.version, m_otherContents);
        return true;
    }
    Fetched fetch(FetchedBlock& block, qsizetype, QString&) override {
        const qsizetype listed = this->listed();
        if (m_handed == listed)
            return Fetched::EndOfList;
        const qsizetype count = std::min(SaveBatch, listed - m_handed);
        block.records = sinkRecords(m_list, m_otherContent, m_handed, count, m_call.version);
        for (SinkRecord& record : block.records) {
            if (record.leftOnDevice)
                m_unnamed.insert(device_common::identityKey(record.identity));
            m_alike.placeAside(record, listedAgainReason(record.name));
        }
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
    void blockDone(qint32 number, const FetchedBlock& block, const SinkResult& result) override {
        // Counted for the verdict only: command 7 shows no line per block.
        m_left.blockDone(number, block, result, {});
        if (result.saved)
            m_saved += block.records.size();
        else
            m_unsaved = result.failure;
    }

    qsizetype listed() const { return qsizetype(m_list.size()); }
    qsizetype saved() const { return m_saved; }
    // Why the first block not saved was not; and the acknowledgement's answer, once it went.
    const QString& unsaved() const { return m_unsaved; }
    const std::optional<ClearAnswer>& answer() const { return m_answer; }
    // How many lines the list gave under a name an earlier clocking of it has, each once.
    qsizetype otherContents() const { return m_otherContents; }
    // The clockings of no name the acknowledgement can give, each once: they stay at the
    // service, said apart from those kept aside.
    qsizetype unnamed() const { return m_unnamed.size(); }
    const device_common::LeftOnDevice& left() const { return m_left; }

private:
    // The lines are saved or never will be once the acknowledgement goes: only the names are
    // kept for it, so the list is not held whole beside its acknowledgement and the echo. The
    // C library would keep the pages of the hundreds of thousands of lines freed here, and take
    // fresh ones for the acknowledgement and the echo: a list of 750,000 peaked at 272 to 293 MB
    // so, at 245 to 248 MB with them given back.
    void forgetLines() {
        for (ListedClocking& clocking : m_list)
            clocking.line = QByteArray();
        platform::giveBackFreedHeap();
    }

    CloudCall& m_call;
    ClockingList m_list;
    std::vector<bool> m_otherContent;
    qsizetype m_otherContents = 0;
    // The clockings of the list alike in every field, over all its blocks.
    device_common::RecordsAlike m_alike;
    qsizetype m_handed = 0;
    qsizetype m_saved = 0;
    QString m_unsaved;
    std::optional<ClearAnswer> m_answer;
    QSet<device_common::IdentityKey> m_unnamed;
    device_common::LeftOnDevice m_left;
};

} // namespace

bool runDownloadClockings(CloudCall& call) {
    const command_run::RunSession* session = servedClock(call);
    if (!session)
        return false;
    ListSource source(call);
    const device_common::DownloadReport report =
        device_common::runClockingDownload(*call.clockings, *session, source, downloadOptions());
    model::DownloadVerdict verdict = device_common::downloadVerdict(report);
    source.left().takeOutOf(verdict);
    call.download = verdict;
    sayLeftAtService(call, *session, source.unnamed());
    noteChanged(call, report);
    noteOtherContents(call, source.otherContents());
    // The list could not be read: said in a note already.
    if (report.failed(Stage::Preparing))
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

} // namespace kl::cloud
