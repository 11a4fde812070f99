#pragma once

#include <functional>
#include <vector>

#include "command_run/family_services.h"
#include "legacy/link/link_clock_table.h"
#include "legacy/link/link_progress.h"
#include "model/command_code.h"
#include "model/command_outcome.h"
#include "model/comms_run_state.h"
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
    NotBuiltTemplatePush(model::CommsRunState& run, legacy::link::LinkProgress& progress)
        : m_run(run), m_progress(progress) {}
    void subSendAllBioImages(qint16 clockIndex) override;

private:
    model::CommsRunState& m_run;
    legacy::link::LinkProgress& m_progress;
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
    // `clocks` is the program's clock table.
    LegacyTemplatePush(const command_run::FamilyServices& services, model::CommsRunState& run,
                       const legacy::link::LinkClockTable& clocks, SingleCommandRun runCommand)
        : m_services(services), m_run(run), m_clocks(clocks), m_runCommand(std::move(runCommand)) {}

    // Each poll and template is a run of its own, made through `runCommand`; inside a run over
    // several clocks, that runner lends them the run's busy state.
    void subSendAllBioImages(qint16 clockIndex) override;

private:
    void sendTemplatesTo(qint16 clockIndex, const model::ClockRecord& clock);
    bool markEmployeesOf(const model::ClockRecord& clock);
    bool sendEmployeeTemplates(qint16 clockIndex, size_t employee, qint32 count);
    bool fail(qint64 number, const QString& description);

    const command_run::FamilyServices m_services;
    model::CommsRunState& m_run;
    const legacy::link::LinkClockTable& m_clocks;
    SingleCommandRun m_runCommand;
    // The employee table as the push found it, marked for the clock in hand: who belongs to it
    // and whose templates went.
    std::vector<model::EmployeeRecord> m_employees;
};

} // namespace kl::legacy::commands
