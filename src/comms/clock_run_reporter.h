#pragma once

#include "command_run/run_reporter.h"

namespace kl::state {
struct AppContext;
}
namespace kl::legacy::link {
class LinkServices;
}

namespace kl::comms {

class DashboardProgress;

// The reporter the per-clock dispatch gives the clock it serves: progress lines to the audit
// log and the message log, a download's advance to the dashboard's progress bar, and in a
// command-line run the clock's lines in the result file and the run log.
class ClockRunReporter final : public command_run::RunReporter {
public:
    ClockRunReporter(state::AppContext& app, legacy::link::LinkServices& resultFiles,
                     DashboardProgress& bar, qint16 clockIndex)
        : m_app(app), m_resultFiles(resultFiles), m_bar(bar), m_clockIndex(clockIndex) {}

    void progress(const QString& line) override;
    void auditLine(const QString& line) override;
    void resultLine(const QString& message) override;
    void runLogLine(const QString& line) override;
    void noticeLine(const QString& line) override;
    void notCarriedOutLine(const QString& command, const QString& reason, bool answered) override;
    bool unattended() const override;
    void downloadAdvanced(qint64 served, qint64 claimed) override;

private:
    state::AppContext& m_app;
    legacy::link::LinkServices& m_resultFiles;
    DashboardProgress& m_bar;
    qint16 m_clockIndex;
};

} // namespace kl::comms
