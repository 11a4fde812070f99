#include "legacy/link/legacy_transports.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "base/clock_message.h"
#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "base/log_writer.h"
#include "base/network_probes.h"
#include "base/value_helpers.h"
#include "legacy/link/frame_audit.h"
#include "legacy/link/link_clock_table.h"
#include "legacy/link/link_services.h"
#include "legacy/link/reply_reception.h"
#include "legacy/link/reply_timeout.h"
#include "legacy/link/serial_ports_file.h"
#include "model/clock_record.h"
#include "model/command_code.h"
#include "platform/event_pump.h"
#include "platform/io/tcp_channel.h"

namespace kl::legacy::link {

namespace {

using std::chrono::milliseconds;

// A frame leaves a 9,600 baud line at about a character per millisecond; the wait allows
// twice that and a second more.
milliseconds serialDrainWait(const QByteArray& frame) {
    return milliseconds(2 * frame.size() + 1000);
}

milliseconds secondsToMilliseconds(qint32 seconds) {
    return milliseconds(static_cast<qint64>(seconds) * 1000);
}

// What the code of an attempt whose connection ended before the reply means, for its line: the
// request's reason, said once should the request fail, says it in full.
QString endedConnectionNote(platform::net::ConnectFailure kind) {
    switch (kind) {
    case platform::net::ConnectFailure::Closed:
        return QStringLiteral(": the clock closed the connection");
    case platform::net::ConnectFailure::Reset:
        return QStringLiteral(": the connection was reset");
    default:
        return QStringLiteral(": the connection ended");
    }
}

// As on the serial line, where the time-out fires at the first tick at the earliest: a clock
// whose time-out is 0 (or less) still gets a second to connect and to answer.
qint16 replySeconds(qint16 timeoutSeconds) {
    return std::max<qint16>(1, timeoutSeconds);
}

// What a serial attempt may take beyond the longest reply time-out before it counts as failed.
constexpr qint32 AttemptGraceSeconds = 5;

} // namespace

LegacyTransports::LegacyTransports(const command_run::FamilyServices& services,
                                   LinkProgress& progress, command_run::CancelToken cancel,
                                   LinkClockTable& clocks,
                                   platform::io::SerialChannel& comTimeClock,
                                   ReplyReception& reception, ReplyTimeout& timeout,
                                   LinkServices& files, TransportOptions options)
    : m_services(services), m_progress(progress), m_cancel(cancel), m_clocks(clocks),
      m_comTimeClock(comTimeClock), m_reception(reception), m_timeout(timeout), m_files(files),
      m_options(std::move(options)) {
    QObject::connect(&m_comTimeClock, &platform::io::SerialChannel::received, &m_comTimeClock,
                     [this] { comTimeClock_OnComm(); });
}

AttemptResult LegacyTransports::attempt(const LinkRequest& request, bool retry) {
    m_attempt.start(request);
    m_connectionEndSaid = m_connectionEndSaid && retry;
    m_overTcp = false;
    subSendCommandByType();
    if (!m_attempt.ended())
        waitForSerialReply();
    return takeResult();
}

// A TCP reply that was kept is answered only once its connection is over; a STOP that ended the
// wait while the connection was still open leaves the attempt answered, with nothing to read.
AttemptResult LegacyTransports::takeResult() {
    AttemptResult result;
    result.failure = m_attempt.failure();
    result.failedForGood = m_attempt.failedForGood();
    result.lineLater = m_overTcp;
    if (m_overTcp) {
        result.answered = m_tcpAnswered;
        if (m_tcpAnswered && !m_attempt.frame().isEmpty() && !m_cancel.stopped()) {
            // The frame's own bytes, without SOH and EOT: taken out of the attempt, they are
            // held by nothing else, so the ends go without a copy of the reply.
            QByteArray reply = m_attempt.takeFrame();
            reply.remove(0, 1);
            reply.chop(1);
            result.reply = std::move(reply);
        }
    } else if (m_attempt.answered()) {
        result.answered = true;
        result.reply = m_attempt.reply();
    }
    return result;
}

void LegacyTransports::subSendCommandByType() {
    const LinkRequest& request = m_attempt.request();
    const qint16 clockIndex = request.clockIndex;
    model::ClockRecord* clock = clockAt(clockIndex, QStringLiteral("subSendCommandByType()"));
    if (!clock) {
        endAttemptWithoutReply();
        return;
    }
    if (m_services.flags.UnattendedMode)
        m_processingLineDue = {clockIndex, clock->ClockName};
    m_reception.expect(m_attempt);

    // The frame is shown only in the audit log; with the log off it is not even prepared.
    const QString shown =
        m_services.log.writesLines() ? auditFrameText(request.frame, request.code) : QString();
    const auto isLetter = [clock](QLatin1StringView letter) {
        return clock->ConnectionType.compare(letter, Qt::CaseInsensitive) == 0;
    };
    if (isLetter(QLatin1String("S"))) {
        writeProcessingLine();
        if (const QString unusable = unusableSerialPortReason(clock->CommPort);
            !unusable.isEmpty()) {
            m_comTimeClock.close();
            refuseAttempt(clockIndex, *clock, unusable);
            return;
        }
        audit(QStringLiteral("Serial sent HOST -> CLOCK ") + shown);
        subSendCommandSerial(clockIndex, *serialPortNumber(clock->CommPort));
    } else if (isLetter(QLatin1String("N"))) {
        audit(QStringLiteral("IP sent HOST -> CLOCK ") + shown);
        subSendCommandIP(clockIndex, clock->IPAddress);
    } else if (isLetter(QLatin1String("D"))) {
        // Looked up on every attempt. A name that does not resolve leaves the stored address
        // alone and the attempt connects nowhere: 0.0.0.0 would reach this very machine.
        // STOP ends a lookup that waits on a silent name server.
        const QString address =
            base::strDnsLookup(clock->HostName, m_options.DnsServerList, m_options.DnsPort,
                               [this] { return m_cancel.stopped(); });
        if (!address.isEmpty())
            clock->IPAddress = address;
        audit(QStringLiteral("IP sent HOST -> CLOCK ") + shown);
        subSendCommandIP(clockIndex, address);
    } else {
        // The modem letters have no transport on this system.
        report(QStringLiteral("subSendCommandByType()"), 0,
               QStringLiteral("No transport for the connection type \"") + clock->ConnectionType +
                   QStringLiteral("\""));
        endAttemptWithoutReply();
    }
    writeProcessingLine();
}

void LegacyTransports::subSendCommandSerial(qint16 clockIndex, qint16 port) {
    const QByteArray& frame = m_attempt.request().frame;
    const QString procedure = QStringLiteral("subSendCommandSerial()");
    m_comTimeClock.close();
    model::ClockRecord* clock = clockAt(clockIndex, procedure);
    if (!clock) {
        endAttemptWithoutReply();
        return;
    }

    // A port that cannot be opened (missing, no terminal, held by another program) would be
    // met again at once: it is the clock's failure, in the port's own words, not a silence.
    // The holder's name is what its owner chose: it is shown as text, never as control bytes.
    QString failure;
    const bool opened = m_comTimeClock.open(m_options.SerialDevices.pathFor(port), failure,
                                            m_options.SerialDevices.LockFolder);
    sayPassedOverLockFiles();
    if (!opened) {
        refuseAttempt(clockIndex, *clock, base::textForLog(failure));
        return;
    }
    if (!m_comTimeClock.send(frame, serialDrainWait(frame))) {
        report(procedure, 0, QStringLiteral("The request did not leave the serial port"));
        m_comTimeClock.close();
        endAttemptWithoutReply();
        return;
    }
    // The reply comes as a receive event while the attempt waits.
    m_timeout.start(m_attempt);
}

// The reception or the reply time-out ends every serial attempt. The limit only guards against
// an attempt that nothing ends.
void LegacyTransports::waitForSerialReply() {
    const model::ClockRecord* clock =
        clockAt(m_attempt.request().clockIndex, QStringLiteral("subSendCommandSerial()"));
    const qint32 limitSeconds = std::max<qint32>(0, clock ? clock->TimeoutSeconds : 0) +
                                TcpTemplateExtraSeconds + AttemptGraceSeconds;
    const bool ended = platform::waitFor([&] { return m_attempt.ended() || m_cancel.stopped(); },
                                         std::chrono::seconds(limitSeconds));
    m_timeout.stop();
    if (!ended && !m_cancel.stopped()) {
        m_services.errors.subReportError(false, QStringLiteral("frmComms"),
                                         QStringLiteral("blnSendCommand()"), QString(), 0,
                                         QStringLiteral("Nothing ended the attempt; it counts as "
                                                        "failed"));
        m_attempt.end();
    }
}

void LegacyTransports::comTimeClock_OnComm() {
    m_reception.blnProcessRecievedData(m_comTimeClock.readAvailable(),
                                       m_services.settings.CommsIntegrityCheckEbabled);
}

void LegacyTransports::subSendCommandIP(qint16 clockIndex, const QString& host) {
    m_overTcp = true;
    m_tcpAnswered = false;
    m_timeout.stop();
    // A download makes a request every tenth of a millisecond or so: the progress line of
    // each request lets the events run already, and a turn here as well would cost more than
    // the request.
    platform::pumpEventsWhenDue();
    const model::ClockRecord* record = clockAt(clockIndex, QStringLiteral("subSendCommandIP()"));
    if (!record) {
        endAttemptWithoutReply();
        return;
    }
    // A copy: every wait below lets events run, and a settings load rebuilds the table.
    const model::ClockRecord clock = *record;

    m_replySeconds = replySeconds(clock.TimeoutSeconds);
    const model::CommandCode command = m_attempt.request().command;
    if (command == model::Command::DownloadTemplates || command == model::Command::UploadTemplate)
        m_replySeconds = static_cast<qint16>(m_replySeconds + TcpTemplateExtraSeconds);
    const milliseconds idleLimit = secondsToMilliseconds(m_replySeconds);

    const model::SettingsRecord& settings = m_services.settings;
    if (m_services.log.writesLines())
        audit(QStringLiteral("IP Info:Local IP=") + settings.LocalIP + QLatin1Char(':') +
              settings.LocalIPPort + QStringLiteral(" -> Remote IP=") + host + QLatin1Char(':') +
              remotePortText(clock));

    platform::io::TcpChannel channel;
    quint16 port = 0;
    const auto stopped = [this] {
        return m_cancel.stopped();
    };
    const bool portValid = remotePort(clock, port);
    const bool connected =
        portValid &&
        channel.connectTo(host, port, secondsToMilliseconds(replySeconds(clock.TimeoutSeconds)),
                          stopped);
    if (!connected && stopped()) {
        // As a reply wait that STOP ends: the attempt is over, with nothing to report.
        m_attempt.end();
        return;
    }
    if (!connected) {
        const platform::net::ConnectFailure failure =
            !portValid       ? platform::net::ConnectFailure::BadAddress
            : host.isEmpty() ? platform::net::ConnectFailure::NameNotResolved
                             : channel.connectFailure();
        if (failure == platform::net::ConnectFailure::TimedOut)
            failTcpAttempt(clockIndex, clock,
                           {QStringLiteral(" > TCP Timed Out"), QStringLiteral("Time out!"),
                            platform::net::connectFailureText(failure, host,
                                                              replySeconds(clock.TimeoutSeconds))},
                           true);
        else
            refuseAttempt(clockIndex, clock,
                          platform::net::connectFailureText(
                              failure, failedAddress(clock, failure, host, portValid),
                              replySeconds(clock.TimeoutSeconds)));
        platform::pumpEvents();
        m_attempt.end();
        return;
    }

    const bool sent = channel.send(m_attempt.request().frame, idleLimit);
    // Written while the clock works out its reply, which takes longer than the lines.
    writeProcessingLine();
    m_progress.showDue();
    if (!sent) {
        report(QStringLiteral("subSendCommandIP()"), 0,
               QStringLiteral("The request could not be sent"));
        channel.close();
        endAttemptWithoutReply();
        return;
    }
    waitForTcpReply(channel, clockIndex, clock);
    takeTcpReply(channel);
    m_attempt.end();
}

QString LegacyTransports::remotePortText(const model::ClockRecord& clock) const {
    return clock.RemotePort.isEmpty() ? m_services.settings.RemoteIPPort : clock.RemotePort;
}

bool LegacyTransports::remotePort(const model::ClockRecord& clock, quint16& port) const {
    bool valid = false;
    const qint32 number = base::lngStrToLong(remotePortText(clock), valid);
    if (!valid || number < 1 || number > 65535)
        return false;
    port = static_cast<quint16>(number);
    return true;
}

void LegacyTransports::waitForTcpReply(platform::io::TcpChannel& channel, qint16 clockIndex,
                                       const model::ClockRecord& clock) {
    const auto replySettled = [&] {
        // Hand over only what is new, so that each delivery is assembled and logged once.
        const QByteArray received = channel.readAvailable();
        if (!received.isEmpty())
            m_reception.subProcessIPReceivedData(received,
                                                 m_services.settings.CommsIntegrityCheckEbabled);
        if (m_attempt.replySettled() || m_cancel.stopped())
            return true;
        if (!channel.isOpen()) {
            // Closed or broken before a whole reply came: everything that had arrived
            // was read above.
            if (channel.failureCode() == platform::io::TcpChannel::TimedOut) {
                failTcpAttempt(clockIndex, clock, timedOut(), true);
                return true;
            }
            // Its kind (closed or reset, as the system tells them apart) is the request's
            // reason, said once should the request fail, and its line reaches the run log once
            // for the request, not at every attempt.
            failTcpAttempt(clockIndex, clock,
                           {QStringLiteral(" > Failed Error Code ") +
                                QString::number(channel.failureCode()) +
                                endedConnectionNote(channel.endFailure()),
                            {},
                            platform::net::connectFailureText(channel.endFailure(), clock.IPAddress,
                                                              m_replySeconds)},
                           !std::exchange(m_connectionEndSaid, true));
            return true;
        }
        return false;
    };
    // Handed over by reference, which the wait's std::function holds without a heap copy of
    // the lambda's captures: a download waits so for every request.
    const bool ended =
        channel.waitFor(std::ref(replySettled), secondsToMilliseconds(m_replySeconds));
    if (!ended)
        failTcpAttempt(clockIndex, clock, timedOut(), false);
}

// An attempt that got no answer within the reply time-out.
LegacyTransports::AttemptEnd LegacyTransports::timedOut() const {
    return {QStringLiteral(" > Timed Out"), QStringLiteral("Time out!"),
            platform::net::connectFailureText(platform::net::ConnectFailure::TimedOut, {},
                                              m_replySeconds)};
}

// A reply that was kept is taken even when the clock has already closed the connection: it
// answered before it hung up.
void LegacyTransports::takeTcpReply(platform::io::TcpChannel& channel) {
    const bool open = channel.isOpen();
    const QByteArray& frame = m_attempt.frame();
    const bool replyKept =
        m_attempt.replySettled() && !m_attempt.replyRefused() && !frame.isEmpty();
    if (!open && !replyKept)
        return;
    if (open)
        channel.close();
    platform::pumpEventsWhenDue();
    m_timeout.stop();

    if (!m_cancel.stopped() && m_services.log.writesLines())
        writeReceivedAudit(
            m_services.log,
            "  IP packet received CLOCK -> HOST Length= " + QByteArray::number(frame.size()) +
                " Data=",
            frame.size() < 2 ? QByteArrayView() : QByteArrayView(frame).sliced(1, frame.size() - 2),
            m_attempt.request().code);
    if (m_attempt.replyRefused())
        return;
    m_tcpAnswered = true;
}

void LegacyTransports::failTcpAttempt(qint16 clockIndex, const model::ClockRecord& clock,
                                      const AttemptEnd& end, bool writeRunFiles) {
    writeProcessingLine();
    const QString line = clockMessage(end.message);
    m_attempt.fail(end.reason);
    if (writeRunFiles && m_services.flags.UnattendedMode) {
        m_files.subWriteRunLogLine(line);
        if (!end.result.isEmpty())
            writeClockResultLine(m_files, m_clocks, clockIndex, clock.ClockName, end.result);
    }
    m_progress.show(line);
    endTcpAttemptWithoutReply();
}

void LegacyTransports::endTcpAttemptWithoutReply() {
    m_attempt.refuseReply();
    m_attempt.end();
}

// A connection that failed for good (refused, name not found, no route, no valid address, no
// serial port set, a serial port that cannot be opened) is said as such, as the clock's result and
// as the command's reason, which the run log gets with the clock's address and the command: the
// attempt's own line there would only say it a second time.
void LegacyTransports::refuseAttempt(qint16 clockIndex, const model::ClockRecord& clock,
                                     const QString& reason) {
    writeProcessingLine();
    if (m_services.flags.UnattendedMode)
        writeClockResultLine(m_files, m_clocks, clockIndex, clock.ClockName, reason);
    m_progress.show(clockMessage(QStringLiteral(" > ") + reason));
    m_attempt.failForGood(reason);
    endTcpAttemptWithoutReply();
}

// What the words of a failed connection name: the host name that was not found, the port that
// is none, or the address.
QString LegacyTransports::failedAddress(const model::ClockRecord& clock,
                                        platform::net::ConnectFailure failure, const QString& host,
                                        bool portValid) const {
    if (failure == platform::net::ConnectFailure::NameNotResolved)
        return clock.ConnectionType.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0
                   ? clock.HostName
                   : host;
    if (!portValid)
        return host + QLatin1Char(':') + remotePortText(clock);
    return host;
}

// An attempt that could not be made ends as a time-out would: without a reply.
void LegacyTransports::endAttemptWithoutReply() {
    m_attempt.end();
}

void LegacyTransports::writeProcessingLine() {
    if (!m_processingLineDue)
        return;
    const auto [clockIndex, clockName] = *std::exchange(m_processingLineDue, std::nullopt);
    writeClockResultLine(m_files, resultNamesOfCall(clockIndex), clockName,
                         QStringLiteral("Processing..."));
}

// A download writes the line for each of its requests: the clock's names are made once a call.
// Names that could not be made (a fault of the clock's numbers, reported) are tried again.
ClockResultNames LegacyTransports::resultNamesOfCall(qint16 clockIndex) {
    const quint64 call = m_attempt.request().call;
    if (call != 0 && m_callResultNames && m_callResultNames->first == call)
        return m_callResultNames->second;
    ClockResultNames names = clockResultNames(m_clocks, clockIndex);
    if (call != 0 && !names.clockId.isEmpty())
        m_callResultNames = {call, names};
    return names;
}

model::ClockRecord* LegacyTransports::clockAt(qint16 clockIndex, const QString& procedure) {
    if (model::ClockRecord* clock = m_clocks.clockAt(clockIndex))
        return clock;
    report(procedure, base::ErrorNumber::SubscriptOutOfRange,
           QStringLiteral("Subscript out of range"));
    return nullptr;
}

QString LegacyTransports::clockMessage(const QString& text) const {
    return base::clockMessage(m_attempt.request().clockLabel, text);
}

// Every request opens the port again: a lock file passed over is said the first time alone.
void LegacyTransports::sayPassedOverLockFiles() {
    for (const QString& notice : m_comTimeClock.passedOverLockFiles()) {
        if (!m_saidLockFiles.contains(notice)) {
            m_saidLockFiles.insert(notice);
            m_services.errors.subLogNotice(base::textForLog(notice));
        }
    }
}

void LegacyTransports::report(const QString& procedure, qint64 number, const QString& description) {
    m_services.errors.subReportError(false, QStringLiteral("frmComms"), procedure, QString(),
                                     number, description);
}

void LegacyTransports::audit(const QString& text) {
    m_services.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, text);
}

} // namespace kl::legacy::link
