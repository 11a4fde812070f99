#pragma once

#include <vector>

#include "legacy/link/link_clock_table.h"
#include "model/clock_record.h"
#include "model/ext_db_settings.h"

namespace kl::base {
class ErrorReporter;
}

namespace kl::legacy::link {

// The link's clock table over the settings' clock records, held by reference: a settings load
// rebuilds the records in place. Faults of a clock's names are reported to `errors`.
class SettingsClockTable final : public LinkClockTable {
public:
    SettingsClockTable(std::vector<model::ClockRecord>& clocks,
                       const model::ExtDbSettingsRecord& extDb, base::ErrorReporter& errors)
        : m_clocks(clocks), m_extDb(extDb), m_errors(errors) {}

    model::ClockRecord* clockAt(qint32 clockIndex) const override;
    bool timeoutFacts(qint32 clockIndex, TimeoutClockFacts& facts) const override;
    // Notes that the clock answered now, unless it refused: the watchdog counts its silence
    // from here.
    bool noteVerifiedReply(qint32 clockIndex, bool refusal) override;
    QString getClockNetworkID(qint32 clockIndex) const override;
    QString getClockNetworkInfo(qint32 clockIndex) const override;

private:
    std::vector<model::ClockRecord>& m_clocks;
    const model::ExtDbSettingsRecord& m_extDb;
    base::ErrorReporter& m_errors;
};

} // namespace kl::legacy::link
