#pragma once

#include <QString>

namespace kl::command_run {

// Where a command on one clock says what it does: the program's progress lines, the audit log
// and, in a command-line run, the clock's lines in the result file and the run log. The comms
// engine gives one for each clock it serves.
class RunReporter {
public:
    virtual ~RunReporter() = default;

    // A progress line: to the audit log and, with the time, at the top of the message log.
    virtual void progress(const QString& line) = 0;
    // A line of the audit log alone.
    virtual void auditLine(const QString& line) = 0;
    // A line about the clock in the command-line result file; nothing outside such a run.
    virtual void resultLine(const QString& message) = 0;
    // A line of the command-line run log; nothing outside such a run.
    virtual void runLogLine(const QString& line) = 0;
    // A run-log line the user must read though the command went on (why nothing is forgotten):
    // the run's end says it again on standard error; nothing outside a command-line run.
    virtual void noticeLine(const QString& line) { runLogLine(line); }
    // The run-log line that says why the clock did not carry out `command` (its name): the
    // family's `reason` or, without one, whether the clock `answered`. The run's end says it again
    // where the calling program reads first; nothing outside a command-line run.
    virtual void notCarriedOutLine(const QString& command, const QString& reason, bool answered) {
        Q_UNUSED(command);
        Q_UNUSED(reason);
        Q_UNUSED(answered);
    }
    // The command runs from the command line, where nothing may wait for a person.
    virtual bool unattended() const = 0;
    // A download from the clock took another block: `served` records so far, of the `claimed`
    // the clock announced (0 when it announced no count). A long download's progress shows by
    // it; nothing else depends on it.
    virtual void downloadAdvanced([[maybe_unused]] qint64 served, [[maybe_unused]] qint64 claimed) {
    }
};

} // namespace kl::command_run
