#include "legacy/link/legacy_exchange.h"

#include <utility>

#include <QScopeGuard>

#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "legacy/link/legacy_exchange_call.h"
#include "legacy/link/link_clock_table.h"
#include "legacy/link/link_services.h"
#include "legacy/link/transfer_bounds.h"
#include "model/clock_record.h"

namespace kl::legacy::link {

using namespace Qt::StringLiterals;

LegacyExchange::LegacyExchange(const command_run::FamilyServices& services,
                               model::RunFlags& runFlags, LinkProgress& progress,
                               command_run::CancelToken cancel, LinkClockTable& clocks,
                               LinkServices& files, LegacyTransports& transports,
                               FrameSequence& sequence, ReplyHandlers& details,
                               command_run::FamilyBranches& families)
    : m_services(services), m_runFlags(runFlags), m_progress(progress), m_cancel(cancel),
      m_clocks(clocks), m_files(files), m_transports(transports), m_sequence(sequence),
      m_details(details), m_families(families) {}

LegacyExchange::~LegacyExchange() = default;

model::CommandOutcome LegacyExchange::outcome() const {
    return m_session.outcome;
}

bool LegacyExchange::blnSendCommand(const CommandInHand& command, const QString& direction,
                                    const QString& requestCode, const QString& followOnCode,
                                    const QString& siteText, const QString& clockText,
                                    const QDateTime& deadline) {
    Call call(command, direction, requestCode, followOnCode, siteText, clockText);
    call.deadline = deadline;
    return beginCall(call) && runPasses(call);
}

void LegacyExchange::startDownload(const CommandInHand& command, const QString& direction,
                                   const QString& requestCode, const QString& followOnCode,
                                   const QString& siteText, const QString& clockText,
                                   const QDateTime& deadline) {
    m_download =
        std::make_unique<Call>(command, direction, requestCode, followOnCode, siteText, clockText);
    m_download->deadline = deadline;
    m_session = {};
}

// Each batch takes the lines of every reply as it comes, so that the session holds no more than
// one reply's; the transfer pauses between two requests once a batch is in hand, and after a
// reply that brought no whole line or little new, so that the download counts the replies of a
// clock that keeps answering without new clockings.
ClockingBatch LegacyExchange::nextBatch(const std::function<bool(const QStringList&)>& bringsNew) {
    // The last reply's progress line waits for no further request.
    const auto lastReplyShown = qScopeGuard([this] { m_progress.showDue(); });
    ClockingBatch batch;
    bool goesOn = m_download && (m_download->begun || beginCall(*m_download));
    // Room made once for a batch and the reply that ends it, a few lines more; each reply's
    // lines are moved in, not copied.
    batch.lines.reserve(2 * DownloadBatchLines);
    while (goesOn && batch.lines.size() < DownloadBatchLines) {
        goesOn = sendNextRequest(*m_download);
        ++batch.replies;
        QStringList lines = m_session.transfer.takeLines();
        const bool noLine = m_session.lastReply == ReplyMeaning::Block && lines.isEmpty();
        const bool fresh = !noLine && (!bringsNew || lines.isEmpty() || bringsNew(lines));
        if (!fresh)
            batch.littleFrom = batch.lines.size();
        batch.lines.append(std::move(lines));
        if (!fresh)
            break;
    }
    batch.kind = batchKind(goesOn);
    if (batch.brokenOff()) {
        batch.lines.clear();
        batch.failure = m_session.outcome.reason;
    }
    return batch;
}

// How the latest nextBatch ended, `goesOn` while the download's call is not over: it pauses only
// with a batch in hand.
ClockingBatch::Kind LegacyExchange::batchKind(bool goesOn) const {
    if (m_session.lastReply == ReplyMeaning::End)
        return ClockingBatch::Kind::End;
    if (goesOn)
        return ClockingBatch::Kind::Lines;
    if (m_cancel.stopped())
        return ClockingBatch::Kind::Stopped;
    return ClockingBatch::Kind::Failed;
}

// The end transaction is one more request of the download's session: its replies go to the
// download's handler, which counts nothing of them as clockings.
bool LegacyExchange::sendEndTransaction() {
    if (!m_download)
        return false;
    Call call(m_download->command, u"I"_s, u"ETP"_s, QString(),
              QString::fromLatin1(m_download->siteText),
              QString::fromLatin1(m_download->clockText));
    call.payload.clear();
    call.packetCount = 1;
    m_session.transfer.endTransactionGoes();
    m_session.etpAttempts = 1;
    m_session.done = false;
    return runPasses(call) && m_session.lastReply == ReplyMeaning::Ack;
}

// Starts the call's session and readies its first request; false after a reported failure.
bool LegacyExchange::beginCall(Call& call) {
    call.begun = true;
    startSession(call);
    const model::ClockRecord* clock = clockOf(call);
    if (!clock)
        return false;
    startArchive(call);
    // The command counts as carried out until a request fails or the clock refuses it.
    m_session.outcome.carriedOut = true;
    if (m_services.flags.UnattendedMode)
        writeClockResultLine(m_files, m_clocks, call.command.clockIndex, clock->ClockName,
                             call.command.inputs.commandLineCommandName);
    if (!insertRequests(call))
        return false;

    m_session.done = false;
    clock = clockOf(call);
    if (!clock)
        return false;
    applyFamilyRules(call, *clock);
    return true;
}

// Sends the call's requests, pass after pass, until the exchange is done, the run ends or a
// request fails.
bool LegacyExchange::runPasses(Call& call) {
    // The last reply's progress line waits for no further request.
    const auto lastReplyShown = qScopeGuard([this] { m_progress.showDue(); });
    while (sendNextRequest(call)) {
    }
    return call.result;
}

// Sends the call's next request, starting a pass when the last one ended. False, sending
// nothing, once the call is over (the exchange done, the run ended, no pass left, or the next
// could not start), and after a request that failed; the call's result then says how it ended.
bool LegacyExchange::sendNextRequest(Call& call) {
    if (call.requestsLeft == 0) {
        if (m_session.done || !call.morePasses || !m_runFlags.CommsBusy || !startPass(call))
            return false;
        if (call.requestsLeft == 0)
            return true;
    }
    // Changes made during the pass count from the next pass on; only reformatted upload data,
    // which needs fewer packets, shortens the pass in hand. A pass ends once the exchange is
    // done, so nothing is asked of a clock after its last reply.
    --call.requestsLeft;
    const Step step = sendRequest(call);
    if (step == Step::Failed) {
        call.result = false;
        return false;
    }
    if (step == Step::EndPass || m_session.done)
        call.requestsLeft = 0;
    return true;
}

// Readies the call's next pass; false when the call ends before it, with its result.
bool LegacyExchange::startPass(Call& call) {
    if (isCode(call.code, "DLS"_L1)) {
        const model::ClockRecord* clock = clockOf(call);
        if (!clock)
            return false;
        if (isChangeDayOfZone(*clock)) {
            show(u"Sorry DLS command is disable today..."_s);
            return false;
        }
    }
    if (!isCode(call.direction, "I"_L1))
        call.morePasses = false;
    call.packetCount += (m_session.inserted != InsertedRequest::None) + m_archive.pending();
    call.requestsLeft = call.packetCount;
    return true;
}

// Every exchange starts a session of its own: nothing a download or template archive of an
// earlier clock or command left behind is saved, continued or ended here.
void LegacyExchange::startSession(const Call& call) {
    m_session = {};
    m_session.transfer = IncomingTransfer(call.deadline);
    // Every command says whether the clock's mains failed and how many upload lines it
    // accepted, if only not and none.
    m_session.outcome.learned.mainsFailed = false;
    m_session.outcome.learned.uploadLinesAccepted = 0;
}

// The first archive command of a run starts the archive of new templates, and it goes on from
// clock to clock; each clock's registration is the one its own poll names, and an archive
// command leaves none waiting that it did not find.
void LegacyExchange::startArchive(const Call& call) {
    m_archive.startCommand();
    if (call.command.command != model::Command::ArchiveNewTemplates)
        return;
    if (!m_archive.pending())
        m_archive.begin();
    m_session.outcome.learned.justRegistered = false;
}

const model::ClockRecord* LegacyExchange::clockOf(Call& call) {
    if (const model::ClockRecord* clock = m_clocks.clockAt(call.command.clockIndex))
        return clock;
    fail(call, base::ErrorNumber::SubscriptOutOfRange, u"Subscript out of range"_s);
    return nullptr;
}

bool LegacyExchange::fail(Call& call, qint64 number, const QString& description) {
    m_services.errors.subReportError(false, u"frmComms"_s, u"blnSendCommand()"_s, QString(), number,
                                     description);
    call.result = false;
    m_session.endedOnReportedFailure = true;
    // Whatever was sent before it, a command whose exchange failed was not carried out.
    m_session.outcome.carriedOut = false;
    m_session.outcome.reason = description;
    return false;
}

// An upload the clock cannot be given (its firmware version does not read, more lines than one
// upload takes) joins the alarm error list like a request that failed, with its reason.
bool LegacyExchange::failUpload(Call& call, qint64 number, const QString& description) {
    if (const model::ClockRecord* clock = m_clocks.clockAt(call.command.clockIndex))
        addErrorListLine(*clock, call.pendingCode.isEmpty() ? call.code : call.pendingCode,
                         u": "_s + description);
    m_session.outcome.unsendable = true;
    return fail(call, number, description);
}

void LegacyExchange::show(const QString& text) {
    m_progress.show(text);
}

} // namespace kl::legacy::link
