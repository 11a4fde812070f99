#pragma once

#include "legacy/link/settings_clock_table.h"
#include "legacy/link/link_progress.h"

namespace kl::state {
struct AppContext;
}

namespace kl::comms {

// The dashboard's progress lines as the legacy link shows them: to the audit log and the
// message log (state::subShowProgressInfo), a deferred one at the next due point.
class LinkProgressLines final : public legacy::link::LinkProgress {
public:
    explicit LinkProgressLines(state::AppContext& app) : m_app(app) {}

    void show(const QString& line) override;
    void defer(const QString& line) override;
    void showDue() override;

private:
    state::AppContext& m_app;
};

// The program's clock table as the legacy link and its result lines see it.
legacy::link::SettingsClockTable linkClockTable(state::AppContext& app);

// What the program lends the legacy link of its own state, for as long as the link runs.
struct LinkProgramViews {
    explicit LinkProgramViews(state::AppContext& app)
        : clocks(linkClockTable(app)), progress(app) {}

    legacy::link::SettingsClockTable clocks;
    LinkProgressLines progress;
};

} // namespace kl::comms
