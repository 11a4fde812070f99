/*
 * Answers the link's questions about a clock by its index in the settings store's clock table. The
 * facts and the watchdog reload first check the index and return false, changing nothing, when it
 * lies outside the table. The network ID and info go to the settings helpers with no check here.
 */
#include "legacy/link/clock_table_link.h"

#include "settings/clock_names.h"
#include "state/app_context.h"

namespace kl::legacy::link {

bool ClockTableLink::inTable(qint32 clockIndex) const {
    return model::isClockIndex(m_app.ClockTable, clockIndex);
}

bool ClockTableLink::timeoutFacts(qint32 clockIndex, TimeoutClockFacts& facts) const {
    if (!inTable(clockIndex))
        return false;
    const model::ClockRecord& clock = m_app.ClockTable[clockIndex];
    facts.TimeoutSeconds = clock.TimeoutSeconds;
    facts.ConnectionType = clock.ConnectionType;
    facts.ClockName = clock.ClockName;
    return true;
}

bool ClockTableLink::reloadWatchdog(qint32 clockIndex) {
    if (!inTable(clockIndex))
        return false;
    m_app.ClockTable[clockIndex].WatchdogCountdown =
        static_cast<qint16>(m_app.settings.EmailWatchDogMinutes);
    return true;
}

QString ClockTableLink::getClockNetworkID(qint32 clockIndex) {
    return settings::getClockNetworkID(m_app, clockIndex);
}

QString ClockTableLink::getClockNetworkInfo(qint32 clockIndex) {
    return settings::getClockNetworkInfo(m_app, clockIndex);
}

} // namespace kl::legacy::link
