#include "legacy/link/clock_table_link.h"

#include "app/app_context.h"

namespace kl::legacy::link {

bool ClockTableLink::inTable(qint32 clockIndex) const {
    return clockIndex >= 0 && static_cast<size_t>(clockIndex) < m_app.ClockTable.size();
}

bool ClockTableLink::timeoutFacts(qint32 clockIndex, TimeoutClockFacts& facts) const {
    if (!inTable(clockIndex))
        return false;
    const settings::ClockRecord& clock = m_app.ClockTable[clockIndex];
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

QString ClockTableLink::getClockNetworkID(qint32) {
    reportNotBuilt(QStringLiteral("getClockNetworkID"));
    return QString();
}

QString ClockTableLink::getClockNetworkInfo(qint32) {
    reportNotBuilt(QStringLiteral("getClockNetworkInfo"));
    return QString();
}

void ClockTableLink::reportNotBuilt(const QString& procedure) {
    m_app.reporter.subReportError(false, QStringLiteral("basThisApp"),
                                  procedure + QStringLiteral("()"), QString(), 0,
                                  procedure + QStringLiteral(" is not built yet"));
}

} // namespace kl::legacy::link
