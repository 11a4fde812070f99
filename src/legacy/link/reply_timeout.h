#pragma once

#include <chrono>

#include <QObject>
#include <QTimer>

#include "command_run/family_services.h"
#include "legacy/link/exchange_session.h"
#include "legacy/link/link_progress.h"
#include "legacy/link/link_session.h"

namespace kl::legacy::link {

class LinkClockTable;
class LinkServices;
struct TimeoutClockFacts;

// The time-out of a serial reply wait: a 1 s timer that, once the clock's TimeoutSeconds
// have passed, reports the clock as timed out, closes its connection and releases the
// waiting exchange. The TCP transport keeps its own time and stops this one.
class ReplyTimeout final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplyTimeout)

public:
    static constexpr std::chrono::milliseconds TickInterval{1000};
    // Template transfers are slow: commands 27 and 28 wait this much longer.
    static constexpr qint16 TemplateExtraSeconds = 10;

    // `files` are where an unattended run's time-out lines go and what closes the serial port.
    ReplyTimeout(const command_run::FamilyServices& services, LinkSession& link,
                 LinkProgress& progress, LinkClockTable& clocks, LinkServices& files);

    // Called once a request has left the serial port: counting starts from 0. A time-out ends
    // the exchange of `session`.
    void start(ExchangeSession& session);
    void stop();
    bool isRunning() const { return m_tmrTimeOut.isActive(); }

    // One tick: the time-out fires on the tick after the limit, that is limit + 1 seconds
    // after the start.
    void tmrTimeOut_Timer();

private:
    void fire(const TimeoutClockFacts& clock, qint32 limitSeconds);

    const command_run::FamilyServices m_services;
    LinkSession& m_link;
    LinkProgress& m_progress;
    LinkClockTable& m_clocks;
    LinkServices& m_files;
    QTimer m_tmrTimeOut;
    ExchangeSession m_noExchange;
    ExchangeSession* m_session = &m_noExchange;
};

} // namespace kl::legacy::link
