#include "legacy/commands/template_push.h"

#include <limits>

#include "base/clock_message.h"
#include "base/file_helpers.h"
#include "base/log_writer.h"
#include "legacy/commands/handler_support.h"
#include "model/clock_record.h"
#include "model/command_code.h"
#include "settings/bio_file_names.h"
#include "settings/clock_names.h"

namespace kl::legacy::commands {

bool NotBuiltTemplatePush::subSendAllBioImages(qint16 clockIndex, model::ClockFindings&) {
    m_progress.show(QStringLiteral("The biometric template push is not built yet: templates not "
                                   "sent to clock index ") +
                    QString::number(clockIndex));
    return false;
}

} // namespace kl::legacy::commands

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

} // namespace

// A failure reported on the way (no such clock, no templates folder, a card that is no number)
// ends the push without counting as a template not sent.
bool LegacyTemplatePush::subSendAllBioImages(qint16 clockIndex, model::ClockFindings& learned) {
    const model::ClockRecord* found = m_clocks.clockAt(clockIndex);
    if (!found) {
        fail(base::ErrorNumber::SubscriptOutOfRange,
             u"Subscript out of range: there is no clock %1"_s.arg(clockIndex));
        return true;
    }
    // The push marks a copy of the employee table, which goes back with its marks when the
    // push ends, as the employee windows show them.
    m_employees = m_services.employeeTables.employees();
    const bool allSent = sendTemplatesTo(clockIndex, *found, learned);
    m_services.employeeTables.keepEmployees(std::move(m_employees));
    return allSent;
}

bool LegacyTemplatePush::sendTemplatesTo(qint16 clockIndex, const model::ClockRecord& clock,
                                         model::ClockFindings& learned) {
    if (!markEmployeesOf(clock))
        return true;
    QString failure;
    if (!base::subCreateFolder(settings::bioImagesFolder(m_services.settings), failure)) {
        fail(base::ErrorNumber::PathFileAccess, failure);
        return true;
    }
    if (!clock.Enabled)
        return true;

    const std::optional<QString> templateType = pollTemplateType(clockIndex);
    if (!templateType)
        return false;
    const auto countField = countFieldFor(*templateType);
    if (!countField)
        return true;
    bool allSent = true;
    for (size_t e = 0; e < m_employees.size(); ++e) {
        const model::EmployeeRecord& employee = m_employees[e];
        const qint32 count = employee.*countField;
        if (count > 0 && employee.Selected && !employee.MarkedForClock &&
            !sendEmployeeTemplates(clockIndex, e, count, learned, allSent))
            break;
    }
    return allSent;
}

// Polls the clock for the template format its reply tells (none when it holds no type); none
// when the poll went unanswered. An answered poll always tells the format, if only as none.
std::optional<QString> LegacyTemplatePush::pollTemplateType(qint16 clockIndex) {
    const model::CommandOutcome poll = m_runCommand(clockIndex, Command::Poll, 0, {});
    if (!poll.carriedOut)
        return std::nullopt;
    return poll.learned.templateType;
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
bool LegacyTemplatePush::sendEmployeeTemplates(qint16 clockIndex, size_t employee, qint32 count,
                                               model::ClockFindings& learned, bool& allSent) {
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
        if (!m_runCommand(clockIndex, Command::UploadTemplate, qint32(employee), templateState)
                 .accepted)
            allSent = false;
    }
    learned.templateCount = templateState.templateCount;
    learned.templateUserId = templateState.templateUserId;
    learned.templateIndex = static_cast<qint16>(count);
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
