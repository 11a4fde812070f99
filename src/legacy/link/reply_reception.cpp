#include "legacy/link/reply_reception.h"

#include "base/error_numbers.h"
#include "legacy/link/frame_audit.h"
#include "legacy/link/frame_checksum.h"
#include "legacy/link/reply_handlers.h"
#include "legacy/link/reply_timeout.h"
#include "state/app_context.h"

namespace kl::legacy::link {

namespace {

// Positions counted in the frame with its SOH as position 1 (index 0).
constexpr qsizetype TcpEchoIndex = 17;
constexpr qsizetype SequenceIndex = 18;
// The serial assembler's frame has lost its SOH: frame position 19 is its index 17, and
// it serves as both echo and sequence digit.
constexpr qsizetype SerialEchoAndSequenceIndex = 17;

// Longer deliveries overflow the TCP receive loop's 16-bit counter.
constexpr qsizetype MaxTcpDelivery = 32'767;

QByteArray characterAt(const QByteArray& text, qsizetype index) {
    return text.mid(index, 1);
}

} // namespace

ReplyReception::ReplyReception(app::AppContext& app, LinkClockTable& clocks, ReplyHandlers& details,
                               ReplyTimeout& timeout)
    : m_app(app), m_clocks(clocks), m_details(details), m_timeout(timeout) {}

bool ReplyReception::blnProcessRecievedData(QByteArrayView received, bool integrityCheck) {
    for (const QByteArray& body : m_assembler.feedSerial(received)) {
        if (!takeSerialFrame(body, integrityCheck))
            return false;
    }
    return true;
}

void ReplyReception::subProcessIPReceivedData(QByteArrayView received, bool integrityCheck) {
    audit(QStringLiteral("IP packet Lenght =") + QString::number(received.size()) +
          QStringLiteral(" Data=") + auditFrameText(received, m_app.run.ReplyMnemonic));
    const QString procedure = QStringLiteral("ipSocket_OnReceive()");
    if (received.size() > MaxTcpDelivery) {
        m_app.reporter.subReportError(false, QStringLiteral("frmComms"), procedure, QString(),
                                      app::ErrorNumber::Overflow, QStringLiteral("Overflow"));
        return;
    }
    const ReplyAssembler::TcpResult result = m_assembler.feedTcp(received);
    if (result.status == ReplyAssembler::TcpStatus::TooLong) {
        audit(QStringLiteral("IP Rx way too long!"));
    } else if (result.status == ReplyAssembler::TcpStatus::Frame) {
        takeTcpFrame(result.frame, integrityCheck);
    }
}

bool ReplyReception::takeSerialFrame(const QByteArray& body, bool integrityCheck) {
    comms::CommsRunState& run = m_app.run;
    audit(QStringLiteral("  Serial packet received CLOCK -> HOST ") +
          auditFrameText(body, run.ReplyMnemonic));
    cmdCheckCRC(m_app, m_clocks, body);
    if (!run.CrcOk) {
        // The attempt ends without a reply; the exchange tries again.
        run.SendFinished = true;
        return true;
    }
    run.EchoChar = characterAt(body, SerialEchoAndSequenceIndex);
    if (integrityCheck) {
        const Sequence sequence = sequenceAt(body, SerialEchoAndSequenceIndex);
        if (sequence == Sequence::NotADigit) {
            reportNotADigit(QString());
            return false;
        }
        // A reply to an earlier request: dropped, and the time-out goes on counting.
        if (sequence == Sequence::Other)
            return true;
    }
    run.TimeoutTicks = 0;
    m_timeout.stop();
    run.NetworkFailure = false;
    QByteArray reply = body;
    app::subShowProgressInfo(m_app, m_details.strFormatIncomingDetails(run.CurrentCommand, reply),
                             false);
    run.SendFinished = true;
    return true;
}

void ReplyReception::takeTcpFrame(const QByteArray& frame, bool integrityCheck) {
    comms::CommsRunState& run = m_app.run;
    cmdCheckCRC(m_app, m_clocks, frame.mid(1, frame.size() - 2));
    if (!run.CrcOk) {
        run.TcpReplyFrame.clear();
        run.TcpReplyRejected = true;
        run.TcpReplyDone = true;
        return;
    }
    run.EchoChar = characterAt(frame, TcpEchoIndex);
    if (integrityCheck) {
        const Sequence sequence = sequenceAt(frame, SequenceIndex);
        if (sequence == Sequence::NotADigit) {
            reportNotADigit(QStringLiteral("ipSocket_OnReceive()"));
            return;
        }
        if (sequence == Sequence::Other)
            return;
    }
    run.TcpReplyFrame = frame;
    run.TcpReplyDone = true;
}

ReplyReception::Sequence ReplyReception::sequenceAt(const QByteArray& text, qsizetype index) const {
    const QByteArray character = characterAt(text, index);
    if (character.isEmpty() || character[0] < '0' || character[0] > '9')
        return Sequence::NotADigit;
    return character[0] - '0' == m_app.run.SequenceDigit ? Sequence::Current : Sequence::Other;
}

// The sequence digit is compared as a number, so anything else there is a failure and the
// frame is not accepted.
void ReplyReception::reportNotADigit(const QString& procedure) {
    m_app.reporter.subReportError(false, QStringLiteral("frmComms"), procedure, QString(),
                                  app::ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
}

void ReplyReception::audit(const QString& text) {
    m_app.log.subWriteLog(app::GeneralLogsFolder, app::AuditPrefix, text);
}

} // namespace kl::legacy::link
