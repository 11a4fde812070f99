#include "legacy/link/legacy_exchange.h"

#include <algorithm>
#include <utility>

#include "base/clock_message.h"
#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "base/status_lamps.h"
#include "legacy/link/firmware_payload.h"
#include "legacy/link/frame_sequence.h"
#include "legacy/link/legacy_clock_frame.h"
#include "legacy/link/legacy_exchange_call.h"
#include "legacy/link/legacy_transports.h"
#include "legacy/link/link_attempt.h"
#include "legacy/link/long_names.h"
#include "legacy/link/reply_handlers.h"
#include "legacy/link/request_packets.h"
#include "model/clock_record.h"

namespace kl::legacy::link {

namespace {

using namespace Qt::StringLiterals;

constexpr qint16 MaxEtpAttempts = 3;

} // namespace

LegacyExchange::Step LegacyExchange::sendRequest(Call& call) {
    if (call.firmwareRead && !call.reformatted) {
        QString failure;
        if (!reformatPayloadForFirmware(call.payload, call.firmware, failure)) {
            failUpload(call, base::ErrorNumber::SubscriptOutOfRange, failure);
            return Step::Failed;
        }
        call.reformatted = true;
        // The shorter lines may need fewer packets; the last one is never sent twice.
        call.packetCount = countPackets(call.payload);
        call.requestsLeft = call.packetCount - 1;
    }

    const qsizetype packetFrom = call.packetStart;
    QString data = nextPacketData(call.payload, call.code, call.packetStart);
    if (isCode(call.code, "WCS"_L1))
        data = call.command.clockSettingsText;
    if (isCode(call.code, "RLY"_L1) && data.size() > MaxRelayCharacters) {
        data.truncate(MaxRelayCharacters);
        call.payload = data;
    }
    if (call.number == 0)
        call.number = ++m_callsMade;
    LinkRequest request{.command = call.command.command,
                        .code = call.code,
                        .frame = {},
                        .sequenceDigit = m_sequence.advance(),
                        .clockIndex = call.command.clockIndex,
                        .call = call.number,
                        .clockLabel = call.command.clockLabel};
    request.frame = buildLegacyClockFrame(call.siteText, call.clockText, request.sequenceDigit,
                                          m_sequence.echo(), call.code.toLatin1(), data.toLatin1());

    const Step attempts = sendAttempts(call, request);
    // How far an upload got, for a run that stops or fails before its end to say.
    std::optional<qint64>& linesAccepted = m_session.outcome.learned.uploadLinesAccepted;
    if (attempts == Step::Next && call.answered && m_session.outcome.carriedOut)
        linesAccepted = std::max(linesAccepted.value_or(0),
                                 linesWithin(call.payload, packetFrom + data.size()));
    if (attempts != Step::Next)
        return attempts;
    return chooseNextRequest(call);
}

// Up to three attempts with the same frame, one only when the connection failed for good. Next
// when a reply was accepted or STOP ended the wait.
LegacyExchange::Step LegacyExchange::sendAttempts(Call& call, const LinkRequest& request) {
    for (qint16 attempts = 1;; ++attempts) {
        // Lit once an attempt, the request's first included.
        m_services.lamps.subShowClockSendLight();
        m_session.lastReply = ReplyMeaning::None;
        const AttemptResult result = m_transports.attempt(request, attempts > 1);
        if (!clockOf(call))
            return Step::Failed;
        if (result.reply)
            readReply(call, *result.reply, result.lineLater);
        call.answered = result.answered;
        if (m_cancel.stopped())
            return Step::Next;
        if (!result.answered && (attempts >= MaxAttempts || result.failedForGood))
            return requestFailed(call, result.failure);
        if (m_session.outcome.endsRun) {
            // The clock's answer ends the run: nothing more is asked of it.
            m_session.done = true;
            return Step::EndPass;
        }
        if (!m_runFlags.CommsBusy)
            return Step::EndPass;
        if (result.answered)
            return Step::Next;
    }
}

// Has the command's handler read an accepted reply: the clock answered, and a reply that
// refused the command becomes its reason. The handler's line is shown now, or a little later.
void LegacyExchange::readReply(const Call& call, const QByteArray& reply, bool lineLater) {
    model::CommandOutcome& outcome = m_session.outcome;
    const bool carriedOutBefore = outcome.carriedOut;
    const ReplyReading reading = m_details.readReply(
        {call.command, call.code, m_session.inserted, reply}, m_session.transfer, m_archive);
    takeReading(reading);
    const QString& shown = reading.text;
    outcome.answered = true;
    if (carriedOutBefore && !outcome.carriedOut && outcome.reason.isEmpty())
        outcome.reason = shown.trimmed();
    if (shown.isEmpty())
        return;
    if (lineLater)
        m_progress.defer(shown);
    else
        m_progress.show(shown);
}

// What the reply's handler made of it: what it learned of the clock and said of the command go
// into the command's outcome, and what the next request needs is kept for it.
void LegacyExchange::takeReading(const ReplyReading& reading) {
    m_session.lastReply = reading.meaning;
    m_session.outcome.learned.add(reading.learned);
    applyVerdict(m_session.outcome, reading.verdict);
    if (reading.endsExchange)
        m_session.done = true;
    if (reading.firmwareVersion)
        m_session.firmwareVersion = *reading.firmwareVersion;
}

LegacyExchange::Step LegacyExchange::chooseNextRequest(Call& call) {
    if (isCode(call.code, "RLY"_L1)) {
        m_session.done = true;
        return Step::EndPass;
    }
    const model::ClockRecord* clock = clockOf(call);
    if (!clock)
        return Step::Failed;
    if (m_services.settings.RepeatEnabled && m_services.settings.EmailNotificationEnabled &&
        isCode(call.code, "STA"_L1) && m_session.outcome.learned.mainsFailed.value_or(false))
        addErrorListLine(*clock, call.code, u" MAINS FAIL DETECTED"_s);

    if (endTransactionDue()) {
        chooseEndTransaction(call);
    } else if (!call.followOn.isEmpty()) {
        // A command without a follow-on code repeats its own code: a request never goes out
        // without one.
        call.code = call.followOn;
    }

    const InsertedRequest inserted = std::exchange(m_session.inserted, InsertedRequest::None);
    if ((inserted == InsertedRequest::VersionForRelay ||
         inserted == InsertedRequest::VersionForEmployees) &&
        !m_session.outcome.carriedOut) {
        // The clock refused the version read put ahead of the command: the command goes no
        // further, and the refusal is its reason.
        m_session.done = true;
        return Step::EndPass;
    }
    if (inserted == InsertedRequest::VersionForRelay) {
        if (!readFirmware(call))
            return Step::Failed;
        if (call.firmware <= LastRelayRequestFirmware) {
            call.code = u"RLY"_s;
            call.followOn.clear();
            call.payload = call.pendingPayload;
        } else {
            --call.packetCount;
            restorePending(call);
        }
    }

    bool lastOfPass = false;
    if (m_archive.pending()) {
        if (const std::optional<ArchivePlace::Request> next = m_archive.nextRequest()) {
            call.code = next->code;
            call.payload = next->payload;
        } else {
            m_session.done = true;
            lastOfPass = true;
        }
    }

    if (inserted == InsertedRequest::DaylightSavingForDownload) {
        --call.packetCount;
        restorePending(call);
    }

    if (inserted == InsertedRequest::VersionForEmployees) {
        if (!readFirmware(call))
            return Step::Failed;
        if (call.firmware <= LastThreeFieldFirmware) {
            call.code = u"UED"_s;
            call.followOn = u"AED"_s;
            call.payload = call.pendingPayload;
        } else {
            --call.packetCount;
            restorePending(call);
        }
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
    return m_session.transfer.endTransactionSent() && m_session.lastReply == ReplyMeaning::Nack;
}

void LegacyExchange::chooseEndTransaction(Call& call) {
    call.code = u"ETP"_s;
    if (++m_session.etpAttempts <= MaxEtpAttempts)
        return;
    m_session.etpAttempts = 0;
    m_session.done = true;
    // The clockings are saved, but whether the clock let them go is not known.
    m_session.outcome.carriedOut = false;
    show(base::clockMessage(call.command.clockLabel, u" > End Transaction Not Acknowledged"_s));
}

// The request failed three times: it goes on the alarm error list, and the exchange ends
// here, so that a clock whose every reply is spoilt cannot keep an incoming transfer going.
// Its last attempt's failure is the command's reason: what earlier replies said does not
// explain why this request got no answer.
LegacyExchange::Step LegacyExchange::requestFailed(Call& call, const QString& failure) {
    m_session.outcome.carriedOut = false;
    m_session.outcome.unanswered = true;
    if (!failure.isEmpty())
        m_session.outcome.reason = failure;
    const model::ClockRecord* clock = clockOf(call);
    if (!clock)
        return Step::Failed;
    addErrorListLine(*clock, call.code, QString());
    if (m_services.flags.UnattendedMode)
        call.result = false;
    m_session.done = true;
    return Step::EndPass;
}

// Only the mail methods "0" and "1" mail the error list.
void LegacyExchange::addErrorListLine(const model::ClockRecord& clock, const QString& code,
                                      const QString& note) {
    const QString& method = m_services.settings.EmailNotificationMethod;
    if (method != u"0"_s && method != u"1"_s)
        return;
    m_session.outcome.learned.alarmErrorLines +=
        u"Clock="_s + clock.SiteNumber + u'.' + clock.ClockNumber + u'(' + clock.ClockName + u')' +
        u" Command="_s + code + u" -"_s + strWhatCommandInfo(code) + note + u"\r\n"_s;
}

} // namespace kl::legacy::link
