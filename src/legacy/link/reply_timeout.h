#pragma once

#include <chrono>

#include <QObject>
#include <QTimer>

#include "command_run/family_services.h"
#include "legacy/link/link_progress.h"

namespace kl::legacy::link {

class LinkAttempt;
class LinkClockTable;
class LinkServices;
struct TimeoutClockFacts;

// The time-out of a serial reply wait: a 1 s timer that, once the clock's TimeoutSeconds
// have passed, reports the clock as timed out, closes its connection and ends the attempt
// without a reply. The TCP transport keeps its own time and stops this one.
class ReplyTimeout final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplyTimeout)

public:
    static constexpr std::chrono::milliseconds TickInterval{1000};
    // Template transfers are slow: commands 27 and 28 wait this much longer.
    static constexpr qint16 TemplateExtraSeconds = 10;

    // `files` are where an unattended run's time-out lines go and what closes the serial port.
    ReplyTimeout(const command_run::FamilyServices& services, LinkProgress& progress,
                 LinkClockTable& clocks, LinkServices& files);

    // Called once the request of `attempt` has left the serial port: counting starts from 0. A
    // time-out ends `attempt`, which must outlive the count.
    void start(LinkAttempt& attempt);
    void stop();
    bool isRunning() const { return m_tmrTimeOut.isActive(); }

    // One tick: the time-out fires on the tick after the limit, that is limit + 1 seconds
    // after the start.
    void tmrTimeOut_Timer();

private:
    void fire(const TimeoutClockFacts& clock, qint32 limitSeconds);

    const command_run::FamilyServices m_services;
    LinkProgress& m_progress;
    LinkClockTable& m_clocks;
    LinkServices& m_files;
    QTimer m_tmrTimeOut;
    // Whole seconds counted since the request left.
    qint32 m_ticks = 0;
    LinkAttempt* m_attempt = nullptr;
};

} // namespace kl::legacy::link
