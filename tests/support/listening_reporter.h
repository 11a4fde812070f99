#pragma once

#include <functional>

#include "command_run/run_reporter.h"
#include "support/recording_reporter.h"

namespace kl::test {

// A recording reporter that also tells the test of each progress line as it is said, so that a
// test can act at a step of a command (STOP, a failing folder, the clock moving on).
class ListeningReporter final : public command_run::RunReporter {
public:
    explicit ListeningReporter(RecordingReporter& lines) : m_lines(lines) {}

    void progress(const QString& line) override {
        m_lines.progress(line);
        if (onProgress)
            onProgress(line);
    }
    void auditLine(const QString& line) override { m_lines.auditLine(line); }
    void resultLine(const QString& message) override { m_lines.resultLine(message); }
    void runLogLine(const QString& line) override { m_lines.runLogLine(line); }
    bool unattended() const override { return m_lines.unattended(); }

    std::function<void(const QString& line)> onProgress;

private:
    RecordingReporter& m_lines;
};

} // namespace kl::test
