#include "legacy/link/reply_timeout.h"

#include "base/clock_message.h"
#include "base/error_reporter.h"
#include "legacy/link/link_clock_table.h"
#include "legacy/link/link_services.h"
#include "model/command_code.h"
#include "platform/net/connect_failure.h"

namespace kl::legacy::link {

ReplyTimeout::ReplyTimeout(const command_run::FamilyServices& services, LinkSession& link,
                           LinkProgress& progress, LinkClockTable& clocks, LinkServices& files)
    : m_services(services), m_link(link), m_progress(progress), m_clocks(clocks), m_files(files) {
    m_tmrTimeOut.setInterval(TickInterval);
    connect(&m_tmrTimeOut, &QTimer::timeout, this, &ReplyTimeout::tmrTimeOut_Timer);
}

void ReplyTimeout::start(ExchangeSession& session) {
    m_session = &session;
    m_link.TimeoutTicks = 0;
    m_tmrTimeOut.start();
}

void ReplyTimeout::stop() {
    m_tmrTimeOut.stop();
}

void ReplyTimeout::tmrTimeOut_Timer() {
    LinkSession& link = m_link;
    ++link.TimeoutTicks;

    TimeoutClockFacts clock;
    if (!m_clocks.timeoutFacts(link.ConnectionClockIndex, clock)) {
        // The timer stays on: the next tick tries again.
        m_services.errors.subReportError(false, QStringLiteral("frmComms"),
                                         QStringLiteral("tmrTimeOut_Timer()"), QString(), 9,
                                         QStringLiteral("Subscript out of range"));
        return;
    }
    qint32 limit = clock.TimeoutSeconds;
    if (link.CurrentCommand == model::Command::DownloadTemplates ||
        link.CurrentCommand == model::Command::UploadTemplate)
        limit += TemplateExtraSeconds;
    if (link.TimeoutTicks <= limit)
        return;
    fire(clock, limit);
}

void ReplyTimeout::fire(const TimeoutClockFacts& clock, qint32 limitSeconds) {
    LinkSession& link = m_link;
    link.TimeoutTicks = 0;
    const QString message = base::clockMessage(link.ClockLabel, QStringLiteral(" > Timed Out"));

    if (m_services.flags.UnattendedMode) {
        m_files.subWriteRunLogLine(message);
        writeClockResultLine(m_files, m_clocks, link.ConnectionClockIndex, clock.ClockName,
                             QStringLiteral("Time out!"));
    }
    // Lets pending events run: a reply completed meanwhile is still taken in, but the attempt
    // is over regardless.
    m_progress.show(message);

    const QString letter = clock.ConnectionType.toUpper();
    if (letter == QLatin1String("S")) {
        m_files.closeSerialPort();
    } else if (letter == QLatin1String("N") || letter == QLatin1String("D")) {
        link.TcpReplyDone = true;
        link.TcpReplyRejected = true;
    }
    link.SendFinished = true;
    m_session->ExchangeDone = true;
    m_session->attemptFailed(platform::net::connectFailureText(
        platform::net::ConnectFailure::TimedOut, {}, limitSeconds));
    m_tmrTimeOut.stop();
}

} // namespace kl::legacy::link
