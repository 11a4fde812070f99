#include "base/status_lamps.h"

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
    connectDarkening(m_tmrSendLights, m_serverLit, m_clockSendShown);
    connectDarkening(m_tmrRecLights, m_clockLit, m_receiveShown);
    connectDarkening(m_tmrCloudTx, m_serverLit, m_serverToCloudShown);
    connectDarkening(m_tmrCloudRx, m_cloudLit, m_cloudToServerShown);
}

void StatusLamps::connectDarkening(QTimer& timer, bool& image, bool& arrow) {
    connect(&timer, &QTimer::timeout, this, [this, &timer, &image, &arrow] {
        timer.stop();
        image = false;
        arrow = false;
        emit changed();
    });
}

void StatusLamps::light(QTimer& timer, bool& image, bool& arrow) {
    timer.stop();
    image = true;
    arrow = true;
    emit changed();
    timer.start();
    // Let the change be drawn in the middle of the exchange that lit it. A download lights the
    // lamps twice a request, more often than a turn of the events is worth: its progress line
    // lets them run at every request anyway.
    platform::pumpEventsWhenDue();
}

void StatusLamps::subShowClockSendLight() {
    light(m_tmrSendLights, m_serverLit, m_clockSendShown);
}

void StatusLamps::subShowClockReceiveLight() {
    light(m_tmrRecLights, m_clockLit, m_receiveShown);
}

void StatusLamps::subShowCloudSendLight() {
    light(m_tmrCloudTx, m_serverLit, m_serverToCloudShown);
}

void StatusLamps::subShowCloudReceiveLight() {
    light(m_tmrCloudRx, m_cloudLit, m_cloudToServerShown);
}

} // namespace kl::base
