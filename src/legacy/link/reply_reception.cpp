#include "legacy/link/reply_reception.h"

#include <algorithm>

#include "base/clock_message.h"
#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "base/log_writer.h"
#include "legacy/link/frame_audit.h"
#include "legacy/link/frame_checksum.h"
#include "legacy/link/frame_sequence.h"
#include "legacy/link/link_attempt.h"
#include "legacy/link/reply_timeout.h"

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

// The address parts of a request frame (SOH at index 0) and of a reply without its SOH.
constexpr qsizetype RequestSiteIndex = 1;
constexpr qsizetype ReplySiteIndex = 8;
constexpr qsizetype AddressPartLength = 4;
// A reply without SOH and EOT holds at least its header through STX, ETX and four CRC
// digits, ETX standing fifth from its end.
constexpr qsizetype MinReplyLength = 24;
constexpr qsizetype EtxDistanceFromEnd = 5;
constexpr char Etx = '\x03';

// The `length` characters of `text` from `index` on, fewer where it ends sooner; looked at in
// place, since every reply of a download is.
QByteArrayView partAt(QByteArrayView text, qsizetype index, qsizetype length) {
    if (index >= text.size())
        return {};
    return text.sliced(index, std::min(length, text.size() - index));
}

QByteArrayView characterAt(QByteArrayView text, qsizetype index) {
    return partAt(text, index, 1);
}

// A TCP frame without its SOH and EOT.
QByteArrayView bodyOf(const QByteArray& frame) {
    return QByteArrayView(frame).sliced(1, frame.size() - 2);
}

bool isWellFormed(QByteArrayView body) {
    return body.size() >= MinReplyLength && body[body.size() - EtxDistanceFromEnd] == Etx;
}

// "****" asks any site or clock, "9999" is the broadcast: any clock may answer those.
bool addressPartMatches(QByteArrayView asked, QByteArrayView answered) {
    return asked == "****" || asked == "9999" || asked == answered;
}

} // namespace

ReplyReception::ReplyReception(const command_run::FamilyServices& services, LinkClockTable& clocks,
                               ReplyTimeout& timeout, FrameSequence& sequence)
    : m_services(services), m_clocks(clocks), m_timeout(timeout), m_sequence(sequence) {}

void ReplyReception::expect(LinkAttempt& attempt) {
    m_attempt = &attempt;
}

bool ReplyReception::blnProcessRecievedData(QByteArrayView received, bool integrityCheck) {
    bool tooLong = false;
    const QList<QByteArray> frames = m_assembler.feedSerial(received, tooLong);
    if (tooLong)
        audit(QStringLiteral("Serial Rx way too long!"));
    for (const QByteArray& body : frames) {
        if (!takeSerialFrame(body, integrityCheck))
            return false;
    }
    return true;
}

void ReplyReception::subProcessIPReceivedData(QByteArrayView received, bool integrityCheck) {
    const QString procedure = QStringLiteral("ipSocket_OnReceive()");
    if (received.size() > MaxTcpDelivery) {
        audit(QStringLiteral("IP packet Lenght =") + QString::number(received.size()));
        m_services.errors.subReportError(false, QStringLiteral("frmComms"), procedure, QString(),
                                         base::ErrorNumber::Overflow, QStringLiteral("Overflow"));
        // No reply is that long: the attempt ends rather than read a flood to its end.
        if (m_attempt)
            m_attempt->refuseReply(base::damagedReplyText(QStringLiteral("longer than any reply")));
        return;
    }
    if (m_services.log.writesLines())
        writeReceivedAudit(m_services.log,
                           "IP packet Lenght =" + QByteArray::number(received.size()) + " Data=",
                           received, requestCode());
    // A frame that answered an earlier request may share the delivery with the awaited one.
    QByteArrayView rest = received;
    while (!rest.isEmpty()) {
        const ReplyAssembler::TcpResult result = m_assembler.feedTcp(rest);
        if (result.status == ReplyAssembler::TcpStatus::TooLong)
            audit(QStringLiteral("IP Rx way too long!"));
        if (result.status != ReplyAssembler::TcpStatus::Frame ||
            takeTcpFrame(result.frame, integrityCheck))
            return;
        rest = rest.sliced(result.consumed);
    }
}

