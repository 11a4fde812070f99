#include "legacy/link/legacy_exchange.h"
#include "legacy/link/transfer_bounds.h"

#include <algorithm>
#include <utility>

#include <QScopeGuard>

#include "base/clock_message.h"
#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "base/status_lamps.h"
#include "command_run/family_branch.h"
#include "command_run/run_session.h"
#include "legacy/link/daylight_saving_request.h"
#include "legacy/link/firmware_payload.h"
#include "legacy/link/legacy_clock_frame.h"
#include "legacy/link/legacy_transports.h"
#include "legacy/link/link_clock_table.h"
#include "legacy/link/link_services.h"
#include "legacy/link/long_names.h"
#include "legacy/link/reply_timeout.h"
#include "legacy/link/request_packets.h"
#include "model/clock_record.h"
#include "model/device_family.h"
#include "platform/clock.h"
#include "platform/event_pump.h"

namespace kl::legacy::link {

namespace {

using namespace Qt::StringLiterals;

constexpr qint16 MaxEtpAttempts = 3;

bool is(const QString& code, QLatin1StringView other) {
    return code.compare(other, Qt::CaseInsensitive) == 0;
}

bool isAnyOf(const QString& code, std::initializer_list<QLatin1StringView> others) {
    return std::any_of(others.begin(), others.end(),
                       [&](QLatin1StringView other) { return is(code, other); });
}

} // namespace

// The working values of one call.
struct LegacyExchange::Call {
    Call(QByteArray site, QByteArray clock, qint16 index)
        : siteText(std::move(site)), clockText(std::move(clock)), clockIndex(index) {}
    Call(const QString& direction, const QString& code, const QString& followOn,
         const QString& site, const QString& clock, qint16 index)
        : direction(direction), code(code), followOn(followOn), siteText(site.toLatin1()),
          clockText(clock.toLatin1()), clockIndex(index) {}

