#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "command_run/family_services.h"
#include "legacy/link/link_clock_table.h"
#include "legacy/link/link_progress.h"
#include "model/clock_findings.h"
#include "model/command_code.h"
#include "model/command_outcome.h"
namespace kl::model {
struct ClockRecord;
}

namespace kl::legacy::commands {

// Sends every stored biometric template of a legacy clock's employees to the clock.
class TemplatePush {
public:
    virtual ~TemplatePush() = default;

    // Pushes the templates to the clock at `clockIndex`, with the result lines of the runs it
    // makes; false when the poll or a template was not acknowledged. The template state the
    // push leaves (the last employee's user, count and index) goes to `learned`.
    virtual bool subSendAllBioImages(qint16 clockIndex, model::ClockFindings& learned) = 0;
};

// Stands in until the template push is built: the push is reported as not done and counts
// as failed.
class NotBuiltTemplatePush final : public TemplatePush {
public:
    explicit NotBuiltTemplatePush(legacy::link::LinkProgress& progress) : m_progress(progress) {}
    bool subSendAllBioImages(qint16 clockIndex, model::ClockFindings& learned) override;

private:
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

// A SingleCommandRun of the template push, made once the program keeps `templateState` as its
// template state: the template the command is about.
using TemplateCommandRun = std::function<model::CommandOutcome(
    qint16 clockIndex, model::CommandCode command, qint32 employeeIndex,
    const model::ClockFindings& templateState)>;

// Gives a legacy clock the stored templates of every employee that belongs to it: polls the
// clock for its template format, then sends each template with its own UFD run. The outcome
// says whether the poll and every template were acknowledged; the runs write their result
// lines.
class LegacyTemplatePush final : public legacy::commands::TemplatePush {
public:
    // `clocks` is the program's clock table.
    LegacyTemplatePush(const command_run::FamilyServices& services,
                       const legacy::link::LinkClockTable& clocks, TemplateCommandRun runCommand)
        : m_services(services), m_clocks(clocks), m_runCommand(std::move(runCommand)) {}

    // Each poll and template is a run of its own, made through `runCommand`; inside a run over
    // several clocks, that runner lends them the run's busy state.
    bool subSendAllBioImages(qint16 clockIndex, model::ClockFindings& learned) override;

private:
    bool sendTemplatesTo(qint16 clockIndex, const model::ClockRecord& clock,
                         model::ClockFindings& learned);
    bool markEmployeesOf(const model::ClockRecord& clock);
    bool sendEmployeeTemplates(qint16 clockIndex, size_t employee, qint32 count,
                               model::ClockFindings& learned, bool& allSent);
    std::optional<QString> pollTemplateType(qint16 clockIndex);
    bool fail(qint64 number, const QString& description);

    const command_run::FamilyServices m_services;
    const legacy::link::LinkClockTable& m_clocks;
    TemplateCommandRun m_runCommand;
    // The employee table as the push found it, marked for the clock in hand: who belongs to it
    // and whose templates went.
    std::vector<model::EmployeeRecord> m_employees;
};

} // namespace kl::legacy::commands
