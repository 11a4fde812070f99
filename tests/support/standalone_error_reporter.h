#pragma once

#include "base/error_reporter.h"
#include "base/log_writer.h"
#include "model/run_flags.h"
#include "model/settings_record.h"

namespace kl::test {

// An error reporter and the log it writes to, over settings and flags of the test's own, for
// code that reports its faults and needs nothing else of the program. The audit log is on, so
// that what was reported can be read from the program folder's logs.
struct StandaloneErrorReporter {
    StandaloneErrorReporter() {
        settings.AuditLogEnabled = true;
        settings.LogGeneralErrors = true;
    }
    StandaloneErrorReporter(const StandaloneErrorReporter&) = delete;
    StandaloneErrorReporter& operator=(const StandaloneErrorReporter&) = delete;

    model::SettingsRecord settings;
    model::RunFlags flags;
    base::LogWriter log{settings};
    base::ErrorReporter errors{log, settings, flags};
};

} // namespace kl::test
