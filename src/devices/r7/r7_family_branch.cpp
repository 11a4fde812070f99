#include "devices/r7/r7_family_branch.h"

#include "base/clock_message.h"
#include "device_common/clock_address_check.h"
#include "device_common/clock_list_builders.h"
#include "device_common/template_file_reader.h"
#include "devices/r7/r7_clockings.h"
#include "devices/r7/r7_device_settings.h"
#include "devices/r7/r7_firmware.h"
#include "devices/r7/r7_maintenance.h"
#include "devices/r7/r7_poll.h"
#include "devices/r7/r7_posts.h"
#include "devices/r7/r7_reads.h"
#include "devices/r7/r7_records.h"
#include "devices/r7/r7_relay_events.h"
#include "devices/r7/r7_sync.h"
#include "devices/r7/r7_version.h"
#include "legacy/link/clock_table_link.h"
#include "legacy/link/link_services.h"
#include "legacy/link/result_lines.h"
#include "model/command_code.h"
#include "model/device_family.h"
#include "settings/clock_lines.h"
#include "settings/command_names.h"
#include "state/app_context.h"

namespace kl::devices::r7 {

namespace Command = model::Command;

namespace {

using namespace Qt::StringLiterals;

// A clock's text in a comma-separated result line.
QString resultField(QString text) {
    return text.remove(u',').remove(u'\r').remove(u'\n');
}

} // namespace

QString R7FamilyBranch::unusableAddressReason(const model::ClockRecord& clock) const {
    return device_common::unusableHttpAddressReason(clock);
}

model::CommandOutcome R7FamilyBranch::sendCommand(command_run::RunSession& session) {
    const qint16 clockIndex = session.clockIndex;
    const model::CommandCode command = session.command;
    if (m_app.flags.UnattendedMode) {
        writeResultLine(clockIndex, settings::strGetCommmandName(command));
        writeResultLine(clockIndex, u"Processing..."_s);
    }
    // Every request of the clock carries its web credentials.
    settings::openWebCredentials(m_app, m_app.ClockTable[size_t(clockIndex)]);
    R7Call call{m_app, session, m_app.ClockTable[size_t(clockIndex)], {}, false, NoStatus};
    bool known = true;
    m_app.lamps.subShowClockSendLight();
    const bool succeeded = runOperation(call, command, known);
    // The firmware read goes back to the clock's record, where a later firmware upload looks
    // for it; a clock the settings took away meanwhile has no record to take it.
    if (model::isClockIndex(m_app.ClockTable, clockIndex))
        m_app.ClockTable[size_t(clockIndex)].FirmwareVersion = call.clock.FirmwareVersion;
    if (!known) {
        showLine(u"Skipped command not supported on "_s +
                 model::deviceFamilyText(model::DeviceFamily::R7));
        return model::CommandOutcome::skippedCommand();
    }
    const model::CommandOutcome outcome = reportOutcome(call, command, succeeded);
    if (succeeded && m_app.flags.UnattendedMode) {
        const model::R7VersionInfo& version = m_app.R7Version;
        if (command == Command::GetVersion)
            writeResultLine(clockIndex, u"Version:FWV="_s + resultField(version.Firmware) +
                                            u"~CMP="_s + resultField(version.BuildDate) +
                                            u"~CLIENT="_s + resultField(version.Dealer));
        if (command == Command::ReadSettings)
            writeResultLine(clockIndex, u"SerialNumber:"_s + resultField(m_app.run.ClockReplyText));
    }
    return outcome;
}

bool R7FamilyBranch::runOperation(R7Call& call, model::CommandCode command, bool& known) {
    QString url;
    switch (command) {
    case Command::Poll: {
        model::R7PollResult poll;
        return blnR7PollDevice(call, url, poll);
    }
    case Command::GetVersion:
        return blnR7GetVersion(call, url, m_app.R7Version);
    case Command::DownloadNoClear:
        return blnR7GetClockingsWithClear(m_clockings, call, url, false);
    case Command::DownloadWithClear:
        return blnR7GetClockingsWithClear(m_clockings, call, url, true);
    case Command::ReadSettings: {
        QString serial;
        const bool read = blnR7GetClockSettings(call, url, serial);
        if (read)
            m_app.run.ClockReplyText = serial;
        return read;
    }
    case Command::GetStatus: {
        const bool read = blnR7GetStatus(call, url);
        if (read)
            m_app.run.ClockReplyText = call.resultText.trimmed();
        return read;
    }
    case Command::UploadEmployees:
        return uploadEmployees(call);
    case Command::UploadJobs:
        return uploadJobs(call);
    default:
        return runDeviceOperation(call, command, known);
    }
}

bool R7FamilyBranch::runDeviceOperation(R7Call& call, model::CommandCode command, bool& known) {
    switch (command) {
    case Command::SetTime:
        return blnR7SetDateTime(call);
    case Command::SetDaylightSaving:
        return blnR7SetDaylightSavings(call);
    case Command::ActivateRemoteRelay: {
        // The clocks have one relay channel of their own.
        const QString& channel = m_app.settings.RemoteRelayChannel;
        known = channel == u"0"_s || channel == u"1"_s;
        return known && blnR7ActivateRelay(call);
    }
    case Command::SetModel:
        return blnR7SetModel(call, m_app.R7Model.Model);
    case Command::SetDealer:
        return blnR7SetDealer(call);
    case Command::SetDdmmAccess:
        return blnR7SetDDMM_Access(call, m_app.R7Model.AllowDDMMAccess);
    default:
        return runProfileOperation(call, command, known);
    }
}

bool R7FamilyBranch::runProfileOperation(R7Call& call, model::CommandCode command, bool& known) {
    model::EmployeeRecord& employee = m_app.CurrentEmployee;
    const QString user = u"User#"_s + employee.CardId;
    const auto done = [&](bool succeeded, const QString& text) {
        if (succeeded)
            call.resultText = text;
        return succeeded;
    };
    switch (command) {
    case Command::DeleteTemplate:
        return done(blnR7DeleteFinger(call, employee.CardId), user + u" profile deleted"_s);
    case Command::TemplateNotValid:
        return done(blnR7PostUserNotRequired(call, employee.CardId),
                    user + u" profile acknowledged"_s);
    case Command::TemplateNotAvailable: {
        employee.CardId = QString::number(m_app.run.TemplateUserId);
        return done(blnR7PostUserNotAvailable(call, employee.CardId),
                    u"User#"_s + employee.CardId + u" profile not available"_s);
    }
    case Command::UploadTemplate:
        return uploadProfile(call);
    case Command::DownloadTemplates:
        return done(blnR7GetEmployeeProfile(call, employee, employee.CardId, true, true),
                    u"Downloaded "_s + user + u" finger tempate"_s);
    case Command::RequestTemplateAvailable: {
        m_app.run.TemplateCount = 0;
        const bool read = blnR7GetEmployeeProfile(call, employee, employee.CardId, false, false);
        if (read && employee.Ansi378PlusCount > 0)
            m_app.run.TemplateAvailable = 1;
        return done(read, user + u" profile request"_s);
    }
    case Command::TemplateInformation: {
        m_app.run.TemplateCount = 0;
        const bool read = blnR7GetEmployeeProfile(call, employee, employee.CardId, false, false);
        if (read) {
            m_app.run.TemplateAvailable = 1;
            m_app.run.TemplateCount = 1;
        }
        return done(read, user + u" profile available"_s);
    }
    default:
        return runMaintenanceOperation(call, command, known);
    }
}

bool R7FamilyBranch::runMaintenanceOperation(R7Call& call, model::CommandCode command,
                                             bool& known) {
    switch (command) {
    case Command::SetRelayEvents:
        return uploadRelayEvents(call);
    case Command::SoftReset:
        return blnR7RebootDevice(call);
    case Command::FirmwareUpload:
        return blnR7UpdateFirmwareNotification(call);
    case Command::DeleteFirmwareFile:
        return blnR7DeleteFirmware(call);
    case Command::PutFirmwareFile:
        return blnR7PutFirmware(call);
    case Command::RemoveAdministrators:
        return blnR7RemoveAdmin(call);
    case Command::DeleteLogo:
        return blnR7DeleteLogo(call);
    default:
        known = false;
        return false;
    }
}

bool R7FamilyBranch::uploadProfile(R7Call& call) {
    model::CommsRunState& run = m_app.run;
    const QString user = QString::number(run.TemplateUserId);
    // The clocks keep whole profiles: the employee's stored profile is what goes.
    run.TemplateType = u"ANSI378+"_s;
    if (!device_common::blnReadPacketFromBioFile(m_app, user)) {
        call.resultText = u"No stored profile of User#"_s + user + u": nothing sent"_s;
        return false;
    }
    if (!blnR7PostEmployeeProfile(call, m_app.CurrentEmployee))
        return false;
    call.resultText = u"Uploaded User#"_s + m_app.CurrentEmployee.CardId + u" finger tempate"_s;
    return true;
}

bool R7FamilyBranch::uploadEmployees(R7Call& call) {
    std::vector<model::EmployeeRecord> employees;
    if (!device_common::blnBuildClockEmployees(m_app, call.clock, employees)) {
        call.resultText = u"Employee.txt could not be read: nothing sent"_s;
        return false;
    }
    return blnR7UploadEmployees(call, employees);
}

bool R7FamilyBranch::uploadJobs(R7Call& call) {
    std::vector<model::JobRecord> jobs;
    if (!device_common::blnBuildClockJobs(m_app, call.clock, jobs)) {
        call.resultText = u"JobCosting.txt could not be read: nothing sent"_s;
        return false;
    }
    return blnR7UploadJobs(call, jobs);
}

bool R7FamilyBranch::uploadRelayEvents(R7Call& call) {
    std::vector<device_common::RelayEventRecord> events;
    // Without its list the clock keeps the schedule it has: nothing is cleared.
    if (!device_common::blnBuildClockRelayEvents(m_app, call.clock, events)) {
        call.resultText = u"Relay.txt could not be read: nothing sent"_s;
        return false;
    }
    return blnR7UploadRelayEvents(call, events);
}

// A poll asks nothing of the clock to accept; every other operation that succeeded was
// accepted.
model::CommandOutcome R7FamilyBranch::reportOutcome(const R7Call& call, model::CommandCode command,
                                                    bool succeeded) {
    model::CommandOutcome outcome;
    outcome.download = call.download;
    if (!succeeded) {
        // An operation that stopped before asking, or knows why nothing came, says so.
        const bool silent = !call.answered && call.resultText.isEmpty();
        outcome.reason = !silent ? withLoginAdvice(call.resultText, call.status)
                         : !call.unansweredReason.isEmpty() ? call.unansweredReason
                                                            : u"Timed Out"_s;
        showLine(u"> "_s + outcome.reason);
        return outcome;
    }
    m_app.lamps.subShowClockReceiveLight();
    outcome.carriedOut = true;
    outcome.accepted = command != Command::Poll;
    outcome.resultText = call.resultText;
    showLine(call.resultText);
    return outcome;
}

void R7FamilyBranch::showLine(const QString& text) {
    state::subShowProgressInfo(m_app, base::clockMessage(m_app.run.ClockLabel, text), false);
}

void R7FamilyBranch::writeResultLine(qint16 clockIndex, const QString& message) {
    legacy::link::writeClockResultLine(
        legacy::link::ClockTableLink(m_app.ClockTable, m_app.settings, m_app.ExtDbSettings,
                                     m_app.reporter),
        m_resultFiles, clockIndex, message);
}

} // namespace kl::devices::r7
