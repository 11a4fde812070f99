#pragma once

#include <vector>

#include "command_run/family_services.h"
#include "command_run/run_session.h"
#include "legacy/link/link_clock_table.h"
#include "model/clock_findings.h"
#include "model/command_code.h"
#include "model/command_outcome.h"

namespace kl::command_run {
class FamilyBranch;
}
namespace kl::model {
struct ClockRecord;
}

namespace kl::legacy::commands {

class DetailsDispatch;

// Where a template push sends its requests, one at a time.
class TemplateRequestSender {
public:
    virtual ~TemplateRequestSender() = default;
    // Sends `command` with `inputs`; `outcome` becomes what it came to, with what its payload's
    // builder learned before what the clock's replies did. False when it was not sent: STOP was
    // pressed, or its payload could not be made (`outcome` then holds only the builder's
    // findings).
    virtual bool send(model::CommandCode command, const command_run::CommandInputs& inputs,
                      model::CommandOutcome& outcome) = 0;
};

// The requests of a template push to the clock of a session, each sent as a command of its own:
// its payload built from its inputs (the poll's only where someone may watch it), the audit line
// that names it, the legacy family's branch to send it, and in a command-line run the clock's
// result lines for it.
class TemplateRequests final : public TemplateRequestSender {
public:
    TemplateRequests(DetailsDispatch& details, command_run::FamilyBranch& legacyBranch,
                     const command_run::RunSession& session)
        : m_details(details), m_branch(legacyBranch), m_session(session) {}

    bool send(model::CommandCode command, const command_run::CommandInputs& inputs,
              model::CommandOutcome& outcome) override;

private:
    model::CommandOutcome sendUnlessUnusable(model::CommandCode command,
                                             const command_run::CommandInputs& inputs);
    void writeResultLines(model::CommandCode command, const model::CommandOutcome& outcome);

    DetailsDispatch& m_details;
    command_run::FamilyBranch& m_branch;
    const command_run::RunSession& m_session;
};

// Gives a legacy clock the stored templates of every employee that belongs to it: polls the
// clock for its template format, then sends each template with its own UFD request. Each request
// is given the template state the requests before it left, as the program would keep it.
class LegacyTemplatePush {
public:
    // `clocks` is the program's clock table.
    LegacyTemplatePush(const command_run::FamilyServices& services,
                       const legacy::link::LinkClockTable& clocks)
        : m_services(services), m_clocks(clocks) {}

    // Pushes the templates to the clock of `session` through `requests`; false when the poll or
    // a template was not acknowledged. `pushed` becomes the outcome of the last request sent
    // (none when none was), with what every request learned in turn and the template state the
    // push leaves (the last employee's user, count and index); a push whose clock answered its
    // poll but has no template for it makes it one carried out that says why ("Nothing to
    // send"), and one whose poll was not carried out makes it one not carried out with the
    // poll's reason.
    bool subSendAllBioImages(const command_run::RunSession& session,
                             TemplateRequestSender& requests, model::CommandOutcome& pushed);

private:
    bool sendTemplatesTo(const model::ClockRecord& clock);
    bool markEmployeesOf(const model::ClockRecord& clock);
    bool sendEmployeeTemplates(size_t employee, qint32 count, bool& allSent);
    std::optional<QString> pollTemplateType();
    std::optional<model::CommandOutcome> send(model::CommandCode command, qint32 employeeIndex,
                                              const model::ClockFindings& templateState);
    bool fail(qint64 number, const QString& description);

    const command_run::FamilyServices m_services;
    const legacy::link::LinkClockTable& m_clocks;
    // The employee table as the push found it, marked for the clock in hand: who belongs to it
    // and whose templates went.
    std::vector<model::EmployeeRecord> m_employees;
    // The push in hand: its requests, the inputs the next one starts from, the outcome of the
    // last one sent and what all of them learned.
    TemplateRequestSender* m_requests = nullptr;
    command_run::CommandInputs m_inputs;
    model::CommandOutcome m_lastSent;
    model::ClockFindings m_learned;
    // Why the clock, which answered its poll, was sent no template; empty when one went.
    QString m_nothingToSend;
    // Why the poll that starts the push was not carried out; empty when it was.
    QString m_pollFailure;
};

} // namespace kl::legacy::commands
