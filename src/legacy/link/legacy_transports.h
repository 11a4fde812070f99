#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QSet>
#include <QString>

#include "command_run/cancel_token.h"
#include "command_run/family_services.h"
#include "legacy/link/link_attempt.h"
#include "legacy/link/link_progress.h"
#include "legacy/link/link_services.h"
#include "platform/io/serial_channel.h"
#include "platform/net/connect_failure.h"
#include "platform/net/dns_lookup.h"

namespace kl::model {
struct ClockRecord;
}

namespace kl::platform::io {
class TcpChannel;
} // namespace kl::platform::io
namespace kl::legacy::link {

class LinkClockTable;
class ReplyReception;
class ReplyTimeout;

// How this installation reaches its clocks, beyond what each clock's record says.
struct TransportOptions {
    platform::io::SerialDevicePaths SerialDevices;
    // The DNS servers asked for "D" clocks, dotted addresses separated by blanks, at
    // DnsPort; empty asks the servers the system is configured with.
    QString DnsServerList;
    quint16 DnsPort = platform::net::DefaultDnsPort;
};

// Makes one attempt of a request by the clock's connection letter: "S" through the shared
// serial port (the reply arrives as an event while the attempt waits, the reply time-out runs
// meanwhile; a clock without a port number is refused), "N" over TCP to the clock's IP
// address, "D" over TCP after looking its host name up (connect, send, wait for the reply,
// close). The attempt is over when the call returns, and what it brought comes back.
class LegacyTransports {
public:
    // A reply over TCP waits this much longer for the template transfers (commands 27, 28).
    static constexpr qint16 TcpTemplateExtraSeconds = 30;

    // `cancel` is STOP: it ends a host-name lookup, a connect and a reply wait.
    LegacyTransports(const command_run::FamilyServices& services, LinkProgress& progress,
                     command_run::CancelToken cancel, LinkClockTable& clocks,
                     platform::io::SerialChannel& comTimeClock, ReplyReception& reception,
                     ReplyTimeout& timeout, LinkServices& files, TransportOptions options = {});
    LegacyTransports(const LegacyTransports&) = delete;
    LegacyTransports& operator=(const LegacyTransports&) = delete;

    // Sends `request` once and waits for its reply, within the clock's reply time-out; `retry`
    // when an attempt of the same request went before.
    AttemptResult attempt(const LinkRequest& request, bool retry);

private:
    void subSendCommandByType();
    void subSendCommandSerial(qint16 clockIndex, qint16 port);
    void subSendCommandIP(qint16 clockIndex, const QString& host);
    void waitForSerialReply();
    // What the attempt brought; the TCP reply frame leaves the attempt with it.
    AttemptResult takeResult();
    void comTimeClock_OnComm();

    // The port the clock is dialled on: its own remote port, else the settings' RemoteIPPort.
    QString remotePortText(const model::ClockRecord& clock) const;
    bool remotePort(const model::ClockRecord& clock, quint16& port) const;
    void waitForTcpReply(platform::io::TcpChannel& channel, qint16 clockIndex,
                         const model::ClockRecord& clock);
    void takeTcpReply(platform::io::TcpChannel& channel);
    void refuseAttempt(qint16 clockIndex, const model::ClockRecord& clock, const QString& reason);
    QString failedAddress(const model::ClockRecord& clock, platform::net::ConnectFailure failure,
                          const QString& host, bool portValid) const;
    void endTcpAttemptWithoutReply();
    // How an attempt without a reply ended: its progress line, its result line (none where the
    // reason alone tells its kind) and the words of its kind, the command's reason should the
    // request fail.
    struct AttemptEnd {
        QString message;
        QString result;
        QString reason;
    };
    AttemptEnd timedOut() const;
    void failTcpAttempt(qint16 clockIndex, const model::ClockRecord& clock, const AttemptEnd& end,
                        bool writeRunFiles);
    void endAttemptWithoutReply();
    // The calling program's result file says that the clock is being served, once an attempt.
    void writeProcessingLine();
    ClockResultNames resultNamesOfCall(qint16 clockIndex);

    model::ClockRecord* clockAt(qint16 clockIndex, const QString& procedure);
    QString clockMessage(const QString& text) const;
    void sayPassedOverLockFiles();
    void report(const QString& procedure, qint64 number, const QString& description);
    void audit(const QString& text);

    const command_run::FamilyServices m_services;
    LinkProgress& m_progress;
    const command_run::CancelToken m_cancel;
    LinkClockTable& m_clocks;
    platform::io::SerialChannel& m_comTimeClock;
    ReplyReception& m_reception;
    ReplyTimeout& m_timeout;
    LinkServices& m_files;
    TransportOptions m_options;
    // The attempt under way, or the latest one.
    LinkAttempt m_attempt;
    // The seconds the TCP reply of the attempt under way may take.
    qint16 m_replySeconds = 0;
    // The attempt under way goes over TCP: its reply's line is shown a little later.
    bool m_overTcp = false;
    // Its TCP connection ended with the reply kept, or STOP ended the wait while it was open.
    bool m_tcpAnswered = false;
    // The clock of the attempt under way, while its "Processing..." line is still to be written.
    std::optional<std::pair<qint16, QString>> m_processingLineDue;
    // How the result lines name the clock of a call, and the call's number: the same for each of
    // its requests.
    std::optional<std::pair<quint64, ClockResultNames>> m_callResultNames;
    // The run log holds the line of a connection the clock ended during the request under way:
    // a request is said once however many of its attempts end so.
    bool m_connectionEndSaid = false;
    // The lock files passed over that were said.
    QSet<QString> m_saidLockFiles;
};

} // namespace kl::legacy::link
