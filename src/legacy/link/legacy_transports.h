#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QString>

#include "command_run/cancel_token.h"
#include "command_run/family_services.h"
#include "legacy/link/link_progress.h"
#include "legacy/link/link_session.h"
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

struct ExchangeSession;
class ReplyHandlers;
class LinkClockTable;
class LinkServices;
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

// Sends one request frame to a clock by its connection letter: "S" through the shared serial
// port (the reply arrives later as an event, the reply time-out runs meanwhile; a clock without
// a port number is refused), "N" over TCP
// to the clock's IP address, "D" over TCP after looking its host name up. A TCP attempt is
// complete when the call returns: connect, send, wait for the reply, interpret it, close.
// Every attempt ends with SendFinished set; NetworkFailure stays set unless a reply was
// accepted.
class LegacyTransports {
public:
    // A reply over TCP waits this much longer for the template transfers (commands 27, 28).
    static constexpr qint16 TcpTemplateExtraSeconds = 30;

    // `cancel` is STOP: it ends a host-name lookup, a connect and a reply wait.
    LegacyTransports(const command_run::FamilyServices& services, LinkSession& link,
                     LinkProgress& progress, command_run::CancelToken cancel,
                     LinkClockTable& clocks, platform::io::SerialChannel& comTimeClock,
                     ReplyReception& reception, ReplyTimeout& timeout, ReplyHandlers& details,
                     LinkServices& files, TransportOptions options = {});
    LegacyTransports(const LegacyTransports&) = delete;
    LegacyTransports& operator=(const LegacyTransports&) = delete;

    // The reply is read into `session`, which must outlive the link's replies.
    void subSendCommandByType(const QByteArray& frame, qint16 clockIndex, ExchangeSession& session);

private:
    void subSendCommandSerial(const QByteArray& frame, qint16 clockIndex);
    void subSendCommandIP(const QByteArray& frame, qint16 clockIndex, const QString& host);
    void comTimeClock_OnComm();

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

    model::ClockRecord* clockAt(qint16 clockIndex, const QString& procedure);
    QString clockMessage(const QString& text) const;
    void report(const QString& procedure, qint64 number, const QString& description);
    void audit(const QString& text);

    const command_run::FamilyServices m_services;
    LinkSession& m_link;
    LinkProgress& m_progress;
    const command_run::CancelToken m_cancel;
    LinkClockTable& m_clocks;
    platform::io::SerialChannel& m_comTimeClock;
    ReplyReception& m_reception;
    ReplyTimeout& m_timeout;
    ReplyHandlers& m_details;
    LinkServices& m_files;
    TransportOptions m_options;
    // The session of the exchange whose attempt is under way.
    ExchangeSession* m_session = nullptr;
    // The clock of the attempt under way, while its "Processing..." line is still to be written.
    std::optional<std::pair<qint16, QString>> m_processingLineDue;
};

} // namespace kl::legacy::link
