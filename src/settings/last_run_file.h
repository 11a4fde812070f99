#pragma once

#include <QString>

namespace kl::base {
class ErrorReporter;
}
namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// Replaces AAA_LastRun.TXT in the data folder with the one line
// "VQ v<major>.<minor>.<revision> was last run <dd/MM/yyyy HH:mm:ss>" and CR LF, for outside
// programs that want to know which version ran last and when. Failures are ignored.
void subWriteLastRunFile(state::AppContext& app);

// Appends `line` and CR LF (Latin-1) to the file at `path`, creating it when missing; a line
// that is empty or all blanks is not written. A failure is reported under
// "subAppendAuditFile(<path>)" and the line is lost.
void subAppendAuditFile(base::ErrorReporter& errors, const QString& path, const QString& line);

} // namespace kl::settings
