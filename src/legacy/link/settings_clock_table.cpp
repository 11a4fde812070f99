/*
 * Answers the link's clock questions from the settings' clock records, found by index through
 * model::findClock. Lookups return false when no record matches, and the network texts come from
 * the settings name helpers, which report to m_errors.
 */
#include "legacy/link/settings_clock_table.h"

#include "platform/clock.h"
#include "settings/clock_names.h"

namespace kl::legacy::link {

model::ClockRecord* SettingsClockTable::clockAt(qint32 clockIndex) const {
    return model::findClock(m_clocks, clockIndex);
}

bool SettingsClockTable::timeoutFacts(qint32 clockIndex, TimeoutClockFacts& facts) const {
    const model::ClockRecord* clock = clockAt(clockIndex);
    if (!clock)
        return false;
    // Only the three values the time-out needs are copied, so the caller holds no pointer into
    // records a settings load may rebuild.
    facts.TimeoutSeconds = clock->TimeoutSeconds;
    facts.ConnectionType = clock->ConnectionType;
    facts.ClockName = clock->ClockName;
    return true;
}

bool SettingsClockTable::noteVerifiedReply(qint32 clockIndex, bool refusal) {
    model::ClockRecord* clock = clockAt(clockIndex);
    if (!clock)
        return false;
    // A refusal still returns true, since the clock was found, but leaves LastAnswerUtc where it
    // was.
    if (!refusal)
        clock->LastAnswerUtc = platform::Clock::nowUtc();
    return true;
}

QString SettingsClockTable::getClockNetworkID(qint32 clockIndex) const {
    return settings::getClockNetworkID(m_clocks, m_errors, clockIndex);
}

QString SettingsClockTable::getClockNetworkInfo(qint32 clockIndex) const {
    return settings::getClockNetworkInfo(m_clocks, m_extDb, m_errors, clockIndex);
}

} // namespace kl::legacy::link
