#include "legacy/link/legacy_exchange.h"

#include <algorithm>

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
    LinkSession& link = m_link;
    if (call.firmwareRead && !call.reformatted) {
        QString failure;
        if (!reformatPayloadForFirmware(link.CurrentPayload, call.firmware, failure)) {
            failUpload(call, base::ErrorNumber::SubscriptOutOfRange, failure);
            return Step::Failed;
        }
        call.reformatted = true;
        // The shorter lines may need fewer packets; the last one is never sent twice.
        link.PacketCount = countPackets(link.CurrentPayload);
        call.requestsLeft = link.PacketCount - 1;
    }

    m_services.lamps.subShowClockSendLight();
    link.ReplyMnemonic = call.code;
    const qsizetype packetFrom = call.packetStart;
    QString data = nextPacketData(link.CurrentPayload, call.code, call.packetStart);
    if (isCode(call.code, "WCS"_L1))
        data = link.ClockSettingsText;
    if (isCode(call.code, "RLY"_L1) && data.size() > MaxRelayCharacters) {
        data.truncate(MaxRelayCharacters);
        link.CurrentPayload = data;
    }
    LinkRequest request{.command = link.CurrentCommand,
                        .code = call.code,
                        .frame = {},
                        .sequenceDigit = m_sequence.advance(),
                        .clockIndex = call.clockIndex,
                        .clockLabel = link.ClockLabel};
    request.frame = buildLegacyClockFrame(call.siteText, call.clockText, request.sequenceDigit,
                                          m_sequence.echo(), call.code.toLatin1(), data.toLatin1());

    const Step attempts = sendAttempts(call, request);
    // How far an upload got, for a run that stops or fails before its end to say.
    if (attempts == Step::Next && call.answered && m_session.Outcome.carriedOut)
        link.learned.uploadLinesAccepted =
            std::max(link.learned.uploadLinesAccepted.value_or(0),
                     linesWithin(link.CurrentPayload, packetFrom + data.size()));
    if (attempts != Step::Next)
        return attempts;
    return chooseNextRequest(call);
}

// Up to three attempts with the same frame, one only when the connection failed for good. Next
// when a reply was accepted or STOP ended the wait.
LegacyExchange::Step LegacyExchange::sendAttempts(Call& call, const LinkRequest& request) {
    for (qint16 attempts = 1;; ++attempts) {
        m_services.lamps.subShowClockSendLight();
        m_session.LastReply = ReplyMeaning::None;
        const AttemptResult result = m_transports.attempt(request);
        if (!clockOf(call))
            return Step::Failed;
        if (result.reply)
            readReply(*result.reply, result.lineLater);
        call.answered = result.answered;
        if (m_cancel.stopped())
            return Step::Next;
        if (!result.answered && (attempts >= MaxAttempts || result.failedForGood))
            return requestFailed(call, result.failure);
        if (m_session.Outcome.endsRun) {
            // The clock's answer ends the run: nothing more is asked of it.
            m_session.ExchangeDone = true;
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
void LegacyExchange::readReply(QByteArray reply, bool lineLater) {
    model::CommandOutcome& outcome = m_session.Outcome;
    const bool carriedOutBefore = outcome.carriedOut;
    const QString shown =
        m_details.strFormatIncomingDetails(m_link.CurrentCommand, reply, m_session);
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

LegacyExchange::Step LegacyExchange::chooseNextRequest(Call& call) {
    LinkSession& link = m_link;
    if (isCode(call.code, "RLY"_L1)) {
        m_session.ExchangeDone = true;
        return Step::EndPass;
    }
    const model::ClockRecord* clock = clockOf(call);
    if (!clock)
        return Step::Failed;
    if (m_services.settings.RepeatEnabled && m_services.settings.EmailNotificationEnabled &&
        isCode(call.code, "STA"_L1) && link.learned.mainsFailed.value_or(false))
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
            link.CurrentPayload = call.pendingPayload;
        } else {
            --link.PacketCount;
            restorePending(call);
        }
        m_session.InsertedVerForRelay = false;
    }

    bool lastOfPass = false;
    if (link.archive.pending()) {
        if (const std::optional<ArchivePlace::Request> next = link.archive.nextRequest()) {
            call.code = next->code;
            link.CurrentPayload = next->payload;
        } else {
            m_session.ExchangeDone = true;
            lastOfPass = true;
        }
    }

    if (m_session.InsertedDlsForDownload) {
        --link.PacketCount;
        restorePending(call);
        m_session.InsertedDlsForDownload = false;
    }

    if (m_session.InsertedVerForEmployees) {
        if (!readFirmware(call))
            return Step::Failed;
        if (call.firmware <= LastThreeFieldFirmware) {
            call.code = u"UED"_s;
            call.followOn = u"AED"_s;
            link.CurrentPayload = call.pendingPayload;
        } else {
            --link.PacketCount;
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
    LinkSession& link = m_link;
    call.code = u"ETP"_s;
    if (++m_session.EtpAttempts <= MaxEtpAttempts)
        return;
    m_session.EtpAttempts = 0;
    m_session.ExchangeDone = true;
    // The clockings are saved, but whether the clock let them go is not known.
    m_session.Outcome.carriedOut = false;
    show(base::clockMessage(link.ClockLabel, u" > End Transaction Not Acknowledged"_s));
}

// The request failed three times: it goes on the alarm error list, and the exchange ends
// here, so that a clock whose every reply is spoilt cannot keep an incoming transfer going.
// Its last attempt's failure is the command's reason: what earlier replies said does not
// explain why this request got no answer.
LegacyExchange::Step LegacyExchange::requestFailed(Call& call, const QString& failure) {
    m_session.Outcome.carriedOut = false;
    if (!failure.isEmpty())
        m_session.Outcome.reason = failure;
    const model::ClockRecord* clock = clockOf(call);
    if (!clock)
        return Step::Failed;
    addErrorListLine(*clock, call.code, QString());
    if (m_services.flags.UnattendedMode)
        call.result = false;
    m_session.ExchangeDone = true;
    return Step::EndPass;
}

// Only the mail methods "0" and "1" mail the error list.
void LegacyExchange::addErrorListLine(const model::ClockRecord& clock, const QString& code,
                                      const QString& note) {
    const QString& method = m_services.settings.EmailNotificationMethod;
    if (method != u"0"_s && method != u"1"_s)
        return;
    LinkSession& link = m_link;
    link.learned.alarmErrorLines += u"Clock="_s + clock.SiteNumber + u'.' + clock.ClockNumber +
                                    u'(' + clock.ClockName + u')' + u" Command="_s + code +
                                    u" -"_s + strWhatCommandInfo(code) + note + u"\r\n"_s;
}

} // namespace kl::legacy::link
