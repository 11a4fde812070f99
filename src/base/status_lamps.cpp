#include "base/status_lamps.h"

#include <chrono>

#include "platform/event_pump.h"

namespace kl::base {

StatusLamps::StatusLamps() {
    const std::pair<QTimer*, const char*> timers[] = {{&m_tmrSendLights, "tmrSendLights"},
                                                      {&m_tmrRecLights, "tmrRecLights"},
                                                      {&m_tmrCloudTx, "tmrCloudTx"},
                                                      {&m_tmrCloudRx, "tmrCloudRx"}};
    for (const auto& [timer, name] : timers) {
        timer->setParent(this);
        timer->setObjectName(QLatin1String(name));
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(LitMilliseconds);
    }
    connectDarkening(m_tmrSendLights, m_serverLit, m_clockSendShown, m_sendLitUntil);
    connectDarkening(m_tmrRecLights, m_clockLit, m_receiveShown, m_recLitUntil);
    connectDarkening(m_tmrCloudTx, m_serverLit, m_serverToCloudShown, m_cloudTxLitUntil);
    connectDarkening(m_tmrCloudRx, m_cloudLit, m_cloudToServerShown, m_cloudRxLitUntil);
}

void StatusLamps::connectDarkening(QTimer& timer, bool& image, bool& arrow,
                                   const QDeadlineTimer& litUntil) {
    connect(&timer, &QTimer::timeout, this, [this, &timer, &image, &arrow, &litUntil] {
        // Lit again since its timer started: it stays lit for what is left of its time.
        if (!litUntil.hasExpired()) {
            timer.start(std::chrono::ceil<std::chrono::milliseconds>(
                std::chrono::nanoseconds(litUntil.remainingTimeNSecs())));
            return;
        }
        timer.stop();
        image = false;
        arrow = false;
        emit changed();
    });
}

void StatusLamps::light(QTimer& timer, bool& image, bool& arrow, QDeadlineTimer& litUntil) {
    litUntil.setRemainingTime(LitMilliseconds, Qt::PreciseTimer);
    // A lamp already lit whose timer runs only has its time moved on, which its timer finds
    // when it fires: a download lights the lamps twice a request, and restarting a timer cost
    // more than the rest of the request's work here. Its look is unchanged: nothing to redraw.
    if (!image || !arrow || !timer.isActive()) {
        timer.stop();
        image = true;
        arrow = true;
        emit changed();
        timer.start(LitMilliseconds);
    }
    // Let the change be drawn in the middle of the exchange that lit it. A download lights the
    // lamps twice a request, more often than a turn of the events is worth: its progress line
    // lets them run at every request anyway.
    platform::pumpEventsWhenDue();
}

void StatusLamps::subShowClockSendLight() {
    light(m_tmrSendLights, m_serverLit, m_clockSendShown, m_sendLitUntil);
}

void StatusLamps::subShowClockReceiveLight() {
    light(m_tmrRecLights, m_clockLit, m_receiveShown, m_recLitUntil);
}

void StatusLamps::subShowCloudSendLight() {
    light(m_tmrCloudTx, m_serverLit, m_serverToCloudShown, m_cloudTxLitUntil);
}

void StatusLamps::subShowCloudReceiveLight() {
    light(m_tmrCloudRx, m_cloudLit, m_cloudToServerShown, m_cloudRxLitUntil);
}

} // namespace kl::base