// "****" and "9999" requests may be answered by any clock; every other reply must come from
// the clock asked, so another clock's settings or clockings are never taken for its own.
bool ReplyReception::fromClockAsked(QByteArrayView body) const {
    const QByteArrayView request = m_attempt->request().frame;
    const QByteArrayView site = partAt(request, RequestSiteIndex, AddressPartLength);
    const QByteArrayView clock =
        partAt(request, RequestSiteIndex + AddressPartLength, AddressPartLength);
    return addressPartMatches(site, partAt(body, ReplySiteIndex, AddressPartLength)) &&
           addressPartMatches(clock,
                              partAt(body, ReplySiteIndex + AddressPartLength, AddressPartLength));
}

// Whether the reply `body` is whole and from the clock asked; when it is not, the attempt's
// failure says why.
bool ReplyReception::acceptable(QByteArrayView body) {
    if (!cmdCheckCRC(m_services.errors, m_clocks, m_attempt->request().clockIndex, body))
        m_attempt->fail(
            base::damagedReplyText(QStringLiteral("its check digits do not match its text")));
    else if (!fromClockAsked(body))
        m_attempt->fail(QStringLiteral("a reply from a clock other than the one asked"));
    else
        return true;
    return false;
}

// A whole reply of the clock asked that answers another request: dropped, and the wait goes on;
// should no answer to this request follow, that is why.
void ReplyReception::dropOutOfStep() {
    m_attempt->fail(
        QStringLiteral("a reply out of step (it carries another request's sequence digit)"));
}

// A request must carry exactly one printable echo character; anything else leaves the last
// good one in place.
void ReplyReception::takeEchoCharacter(QByteArrayView body, qsizetype index) {
    if (isWellFormed(body))
        m_sequence.takeEcho(characterAt(body, index));
}

bool ReplyReception::takeSerialFrame(const QByteArray& body, bool integrityCheck) {
    if (m_services.log.writesLines())
        writeReceivedAudit(m_services.log, "  Serial packet received CLOCK -> HOST ", body,
                           requestCode());
    // The reply to this request was taken: a repeat of it is not taken again.
    if (!m_attempt || m_attempt->answered())
        return true;
    if (!acceptable(body)) {
        // The attempt ends without a reply; the exchange tries again.
        m_attempt->end();
        return true;
    }
    takeEchoCharacter(body, SerialEchoAndSequenceIndex);
    if (integrityCheck) {
        const Sequence sequence = sequenceAt(body, SerialEchoAndSequenceIndex);
        if (sequence == Sequence::NotADigit) {
            reportNotADigit(QString());
            return false;
        }
        // A reply to an earlier request: dropped, and the time-out goes on counting.
        if (sequence == Sequence::Other) {
            dropOutOfStep();
            return true;
        }
    }
    m_timeout.stop();
    m_attempt->takeReply(body);
    return true;
}

// True when the frame ended the reply wait (kept or refused); false when it was dropped as the
// answer to an earlier request, so the rest of the delivery is still looked at.
bool ReplyReception::takeTcpFrame(const QByteArray& frame, bool integrityCheck) {
    if (!m_attempt)
        return true;
    const QByteArrayView body = bodyOf(frame);
    if (!acceptable(body)) {
        m_attempt->refuseReply();
        return true;
    }
    // The body has lost the frame's SOH.
    takeEchoCharacter(body, TcpEchoIndex - 1);
    if (integrityCheck) {
        const Sequence sequence = sequenceAt(frame, SequenceIndex);
        if (sequence == Sequence::NotADigit) {
            reportNotADigit(QStringLiteral("ipSocket_OnReceive()"));
            return true;
        }
        if (sequence == Sequence::Other) {
            dropOutOfStep();
            return false;
        }
    }
    m_attempt->keepFrame(frame);
    return true;
}

ReplyReception::Sequence ReplyReception::sequenceAt(QByteArrayView text, qsizetype index) const {
    const QByteArrayView character = characterAt(text, index);
    if (character.isEmpty() || character[0] < '0' || character[0] > '9')
        return Sequence::NotADigit;
    return character[0] - '0' == m_attempt->request().sequenceDigit ? Sequence::Current
                                                                    : Sequence::Other;
}

// The sequence digit is compared as a number, so anything else there is a failure and the
// frame is not accepted.
void ReplyReception::reportNotADigit(const QString& procedure) {
    m_services.errors.subReportError(false, QStringLiteral("frmComms"), procedure, QString(),
                                     base::ErrorNumber::TypeMismatch,
                                     QStringLiteral("Type mismatch"));
}

// The code of the request whose reply is awaited, which names what the audit log may show of
// the reply.
QString ReplyReception::requestCode() const {
    return m_attempt ? m_attempt->request().code : QString();
}

void ReplyReception::audit(const QString& text) {
    m_services.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, text);
}

} // namespace kl::legacy::link
