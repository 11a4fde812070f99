#pragma once

#include "legacy/link/link_clock_table.h"

namespace kl::state {
struct AppContext;
}

namespace kl::legacy::link {

// The link's view of the settings store's clock table (app.ClockTable).
class ClockTableLink final : public LinkClockTable {
public:
    explicit ClockTableLink(state::AppContext& app) : m_app(app) {}

    bool timeoutFacts(qint32 clockIndex, TimeoutClockFacts& facts) const override;
    // The countdown starts again from the settings' watchdog minutes.
    bool reloadWatchdog(qint32 clockIndex) override;
    QString getClockNetworkID(qint32 clockIndex) override;
    QString getClockNetworkInfo(qint32 clockIndex) override;

private:
    bool inTable(qint32 clockIndex) const;

    state::AppContext& m_app;
};

} // namespace kl::legacy::link
