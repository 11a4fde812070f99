#pragma once

namespace kl::state {
struct AppContext;
} // namespace kl::state
namespace kl::app {

// Both routines remove daily log files older than CleanupOlderThanDays (N) from
// Logs/General Logs and Logs/External DataBase Logs; their callers run them only when
// MaintenanceOnExit is set. A file in use is skipped and the rest still goes.

// By last-modified date, counted in calendar days: General Logs files N days old or more,
// External DataBase Logs files more than N days old. No window; two progress lines.
void subStartQuickSystemMaintenance(state::AppContext& app);

// By the date in the file name, family by family, under the "System Maintenance" progress
// window: files dated N + 1 to N + 30 days ago (older ones are left to the quick routine).
// A file that cannot be deleted is reported and skipped; the window always closes.
void subStartSystemMaintenance(state::AppContext& app);

} // namespace kl::app