    QString direction;
    QString code;
    QString followOn;
    QByteArray siteText;
    QByteArray clockText;
    qint16 clockIndex = 0;
    // The requested command's code, follow-on code and payload while an inserted request runs.
    QString pendingCode;
    QString pendingFollowOn;
    QString pendingPayload;
    qsizetype packetStart = 0;
    // Requests still to be sent in this pass; none when the next request starts a pass.
    qint32 requestsLeft = 0;
    bool morePasses = true;
    bool firmwareRead = false;
    qint32 firmware = 0;
    bool reformatted = false;
    bool result = true;
    // The call's session has started (beginCall): a download starts it at its first batch.
    bool begun = false;
};

LegacyExchange::LegacyExchange(const command_run::FamilyServices& services,
                               model::CommsRunState& run, model::RunFlags& runFlags,
                               LinkProgress& progress, command_run::CancelToken cancel,
                               LinkClockTable& clocks, LinkServices& files,
                               LegacyTransports& transports, ReplyTimeout& timeout,
                               command_run::FamilyBranches& families)
    : m_services(services), m_run(run), m_runFlags(runFlags), m_progress(progress),
      m_cancel(cancel), m_clocks(clocks), m_files(files), m_transports(transports),
      m_timeout(timeout), m_families(families) {}

LegacyExchange::~LegacyExchange() = default;

bool LegacyExchange::blnSendCommand(const QString& direction, const QString& requestCode,
                                    const QString& followOnCode, const QString& siteText,
                                    const QString& clockText, qint16 clockIndex) {
    Call call(direction, requestCode, followOnCode, siteText, clockText, clockIndex);
    return beginCall(call) && runPasses(call);
}

void LegacyExchange::startDownload(const QString& direction, const QString& requestCode,
                                   const QString& followOnCode, const QString& siteText,
                                   const QString& clockText, qint16 clockIndex) {
    m_download = std::make_unique<Call>(direction, requestCode, followOnCode, siteText, clockText,
                                        clockIndex);
    m_session = {};
}

// Each batch takes the lines of every reply as it comes, so that the session holds no more than
// one reply's; the transfer pauses between two requests once a batch is in hand.
ClockingBatch LegacyExchange::nextBatch() {
    // The last reply's progress line waits for no further request.
    const auto lastReplyShown = qScopeGuard([this] { m_progress.showDue(); });
    ClockingBatch batch;
    bool goesOn = m_download && (m_download->begun || beginCall(*m_download));
    while (goesOn && batch.lines.size() < DownloadBatchLines) {
        goesOn = sendNextRequest(*m_download);
        batch.lines.append(std::exchange(m_session.DownloadLines, {}));
    }
    batch.kind = batchKind(goesOn);
    if (batch.brokenOff()) {
        batch.lines.clear();
        batch.failure = m_session.Outcome.reason;
    }
    return batch;
}

// How the latest nextBatch ended, `goesOn` while the download's call is not over: it pauses only
// with a batch in hand.
ClockingBatch::Kind LegacyExchange::batchKind(bool goesOn) const {
    if (m_session.LastReply == ReplyMeaning::End)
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
    Call call(m_download->siteText, m_download->clockText, m_download->clockIndex);
    call.direction = u"I"_s;
    call.code = u"ETP"_s;
    m_run.CurrentPayload.clear();
    m_run.PacketCount = 1;
    m_session.EndTransactionSent = true;
    m_session.EtpAttempts = 1;
    m_session.ExchangeDone = false;
    return runPasses(call) && m_session.LastReply == ReplyMeaning::Ack;
}

// Starts the call's session and readies its first request; false after a reported failure.
bool LegacyExchange::beginCall(Call& call) {
    model::CommsRunState& run = m_run;
    call.begun = true;
    run.SlowDownloadFlag = false;
    run.AlarmMainsFail = false;
    run.UploadLinesAccepted = 0;
    m_session.Outcome = {};
    const model::ClockRecord* clock = clockOf(call);
    if (!clock)
        return false;
    startSession(*clock);
    // The command counts as carried out until a request fails or the clock refuses it.
    m_session.Outcome.carriedOut = true;
    if (m_services.flags.UnattendedMode)
        writeClockResultLine(m_files, m_clocks, call.clockIndex, clock->ClockName,
                             run.CommandLineCommandName);
    if (!insertRequests(call))
        return false;

    m_session.ExchangeDone = false;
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
        if (m_session.ExchangeDone || !call.morePasses || !m_runFlags.CommsBusy || !startPass(call))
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
    if (step == Step::EndPass || m_session.ExchangeDone)
        call.requestsLeft = 0;
    return true;
}

// Readies the call's next pass; false when the call ends before it, with its result.
bool LegacyExchange::startPass(Call& call) {
    model::CommsRunState& run = m_run;
    if (is(call.code, "DLS"_L1)) {
        const model::ClockRecord* clock = clockOf(call);
        if (!clock)
            return false;
        if (isChangeDayOfZone(*clock)) {
            show(u"Sorry DLS command is disable today..."_s);
            return false;
        }
    }
    if (!is(call.direction, "I"_L1))
        call.morePasses = false;
    run.PacketCount += m_session.InsertedVerForRelay + m_session.InsertedVerForEmployees +
                       m_session.InsertedDlsForDownload + run.ArchivePending;
    call.requestsLeft = run.PacketCount;
    return true;
}

// Every exchange starts a session of its own: nothing a download or template archive of an
// earlier clock or command left behind is saved, continued or ended here.
void LegacyExchange::startSession(const model::ClockRecord& clock) {
    m_session = {};
    m_session.DownloadDeadline =
        command_run::downloadDeadline(platform::Clock::nowUtc(), clock.TimeoutSeconds);
}

// Relay and employee uploads to legacy clocks first ask the firmware version, which decides
// the form of the upload; a clocking download started by hand first sets the clock's
// daylight-saving changes. Each call sets or clears all three flags.
bool LegacyExchange::insertRequests(Call& call) {
    model::CommsRunState& run = m_run;
    const model::ClockRecord* clock = clockOf(call);
    if (!clock)
        return false;
    const bool legacyClock = clock->DeviceFamily == model::DeviceFamily::Legacy;

    m_session.InsertedVerForRelay = legacyClock && is(call.code, "SRE"_L1);
    m_session.InsertedVerForEmployees = legacyClock && is(call.code, "UED"_L1);
    if (m_session.InsertedVerForRelay || m_session.InsertedVerForEmployees) {
        // A version reply that cannot be read must not leave another clock's version behind:
        // the upload's form would then follow that clock's firmware.
        run.LegacyFirmwareVersion.clear();
        keepPending(call);
        call.code = u"VER"_s;
        call.followOn.clear();
        run.CurrentPayload.clear();
    }

    m_session.InsertedDlsForDownload = false;
    if (m_services.settings.RepeatEnabled || !isAnyOf(call.code, {"DLR"_L1, "DLC"_L1}))
        return true;
    return insertDaylightSavingRequest(call, *clock);
}

bool LegacyExchange::insertDaylightSavingRequest(Call& call, const model::ClockRecord& clock) {
    model::CommsRunState& run = m_run;
    if (isChangeDayOfZone(clock)) {
        show(u"Prune automatic DLS command..."_s);
        return true;
    }
    QString payload;
    if (!daylightSavingPayload(zoneOf(clock), platform::Clock::now(), payload))
        return fail(call, base::ErrorNumber::TypeMismatch,
                    u"Type mismatch: the daylight-saving season of time zone "_s +
                        QString::number(clock.TimeZoneIndex) + u" holds no date"_s);
    keepPending(call);
    call.code = u"DLS"_s;
    call.followOn.clear();
    run.CurrentPayload = payload;
    m_session.InsertedDlsForDownload = true;
    return true;
}

// The clock's entry of the time-zone table; none when its index is outside the table.
const model::TimeZoneRecord* LegacyExchange::zoneOf(const model::ClockRecord& clock) const {
    const qint16 index = clock.TimeZoneIndex;
    if (index < 0 || static_cast<size_t>(index) >= m_services.timeZones.size())
        return nullptr;
    return &m_services.timeZones[index];
}

// On the first and the last day of its zone's season the clock changes its time by itself.
bool LegacyExchange::isChangeDayOfZone(const model::ClockRecord& clock) const {
    const model::TimeZoneRecord* zone = zoneOf(clock);
    return zone && isSeasonChangeDay(*zone, platform::Clock::today());
}

// Upload commands reach this exchange for clocks of every family through the upload record
// matching; the clock's family may take a request over, and then no frame of it goes out.
void LegacyExchange::applyFamilyRules(Call& call, const model::ClockRecord& clock) {
    using Takeover = command_run::FamilyBranch::Takeover;
    QString failure;
    const Takeover takeover = m_families.branchOf(clock.DeviceFamily)
                                  .takeOverLegacyRequest(call.clockIndex, call.code, failure);
    if (takeover == Takeover::NotTaken)
        return;
    m_session.ExchangeDone = true;
    if (takeover == Takeover::Served)
        return;
    m_session.Outcome.carriedOut = false;
    m_session.Outcome.skipped = takeover == Takeover::Skipped;
    m_session.Outcome.reason = failure;
}

LegacyExchange::Step LegacyExchange::sendRequest(Call& call) {
    model::CommsRunState& run = m_run;
    if (call.firmwareRead && !call.reformatted) {
        QString failure;
        if (!reformatPayloadForFirmware(run.CurrentPayload, call.firmware, failure)) {
            fail(call, base::ErrorNumber::SubscriptOutOfRange, failure);
            return Step::Failed;
        }
        call.reformatted = true;
        // The shorter lines may need fewer packets; the last one is never sent twice.
        run.PacketCount = countPackets(run.CurrentPayload);
        call.requestsLeft = run.PacketCount - 1;
    }

    run.SendFinished = false;
    m_services.lamps.subShowClockSendLight();
    run.ReplyMnemonic = call.code;
    const qsizetype packetFrom = call.packetStart;
    QString data = nextPacketData(run.CurrentPayload, call.code, call.packetStart);
    if (is(call.code, "WCS"_L1))
        data = run.ClockReplyText;
    if (is(call.code, "RLY"_L1) && data.size() > MaxRelayCharacters) {
        data.truncate(MaxRelayCharacters);
        run.CurrentPayload = data;
    }
    run.SequenceDigit = nextSequenceDigit(run.SequenceDigit);
    const QByteArray frame =
        buildLegacyClockFrame(call.siteText, call.clockText, run.SequenceDigit, run.EchoChar,
                              call.code.toLatin1(), data.toLatin1());

    const Step attempts = sendAttempts(call, frame);
    // How far an upload got, for a run that stops or fails before its end to say.
    if (attempts == Step::Next && !run.NetworkFailure && m_session.Outcome.carriedOut)
        run.UploadLinesAccepted = std::max(
            run.UploadLinesAccepted, linesWithin(run.CurrentPayload, packetFrom + data.size()));
    if (attempts != Step::Next)
        return attempts;
    return chooseNextRequest(call);
}

// Up to three attempts with the same frame, one only when the connection failed for good. Next
// when a reply was accepted or STOP ended the wait.
LegacyExchange::Step LegacyExchange::sendAttempts(Call& call, const QByteArray& frame) {
    model::CommsRunState& run = m_run;
    for (qint16 attempts = 1;; ++attempts) {
        m_services.lamps.subShowClockSendLight();
        run.SendFinished = false;
        run.TimeoutTicks = 0;
        run.NetworkFailure = true;
        const bool doneBefore = m_session.ExchangeDone;
        m_session.LastReply = ReplyMeaning::None;
        m_session.AttemptFailure.clear();
        m_transports.subSendCommandByType(frame, call.clockIndex, m_session);
        if (!waitForAttempt(call))
            return Step::Failed;
        if (m_cancel.stopped())
            return Step::Next;
        if (run.NetworkFailure && (attempts >= MaxAttempts || m_session.ConnectFailedForGood))
            return requestFailed(call);
        if (m_session.Outcome.endsRun) {
            // The clock's answer ends the run: nothing more is asked of it.
            m_session.ExchangeDone = true;
            return Step::EndPass;
        }
        if (!m_runFlags.CommsBusy)
            return Step::EndPass;
        if (!run.NetworkFailure)
            return Step::Next;
        // A time-out that is followed by another attempt does not end the exchange.
        m_session.ExchangeDone = doneBefore;
    }
}

// The transports end every attempt themselves: a TCP attempt before it returns, a serial one
// by its reply or its time-out. The limit only guards against an attempt that nothing ends.
bool LegacyExchange::waitForAttempt(Call& call) {
    model::CommsRunState& run = m_run;
    const model::ClockRecord* clock = clockOf(call);
    if (!clock)
        return false;
    const qint32 limitSeconds =
        std::max<qint32>(0, clock->TimeoutSeconds) + LegacyTransports::TcpTemplateExtraSeconds + 5;
    const bool ended = platform::waitFor([&] { return run.SendFinished || m_cancel.stopped(); },
                                         std::chrono::seconds(limitSeconds));
    if (m_cancel.stopped())
        m_timeout.stop();
    else if (!ended) {
        m_timeout.stop();
        m_services.errors.subReportError(false, u"frmComms"_s, u"blnSendCommand()"_s, QString(), 0,
                                         u"Nothing ended the attempt; it counts as failed"_s);
    }
    return true;
}

LegacyExchange::Step LegacyExchange::chooseNextRequest(Call& call) {
    model::CommsRunState& run = m_run;
    if (is(call.code, "RLY"_L1)) {
        m_session.ExchangeDone = true;
        return Step::EndPass;
    }
    const model::ClockRecord* clock = clockOf(call);
    if (!clock)
        return Step::Failed;
    if (m_services.settings.RepeatEnabled && m_services.settings.EmailNotificationEnabled &&
        is(call.code, "STA"_L1) && run.AlarmMainsFail)
        addErrorListLine(*clock, call.code, u" MAINS FAIL DETECTED"_s);

    if (endTransactionDue()) {
        chooseEndTransaction(call);
    } else if (!call.followOn.isEmpty()) {
        // A command without a follow-on code repeats its own code: a request never goes out
        // without one.
        call.code = call.followOn;
    }

    if ((m_session.InsertedVerForRelay || m_session.InsertedVerForEmployees) &&
        !m_session.Outcome.carriedOut) {
        // The clock refused the version read put ahead of the command: the command goes no
        // further, and the refusal is its reason.
        m_session.ExchangeDone = true;
        return Step::EndPass;
    }
    if (m_session.InsertedVerForRelay) {
        if (!readFirmware(call))
            return Step::Failed;
        if (call.firmware <= LastRelayRequestFirmware) {
            call.code = u"RLY"_s;
            call.followOn.clear();
            run.CurrentPayload = call.pendingPayload;
        } else {
            --run.PacketCount;
            restorePending(call);
        }
        m_session.InsertedVerForRelay = false;
    }

    bool lastOfPass = false;
    if (run.ArchivePending) {
        if (!run.JustRegisteredPending) {
            m_session.ExchangeDone = true;
            lastOfPass = true;
        } else if (run.ArchiveState == 1) {
            call.code = u"HYG"_s;
            run.CurrentPayload.clear();
            run.JustRegisteredPending = false;
        } else if (run.ArchiveState == 2) {
            call.code = u"FIR"_s;
            run.CurrentPayload = QString::number(run.TemplateUserId);
        } else if (run.ArchiveState == 3) {
            call.code = u"DFT"_s;
            run.CurrentPayload = QString::number(run.TemplateUserId) + u':' +
                                 QString::number(m_session.ArchiveTemplateIndex + 1);
        } else if (run.ArchiveState == 4) {
            call.code = u"INV"_s;
            run.CurrentPayload = QString::number(run.TemplateUserId);
        }
    }

    if (m_session.InsertedDlsForDownload) {
        --run.PacketCount;
        restorePending(call);
        m_session.InsertedDlsForDownload = false;
    }

    if (m_session.InsertedVerForEmployees) {
        if (!readFirmware(call))
            return Step::Failed;
        if (call.firmware <= LastThreeFieldFirmware) {
            call.code = u"UED"_s;
            call.followOn = u"AED"_s;
            run.CurrentPayload = call.pendingPayload;
        } else {
            --run.PacketCount;
            restorePending(call);
        }
        m_session.InsertedVerForEmployees = false;
    }

    if (m_cancel.stopped())
        m_runFlags.CommsBusy = false;
    if (!m_runFlags.CommsBusy || lastOfPass)
        return Step::EndPass;
    return Step::Next;
}

// The end transaction goes again after each reply that did not acknowledge it. A timed-out
// end transaction is sent again by the attempts of its request.
bool LegacyExchange::endTransactionDue() const {
    return m_session.EndTransactionSent && m_session.LastReply == ReplyMeaning::Nack;
}

void LegacyExchange::chooseEndTransaction(Call& call) {
    model::CommsRunState& run = m_run;
    call.code = u"ETP"_s;
    if (++m_session.EtpAttempts <= MaxEtpAttempts)
        return;
    m_session.EtpAttempts = 0;
    m_session.ExchangeDone = true;
    // The clockings are saved, but whether the clock let them go is not known.
    m_session.Outcome.carriedOut = false;
    show(base::clockMessage(run.ClockLabel, u" > End Transaction Not Acknowledged"_s));
}

// The request failed three times: it goes on the alarm error list, and the exchange ends
// here, so that a clock whose every reply is spoilt cannot keep an incoming transfer going.
// Its last attempt's failure is the command's reason: what earlier replies said does not
// explain why this request got no answer.
LegacyExchange::Step LegacyExchange::requestFailed(Call& call) {
    m_session.Outcome.carriedOut = false;
    if (!m_session.AttemptFailure.isEmpty())
        m_session.Outcome.reason = m_session.AttemptFailure;
    const model::ClockRecord* clock = clockOf(call);
    if (!clock)
        return Step::Failed;
    addErrorListLine(*clock, call.code, QString());
    if (m_services.flags.UnattendedMode)
        call.result = false;
    m_session.ExchangeDone = true;
    return Step::EndPass;
}

bool LegacyExchange::readFirmware(Call& call) {
    if (!firmwareNumber(m_run.LegacyFirmwareVersion, call.firmware))
        return fail(call, base::ErrorNumber::TypeMismatch,
                    u"Type mismatch: firmware version \""_s + m_run.LegacyFirmwareVersion + u'"');
    call.firmwareRead = true;
    return true;
}

void LegacyExchange::keepPending(Call& call) {
    call.pendingCode = call.code;
    call.pendingFollowOn = call.followOn;
    call.pendingPayload = m_run.CurrentPayload;
}

void LegacyExchange::restorePending(Call& call) {
    call.code = call.pendingCode;
    call.followOn = call.pendingFollowOn;
    m_run.CurrentPayload = call.pendingPayload;
}

// Only the mail methods "0" and "1" mail the error list.
void LegacyExchange::addErrorListLine(const model::ClockRecord& clock, const QString& code,
                                      const QString& note) {
    const QString& method = m_services.settings.EmailNotificationMethod;
    if (method != u"0"_s && method != u"1"_s)
        return;
    model::CommsRunState& run = m_run;
    run.RunErrorFlag = true;
    run.RunErrorList += u"Clock="_s + clock.SiteNumber + u'.' + clock.ClockNumber + u'(' +
                        clock.ClockName + u')' + u" Command="_s + code + u" -"_s +
                        strWhatCommandInfo(code) + note + u"\r\n"_s;
}

const model::ClockRecord* LegacyExchange::clockOf(Call& call) {
    if (const model::ClockRecord* clock = m_clocks.clockAt(call.clockIndex))
        return clock;
    fail(call, base::ErrorNumber::SubscriptOutOfRange, u"Subscript out of range"_s);
    return nullptr;
}

bool LegacyExchange::fail(Call& call, qint64 number, const QString& description) {
    m_services.errors.subReportError(false, u"frmComms"_s, u"blnSendCommand()"_s, QString(), number,
                                     description);
    call.result = false;
    // Whatever was sent before it, a command whose exchange failed was not carried out.
    m_session.Outcome.carriedOut = false;
    m_session.Outcome.reason = description;
    return false;
}

void LegacyExchange::show(const QString& text) {
    m_progress.show(text);
}

} // namespace kl::legacy::link
