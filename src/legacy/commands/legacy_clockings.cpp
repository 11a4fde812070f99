#include "legacy/commands/legacy_clockings.h"

#include <utility>

#include <QHash>

#include "base/clock_message.h"
#include "device_common/clocking_download.h"
#include "device_common/download_verdict.h"
#include "device_common/record_identity.h"
#include "export/clocking_save.h"
#include "legacy/link/command_catalogue.h"
#include "legacy/link/legacy_exchange.h"
#include "legacy/link/transfer_bounds.h"
#include "model/clock_record.h"
#include "platform/clock.h"
#include "state/app_context.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;
using device_common::ClearAnswer;
using device_common::Fetched;
using device_common::FetchedBlock;
using device_common::SinkRecord;
using device_common::SinkResult;

// A downloaded line's identity: the line as received and its place among the equal lines of
// this download, since a clock may send two equal clockings and its own writer writes both.
// The first is known by the line alone, as pending records of the earlier form know it; a
// line without a character to escape is its own identity, shared rather than copied.
QString lineIdentity(const QString& line, quint32 place) {
    if (place == 1) {
        if (!line.contains(u'\\') && !line.contains(u'|'))
            return line;
        return device_common::recordIdentity({line});
    }
    return device_common::recordIdentity({line, QString::number(place)});
}

// Counts the equal lines of one download, over all its batches: each line is kept as its key,
// not as its text, so that a million lines cost tens of megabytes.
class LinePlaces {
public:
    // `lines` as records with their identities, appended to `records`.
    void identify(QStringList lines, QList<SinkRecord>& records) {
        records.reserve(records.size() + lines.size());
        for (QString& line : lines) {
            const quint32 place = ++m_seen[device_common::identityKey(line)];
            records.append({.identity = lineIdentity(line, place), .line = std::move(line)});
        }
    }

private:
    QHash<device_common::IdentityKey, quint32> m_seen;
};

void showClockLine(state::AppContext& app, const QString& text) {
    state::subShowProgressInfo(app, base::clockMessage(app.run.ClockLabel, text), false);
}

// The legacy clock's side of the download: the lines the clock sends, a batch at a time as
// they arrive, the last batch at its EOT, and the end transaction after every batch is saved.
class LegacyClockingSource final : public device_common::BlockSource {
public:
    LegacyClockingSource(state::AppContext& app, legacy::link::LegacyExchange& exchange,
                         const LegacyRequest& request, bool clears)
        : m_app(app), m_exchange(exchange), m_request(request), m_clears(clears) {}

    Fetched fetch(FetchedBlock& block, qsizetype, QString& failure) override {
        exchangeOn();
        const bool end = m_exchange.downloadReachedEnd();
        if (!end && !m_exchange.downloadBatchReady()) {
            failure = m_exchange.outcome().reason;
            return Fetched::Failed;
        }
        m_places.identify(m_exchange.takeDownloadedLines(), block.records);
        block.last = end;
        return block.records.isEmpty() ? Fetched::EndOfList : Fetched::Block;
    }
    bool clearsAfterLastBlock() const override { return true; }
    void blockDone(qint32, const FetchedBlock&, const SinkResult& result) override {
        m_saved.written += result.written;
        m_saved.rejected += result.rejected;
        m_saved.archived = m_saved.archived && result.archived;
        m_everyBatchSaved = m_everyBatchSaved && result.saved;
    }
    // The clock's EOT is told with the save, before the end transaction goes. The end
    // transaction lets the clock forget everything it sent, so it goes only after its EOT and
    // with every batch saved: never after a batch whose save failed.
    ClearAnswer clear(const QList<SinkRecord>&) override {
        if (!m_exchange.downloadReachedEnd() || !m_everyBatchSaved)
            return {false, u"Not every clocking the clock sent is saved"_s};
        tellSave();
        if (m_exchange.sendEndTransaction(m_request.siteText, m_request.clockText,
                                          m_request.clockIndex))
            return {true, {}};
        return {false, u"End Transaction Not Acknowledged"_s};
    }

    // The exchange ran, so its outcome is this command's.
    bool exchanged() const { return m_exchanged; }

private:
    // Starts the download's exchange, or goes on with it after the batch it paused with.
    void exchangeOn() {
        if (std::exchange(m_exchanged, true)) {
            m_exchange.continueDownload();
            return;
        }
        const legacy::link::CatalogueRow& row = m_request.row;
        m_exchange.blnSendCommand(row.Direction, row.WireCode, row.FollowOnCode, m_request.siteText,
                                  m_request.clockText, m_request.clockIndex);
    }

    void tellSave() {
        QString text = m_clears ? u"  Received EOT: Clock Memory Cleared"_s : u"  Received EOT"_s;
        text += u"  "_s + exporting::clockingCountText(m_saved.written) + u" saved"_s;
        if (!m_saved.archived) {
            text += u"  Archive Copy Failed"_s;
            m_app.reporter.subReportError(false, u"frmComms"_s, u"downloadLegacyClockings()"_s,
                                          QString(), 0, device_common::ArchiveCopyFailed);
        }
        showClockLine(m_app, text + exporting::rejectedClockingsNote(m_saved.rejected));
    }

    state::AppContext& m_app;
    legacy::link::LegacyExchange& m_exchange;
    const LegacyRequest& m_request;
    bool m_clears;
    bool m_exchanged = false;
    LinePlaces m_places;
    bool m_everyBatchSaved = true;
    // What the saves of the batches made; an empty download saves nothing and fails nothing.
    SinkResult m_saved;
};

// The line of a download whose clockings were not saved: the clock keeps them, as no end
// transaction went.
QString unsavedText(const device_common::DownloadReport& report, bool clears) {
    if (report.failed(device_common::DownloadReport::Stage::Opening))
        return u"  Clockings not downloaded: "_s + report.failure;
    const QString fail = u"  Transmission Fail: Terminated Download"_s;
    return clears ? fail : u"  Received EOT"_s + fail;
}

} // namespace

model::CommandOutcome downloadLegacyClockings(state::AppContext& app,
                                              legacy::link::LegacyExchange& exchange,
                                              const LegacyRequest& request, bool clears) {
    const model::ClockRecord* clock = model::findClock(app.ClockTable, request.clockIndex);
    if (!clock)
        return {};
    LegacyClockingSource source(app, exchange, request, clears);
    const device_common::DownloadReport report =
        device_common::runClockingDownload(app, *clock, source,
                                           {.clears = clears,
                                            .archive = true,
                                            .extraWrite = {},
                                            .savesEmptyList = true,
                                            .deadline = legacy::link::downloadDeadline(
                                                platform::Clock::nowUtc(), clock->TimeoutSeconds)});
    model::CommandOutcome outcome =
        source.exchanged() ? exchange.outcome() : model::CommandOutcome{};
    outcome.rejectedClockings = report.rejected;
    if (report.failed(device_common::DownloadReport::Stage::Opening) ||
        report.failed(device_common::DownloadReport::Stage::Saving))
        showClockLine(app, unsavedText(report, clears));
    const device_common::DownloadVerdict verdict = device_common::downloadVerdict(report);
    if (!verdict.carriedOut) {
        // What the clock refused in its own words goes before the download's.
        outcome.carriedOut = false;
        if (outcome.reason.isEmpty() ||
            report.ending != device_common::DownloadReport::Ending::Failed)
            outcome.reason = verdict.reason;
    }
    return outcome;
}

} // namespace kl::legacy::commands
