#pragma once

#include <functional>

#include "model/command_code.h"
#include "model/command_outcome.h"

namespace kl::state {
struct AppContext;
}
namespace kl::model {
struct ClockRecord;
}

namespace kl::legacy::commands {

// Sends every stored biometric template of a legacy clock's employees to the clock.
class TemplatePush {
public:
    virtual ~TemplatePush() = default;

    // Pushes the templates to the clock at `clockIndex`; the outcome is BioUploadFailed and
    // the result lines of the runs it makes.
    virtual void subSendAllBioImages(qint16 clockIndex) = 0;
};

// Stands in until the template push is built: the push is reported as not done and counts
// as failed (BioUploadFailed is set).
class NotBuiltTemplatePush final : public TemplatePush {
public:
    explicit NotBuiltTemplatePush(state::AppContext& app) : m_app(app) {}
    void subSendAllBioImages(qint16 clockIndex) override;

private:
    state::AppContext& m_app;
};

} // namespace kl::legacy::commands

namespace kl::legacy::commands {

using model::CommandCode;

// Runs one command on one clock as a run of its own, for the employee at an index of the
// employee table: the comms engine's single-command entry (subNewStartCommsToClkOnList). Returns
// what the command came to.
using SingleCommandRun = std::function<model::CommandOutcome(
    qint16 clockIndex, model::CommandCode command, qint32 employeeIndex)>;

// Gives a legacy clock the stored templates of every employee that belongs to it: polls the
// clock for its template format, then sends each template with its own UFD run. The outcome
// is BioUploadFailed (set when the poll or a template was not acknowledged) and the result
// lines of the runs.
class LegacyTemplatePush final : public legacy::commands::TemplatePush {
public:
    LegacyTemplatePush(state::AppContext& app, SingleCommandRun runCommand)
        : m_app(app), m_runCommand(std::move(runCommand)) {}

    // Each poll and template is a run of its own, made through `runCommand`; inside a run over
    // several clocks, that runner lends them the run's busy state.
    void subSendAllBioImages(qint16 clockIndex) override;

private:
    bool markEmployeesOf(const model::ClockRecord& clock);
    bool sendEmployeeTemplates(qint16 clockIndex, size_t employee, qint32 count);
    bool fail(qint64 number, const QString& description);

    state::AppContext& m_app;
    SingleCommandRun m_runCommand;
};

} // namespace kl::legacy::commands
