#pragma once

#include <QStringList>

#include "command_run/run_reporter.h"

namespace kl::test {

// A reporter that keeps every line a command says, each kind in a list of its own, for the
// test to read: no log, no result file, no run log.
class RecordingReporter final : public command_run::RunReporter {
public:
    explicit RecordingReporter(bool unattended = false) : m_unattended(unattended) {}

    void progress(const QString& line) override { progressLines << line; }
    void auditLine(const QString& line) override { auditLines << line; }
    void resultLine(const QString& message) override { resultLines << message; }
    void runLogLine(const QString& line) override { runLogLines << line; }
    bool unattended() const override { return m_unattended; }

    // Whether the command runs as from the command line, where nothing waits for a person.
    void setUnattended(bool unattended) { m_unattended = unattended; }

    QStringList progressLines;
    QStringList auditLines;
    QStringList resultLines;
    QStringList runLogLines;

private:
    bool m_unattended;
};

} // namespace kl::test
