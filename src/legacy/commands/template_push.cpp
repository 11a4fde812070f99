#include "legacy/commands/template_push.h"

#include <limits>

#include "base/clock_message.h"
#include "base/file_helpers.h"
#include "base/log_writer.h"
#include "command_run/family_branch.h"
#include "legacy/commands/details_dispatch.h"
#include "legacy/commands/handler_support.h"
#include "legacy/link/result_lines.h"
#include "model/clock_record.h"
#include "settings/bio_file_names.h"
#include "settings/clock_names.h"
#include "settings/command_names.h"

namespace kl::legacy::commands {

namespace Command = model::Command;

namespace {

using namespace Qt::StringLiterals;

// The count field that says how many templates of the clock's format an employee has; none
// for a format that is not sent template by template.
const qint32 model::EmployeeRecord::*countFieldFor(const QString& templateType) {
    if (sameText(templateType, "ANSI378"_L1))
        return &model::EmployeeRecord::Ansi378Count;
    if (templateType.isEmpty())
        return &model::EmployeeRecord::ImageCount;
    return nullptr;
}

// The inputs of the next request carry the template state a request learned, as the program
// keeps it for the command after.
void carryFindings(command_run::CommandInputs& inputs, const model::ClockFindings& learned) {
    model::keepLearned(inputs.templateUserId, learned.templateUserId);
    model::keepLearned(inputs.templateType, learned.templateType);
    model::keepLearned(inputs.templateCount, learned.templateCount);
    model::keepLearned(inputs.templateIndex, learned.templateIndex);
    model::keepLearned(inputs.templateUploadFailed, learned.templateUploadFailed);
    model::keepLearned(inputs.recordsFileMode, learned.recordsFileMode);
}

// Why a clock that answered its poll is sent no template.
QString nothingToSendReason(const QString& templateType) {
    if (templateType.isEmpty())
        return u"Nothing to send: the clock named no template format when polled, and no "
               u"employee of it has a template without one"_s;
    if (!countFieldFor(templateType))
        return u"Nothing to send: templates of the clock's format %1 are not sent one by one"_s.arg(
            templateType);
    return u"Nothing to send: the clock's employees have no %1 templates"_s.arg(templateType);
}

} // namespace

bool TemplateRequests::send(model::CommandCode command, const command_run::CommandInputs& inputs,
                            model::CommandOutcome& outcome) {
    outcome = {};
    if (m_session.stopped())
        return false;
    const model::ClockRecord& clock = m_session.clock;
    command_run::CommandInputs request = inputs;
    // Where nobody watches, the poll goes without the payload only a person reads.
    bool endsRun = false;
    const bool built = !m_session.reporter.unattended() || command == Command::UploadTemplate;
    request.payload = built ? m_details.strGetExtraDetails(
                                  command, request, clock.SiteNumber + u'.' + clock.ClockNumber,
                                  outcome.learned, &endsRun)
                            : QString();
    if (endsRun)
        return false;
    m_session.reporter.auditLine(u"Command to Clock = "_s + settings::strGetCommmandName(command));
    model::ClockFindings learned = std::move(outcome.learned);
    outcome = sendUnlessUnusable(command, request);
    learned.add(outcome.learned);
    outcome.learned = std::move(learned);
    writeResultLines(command, outcome);
    return true;
}

// A clock whose record names no address it can be reached at is sent nothing, and says why.
model::CommandOutcome
TemplateRequests::sendUnlessUnusable(model::CommandCode command,
                                     const command_run::CommandInputs& inputs) {
    const model::ClockRecord& clock = m_session.clock;
    const QString unusable = m_branch.unusableAddressReason(clock);
    if (unusable.isEmpty()) {
        command_run::RunSession session(clock, m_session.clockIndex, command, m_session.cancel,
                                        m_session.reporter, inputs);
        return m_branch.sendCommand(session);
    }
    m_session.reporter.progress(
        base::clockMessage(clock.SiteNumber + u'.' + clock.ClockNumber, u"> "_s + unusable));
    m_session.reporter.resultLine(u"Not sent: "_s + unusable);
    model::CommandOutcome notSent;
    notSent.reason = unusable;
    return notSent;
}

// A command-line run names each request's result on the clock's lines, as it does a command's.
void TemplateRequests::writeResultLines(model::CommandCode command,
                                        const model::CommandOutcome& outcome) {
    if (!m_session.reporter.unattended() || !outcome.ranToEnd)
        return;
    if (!outcome.carriedOut)
        m_session.reporter.notCarriedOutLine(
            settings::strGetCommmandName(command),
            outcome.reason.isEmpty() ? outcome.resultText : outcome.reason, outcome.answered);
    m_session.reporter.resultLine(outcome.carriedOut ? u"Success"_s : u"FAILED!"_s);
}

// A failure reported on the way (no such clock, no templates folder, a card that is no number)
// ends the push without counting as a template not sent.
bool LegacyTemplatePush::subSendAllBioImages(const command_run::RunSession& session,
                                             TemplateRequestSender& requests,
                                             model::CommandOutcome& pushed) {
    m_requests = &requests;
    m_inputs = session.inputs;
    m_inputs.recordsFileMode = false;
    m_inputs.uploadInParts = false;
    m_lastSent = {};
    m_learned = {};
    m_nothingToSend.clear();
    m_pollFailure.clear();
    bool allSent = true;
    if (const model::ClockRecord* found = m_clocks.clockAt(session.clockIndex)) {
        // The push marks a copy of the employee table, which goes back with its marks when the
        // push ends, as the employee windows show them.
        m_employees = m_services.employeeTables.employees();
        allSent = sendTemplatesTo(*found);
        m_services.employeeTables.keepEmployees(std::move(m_employees));
    } else {
        fail(base::ErrorNumber::SubscriptOutOfRange,
             u"Subscript out of range: there is no clock %1"_s.arg(session.clockIndex));
    }
    pushed = std::move(m_lastSent);
    pushed.learned = std::move(m_learned);
    m_requests = nullptr;
    if (!allSent) {
        pushed.carriedOut = false;
        pushed.reason =
            m_pollFailure.isEmpty() ? u"Not every biometric template was sent"_s : m_pollFailure;
        return false;
    }
    if (!m_nothingToSend.isEmpty()) {
        // A clock that answered its poll and has no template waiting needs nothing: the push is
        // carried out, and says why nothing went.
        pushed.carriedOut = true;
        pushed.accepted = false;
        pushed.nothingToSend = m_nothingToSend;
        session.reporter.progress(base::clockMessage(session.clock, m_nothingToSend));
    }
    return allSent;
}

bool LegacyTemplatePush::sendTemplatesTo(const model::ClockRecord& clock) {
    if (!markEmployeesOf(clock))
        return true;
    QString failure;
    if (!base::subCreateFolder(settings::bioImagesFolder(m_services.settings), failure)) {
        fail(base::ErrorNumber::PathFileAccess, failure);
        return true;
    }
    if (!clock.Enabled)
        return true;

    const std::optional<QString> templateType = pollTemplateType();
    if (!templateType)
        return false;
    const auto countField = countFieldFor(*templateType);
    bool allSent = true;
    bool anyToSend = false;
    for (size_t e = 0; countField && e < m_employees.size(); ++e) {
        const model::EmployeeRecord& employee = m_employees[e];
        const qint32 count = employee.*countField;
        if (count <= 0 || !employee.Selected || employee.MarkedForClock)
            continue;
        anyToSend = true;
        if (!sendEmployeeTemplates(e, count, allSent))
            break;
    }
    if (!anyToSend)
        m_nothingToSend = nothingToSendReason(*templateType);
    return allSent;
}

// Polls the clock for the template format its reply tells (none when it holds no type); none
// when the poll went unanswered. An answered poll always tells the format, if only as none.
std::optional<QString> LegacyTemplatePush::pollTemplateType() {
    const std::optional<model::CommandOutcome> poll = send(Command::Poll, 0, {});
    if (!poll)
        return std::nullopt;
    if (!poll->carriedOut) {
        m_pollFailure = u"the poll before the templates was not carried out: "_s +
                        (poll->reason.isEmpty() ? poll->resultText : poll->reason);
        return std::nullopt;
    }
    return poll->learned.templateType;
}

// Sends one request with the inputs the requests before it left, `templateState` over them;
// none when it was not sent. What it learned goes on to the requests after it.
std::optional<model::CommandOutcome>
LegacyTemplatePush::send(model::CommandCode command, qint32 employeeIndex,
                         const model::ClockFindings& templateState) {
    m_learned.add(templateState);
    carryFindings(m_inputs, templateState);
    m_inputs.selectedEmployeeIndex = employeeIndex;
    model::CommandOutcome outcome;
    const bool sent = m_requests->send(command, m_inputs, outcome);
    m_learned.add(outcome.learned);
    carryFindings(m_inputs, outcome.learned);
    if (!sent)
        return std::nullopt;
    m_lastSent = outcome;
    return outcome;
}

bool LegacyTemplatePush::markEmployeesOf(const model::ClockRecord& clock) {
    QString address;
    QString failure;
    if (!settings::formatClockAddress(clock.SiteNumber, clock.ClockNumber, address, failure))
        return fail(base::ErrorNumber::TypeMismatch, failure);
    for (model::EmployeeRecord& employee : m_employees) {
        employee.Selected =
            employee.SiteClockMask.compare(settings::AllClocksAddress, Qt::CaseInsensitive) == 0 ||
            employee.SiteClockMask.compare(address, Qt::CaseInsensitive) == 0;
        if (employee.Selected)
            employee.MarkedForClock = false;
    }
    return true;
}

// Sends every template of the employee at `employee`, then marks every entry of the same
// card, so a card listed once per clock is sent once. False after a reported failure.
bool LegacyTemplatePush::sendEmployeeTemplates(size_t employee, qint32 count, bool& allSent) {
    const QString name = m_employees[employee].Name;
    const QString card = m_employees[employee].CardId;
    if (count > std::numeric_limits<qint16>::max())
        return fail(base::ErrorNumber::Overflow, u"Overflow: %1 templates"_s.arg(count));
    model::ClockFindings templateState;
    templateState.templateCount = static_cast<qint16>(count);
    if (!readFinding(readLong, card, templateState.templateUserId))
        return fail(base::ErrorNumber::TypeMismatch,
                    u"Type mismatch: card number \""_s + card + u'"');
    for (qint16 index = 0; index < count; ++index) {
        templateState.templateIndex = index;
        templateState.templateAvailable = 0;
        m_services.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                                   u"Sending "_s + name + u" ID:"_s + card + u" template "_s +
                                       QString::number(index + 1) + u" of "_s +
                                       QString::number(count));
        // Only the clock's acknowledgement accepts a template.
        const std::optional<model::CommandOutcome> sent =
            send(Command::UploadTemplate, qint32(employee), templateState);
        if (!sent || !sent->accepted)
            allSent = false;
    }
    m_learned.templateCount = templateState.templateCount;
    m_learned.templateUserId = templateState.templateUserId;
    m_learned.templateIndex = static_cast<qint16>(count);
    for (model::EmployeeRecord& other : m_employees) {
        if (other.CardId.compare(card, Qt::CaseInsensitive) == 0)
            other.MarkedForClock = true;
    }
    return true;
}

bool LegacyTemplatePush::fail(qint64 number, const QString& description) {
    handlerFailure(m_services.errors, u"subSendAllBioImages"_s, number, description);
    return false;
}

} // namespace kl::legacy::commands
