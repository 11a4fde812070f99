/*
 * Counts whole seconds of a reply wait on a timer that ticks every TickInterval, and ends the
 * attempt as timed out once the count passes the clock's limit. start binds the attempt and resets
 * the count. Each tick looks up the clock's time-out facts by the request's clock index. fire
 * reports the time-out, acts by connection type, fails and ends the attempt, then stops the timer;
 * stop only halts the ticking.
 */
#include "legacy/link/reply_timeout.h"

#include "base/clock_message.h"
#include "base/error_reporter.h"
#include "legacy/link/link_attempt.h"
#include "legacy/link/link_clock_table.h"
#include "legacy/link/link_services.h"
#include "model/command_code.h"
#include "platform/net/connect_failure.h"

namespace kl::legacy::link {

ReplyTimeout::ReplyTimeout(const command_run::FamilyServices& services, LinkProgress& progress,
                           LinkClockTable& clocks, LinkServices& files)
    : m_services(services), m_progress(progress), m_clocks(clocks), m_files(files) {
    m_tmrTimeOut.setInterval(TickInterval);
    connect(&m_tmrTimeOut, &QTimer::timeout, this, &ReplyTimeout::tmrTimeOut_Timer);
}

void ReplyTimeout::start(LinkAttempt& attempt) {
    m_attempt = &attempt;
    // Reset here so each attempt's limit counts from its own send and not from an earlier wait.
    m_ticks = 0;
    m_tmrTimeOut.start();
}

void ReplyTimeout::stop() {
    m_tmrTimeOut.stop();
}

void ReplyTimeout::tmrTimeOut_Timer() {
    if (!m_attempt)
        return;
    ++m_ticks;
    const LinkRequest& request = m_attempt->request();
    TimeoutClockFacts clock;
    if (!m_clocks.timeoutFacts(request.clockIndex, clock)) {
        // The timer stays on: the next tick tries again.
        m_services.errors.subReportError(false, QStringLiteral("frmComms"),
                                         QStringLiteral("tmrTimeOut_Timer()"), QString(), 9,
                                         QStringLiteral("Subscript out of range"));
        return;
    }
    // Example: TimeoutSeconds 5 on a DownloadTemplates request gives a limit of 15, so ticks 1 to
    // 15 return here and the 16th fires.
    qint32 limit = clock.TimeoutSeconds;
    if (request.command == model::Command::DownloadTemplates ||
        request.command == model::Command::UploadTemplate)
        limit += TemplateExtraSeconds;
    if (m_ticks <= limit)
        return;
    fire(clock, limit);
}

void ReplyTimeout::fire(const TimeoutClockFacts& clock, qint32 limitSeconds) {
    // Zeroed before m_progress.show lets pending events run, so a tick handled meanwhile counts
    // from 1 and does not fire a second time.
    m_ticks = 0;
    const LinkRequest& request = m_attempt->request();
    const QString message = base::clockMessage(request.clockLabel, QStringLiteral(" > Timed Out"));

    if (m_services.flags.UnattendedMode) {
        m_files.subWriteRunLogLine(message);
        writeClockResultLine(m_files, m_clocks, request.clockIndex, clock.ClockName,
                             QStringLiteral("Time out!"));
    }
    // Lets pending events run: a reply completed meanwhile is still taken in, but the attempt
    // is over regardless.
    m_progress.show(message);

    // On S, the serial port is closed; on N or D, refuseReply is called; any other letter only
    // fails and ends the attempt.
    const QString letter = clock.ConnectionType.toUpper();
    if (letter == QLatin1String("S"))
        m_files.closeSerialPort();
    else if (letter == QLatin1String("N") || letter == QLatin1String("D"))
        m_attempt->refuseReply();
    m_attempt->fail(platform::net::connectFailureText(platform::net::ConnectFailure::TimedOut, {},
                                                      limitSeconds));
    m_attempt->end();
    m_tmrTimeOut.stop();
}

} // namespace kl::legacy::link
