#pragma once

#include "command_run/run_reporter.h"

namespace kl::state {
struct AppContext;
}
namespace kl::legacy::link {
class LinkServices;
}

namespace kl::comms {

// The reporter the per-clock dispatch gives the clock it serves: progress lines to the audit
// log and the message log, and in a command-line run the clock's lines in the result file and
// the run log.
class ClockRunReporter final : public command_run::RunReporter {
public:
    ClockRunReporter(state::AppContext& app, legacy::link::LinkServices& resultFiles,
                     qint16 clockIndex)
        : m_app(app), m_resultFiles(resultFiles), m_clockIndex(clockIndex) {}

    void progress(const QString& line) override;
    void auditLine(const QString& line) override;
    void resultLine(const QString& message) override;
    void runLogLine(const QString& line) override;
    void notCarriedOutLine(const QString& command, const QString& reason, bool answered) override;
    bool unattended() const override;

private:
    state::AppContext& m_app;
    legacy::link::LinkServices& m_resultFiles;
    qint16 m_clockIndex;
};

} // namespace kl::comms
