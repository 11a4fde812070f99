/*
 * Forwards the legacy link's progress calls to the program's progress-line functions on the shared
 * AppContext, and builds the clock table view the link reads.
 */
#include "comms/link_program_views.h"

#include "state/app_context.h"

namespace kl::comms {

void LinkProgressLines::show(const QString& line) {
    state::subShowProgressInfo(m_app, line, false);
}

void LinkProgressLines::defer(const QString& line) {
    state::deferProgressInfo(m_app, line);
}

void LinkProgressLines::showDue() {
    state::showDueProgressInfo(m_app);
}

legacy::link::SettingsClockTable linkClockTable(state::AppContext& app) {
    return {app.ClockTable, app.ExtDbSettings, app.reporter};
}

} // namespace kl::comms
