/*
 * Runs one command against an R7-series clock. sendCommand writes the command's name to the result
 * file, opens the clock's web login into an R7Call, and passes the command down a chain of
 * switches until one of them takes it. The chain is runOperation, then runDeviceOperation,
 * runProfileOperation and runMaintenanceOperation. A command no switch takes, or a relay command
 * on another channel, clears `known` and ends as skipped with nothing sent. After the operation
 * the firmware text goes back to the clock record, and reportOutcome turns the call's answer,
 * status and texts into the outcome and the message line. Profile commands work on a copy of the
 * employee in transfer and write it back afterwards.
 */
#include "devices/r7/r7_family_branch.h"

#include "base/clock_message.h"
#include "base/status_lamps.h"
#include "device_common/clock_address_check.h"
#include "device_common/clock_list_builders.h"
#include "device_common/download_verdict.h"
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
#include "model/command_code.h"
#include "model/device_family.h"
#include "model/r7_model_settings.h"
#include "model/r7_version_info.h"
#include "settings/command_names.h"

namespace kl::devices::r7 {

namespace Command = model::Command;

namespace {

using namespace Qt::StringLiterals;

// A clock's text in a comma-separated result line.
QString resultField(QString text) {
    // Drops commas and line breaks so one clock's text can neither split the line nor add a field:
    // "1.2,3\r\n" becomes "1.23".
    return text.remove(u',').remove(u'\r').remove(u'\n');
}

// The clock's firmware version once the command ran: what a version read found (nothing when
// it found nothing), else what the clock's record held.
QString firmwareAfter(const command_run::RunSession& session, bool succeeded,
                      const model::R7VersionInfo& version) {
    // Only a version read changes the firmware. Any other command hands back the record's own
    // value, so the write-back in sendCommand leaves it unchanged. A failed version read gives an
    // empty text, which clears what the record held.
    if (session.command != Command::GetVersion)
        return session.clock.FirmwareVersion;
    return succeeded ? version.Firmware : QString();
}

} // namespace

QString R7FamilyBranch::unusableAddressReason(const model::ClockRecord& clock) const {
    return device_common::unusableHttpAddressReason(clock);
}

model::CommandOutcome R7FamilyBranch::sendCommand(command_run::RunSession& session) {
    const model::CommandCode command = session.command;
    command_run::RunReporter& reporter = session.reporter;
    // The command's name and "Processing..." reach the result file before anything is sent, so
    // they are there whatever the operation comes to.
    reporter.resultLine(settings::strGetCommmandName(command));
    reporter.resultLine(u"Processing..."_s);
    model::CommandOutcome outcome;
    // The call writes what it learns (reply text, template counts and type) into outcome.learned,
    // and sendCommand returns that outcome.
    R7Call call{m_services, m_facts, session, openedLogin(session.clock), outcome.learned};
    // The dispatch chain clears this when the command has no R7 operation. It stays true for every
    // command a switch takes, whether that command then succeeds or fails.
    bool known = true;
    m_services.lamps.subShowClockSendLight();
    const bool succeeded = runOperation(call, command, known, outcome.download);
    // The firmware read goes back to the clock's record, where a later firmware upload looks
    // for it.
    m_services.clockRecords.keepClockFirmware(session.clockIndex,
                                              firmwareAfter(session, succeeded, m_facts.version));
    // This is checked after the firmware write-back, so a skipped command still leaves the record
    // as firmwareAfter gave it. A skipped command gets no reportOutcome and no detail lines.
    if (!known) {
        showLine(call, u"Skipped command not supported on "_s +
                           model::deviceFamilyText(model::DeviceFamily::R7));
        return outcome.asSkipped();
    }
    reportOutcome(call, command, succeeded, outcome);
    if (succeeded) {
        const model::R7VersionInfo& version = m_facts.version;
        // The three fields are joined by "~" after resultField has cleaned each one. Firmware
        // "1.0.5" and build "b12" with an empty dealer give "Version:FWV=1.0.5~CMP=b12~CLIENT=".
        if (command == Command::GetVersion)
            reporter.resultLine(u"Version:FWV="_s + resultField(version.Firmware) + u"~CMP="_s +
                                resultField(version.BuildDate) + u"~CLIENT="_s +
                                resultField(version.Dealer));
        // replyText holds a value here, because runOperation sets it to the serial whenever the
        // settings read succeeds.
        if (command == Command::ReadSettings)
            reporter.resultLine(u"SerialNumber:"_s + resultField(*outcome.learned.replyText));
    }
    return outcome;
}

// Every request of the clock carries its web login, which the clock table keeps sealed.
R7Login R7FamilyBranch::openedLogin(const model::ClockRecord& clock) const {
    // The login is opened on a copy, so the session's record keeps its sealed credentials.
    model::ClockRecord opened = clock;
    m_services.clockRecords.openWebCredentials(opened);
    return {opened.UserName, opened.Password};
}

bool R7FamilyBranch::runOperation(R7Call& call, model::CommandCode command, bool& known,
                                  std::optional<model::DownloadVerdict>& download) {
    QString url;
    // Commands fall through four switches in turn, each default handing on to the next. Only
    // runMaintenanceOperation's default marks a command unknown.
    switch (command) {
    case Command::Poll: {
        model::R7PollResult poll;
        // The poll's result is not kept: the call's success alone answers a poll.
        return blnR7PollDevice(call, url, poll);
    }
    case Command::GetVersion:
        return blnR7GetVersion(call, url, m_facts.version);
    case Command::DownloadNoClear:
    case Command::DownloadWithClear: {
        // Only a download with clear reports the clockings left on the clock. The verdict is
        // passed on for both kinds of download.
        const bool clear = command == Command::DownloadWithClear;
        R7Download done;
        const bool downloaded = blnR7GetClockingsWithClear(m_clockings, call, url, clear, done);
        download = done.verdict;
        if (clear)
            sayUnnamedLeft(call, download, done.unnamedLeft);
        return downloaded;
    }
    case Command::ReadSettings: {
        QString serial;
        // The serial becomes the learned reply text only on success, and sendCommand then writes
        // it as the "SerialNumber:" line.
        const bool read = blnR7GetClockSettings(call, url, serial);
        if (read)
            call.learned.replyText = serial;
        return read;
    }
    case Command::GetStatus: {
        const bool read = blnR7GetStatus(call, url);
        // The status read's text, trimmed, becomes the learned reply.
        if (read)
            call.learned.replyText = call.resultText.trimmed();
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
        const QString& channel = m_services.settings.RemoteRelayChannel;
        // Any channel other than "0" or "1" marks the command unknown, so it is reported as
        // skipped. The && keeps the request from being sent in that case.
        known = channel == u"0"_s || channel == u"1"_s;
        return known && blnR7ActivateRelay(call);
    }
    case Command::SetModel:
        return blnR7SetModel(call, m_facts.model.Model);
    case Command::SetDealer:
        return blnR7SetDealer(call);
    case Command::SetDdmmAccess:
        return blnR7SetDDMM_Access(call, m_facts.model.AllowDDMMAccess);
    default:
        return runProfileOperation(call, command, known);
    }
}

bool R7FamilyBranch::runProfileOperation(R7Call& call, model::CommandCode command, bool& known) {
    // The profile a command reads or fills goes back as the one in transfer, which the employee
    // windows show after.
    model::EmployeeRecord employee = m_services.employeeInTransfer.employee();
    // This is built from the CardId as read, before any case changes it.
    const QString user = u"User#"_s + employee.CardId;
    // Every profile case except upload ends here. The employee, as the operation left it, goes
    // back to the transfer slot whether or not the request succeeded. The result text is set only
    // on success, so a failure keeps the operation's own reason.
    const auto done = [&](bool succeeded, const QString& text) {
        m_services.employeeInTransfer.keepEmployee(employee);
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
        // This case posts for the run's template user rather than the employee in transfer, so it
        // builds its text from the new CardId instead of `user`.
        employee.CardId = QString::number(call.session.inputs.templateUserId);
        return done(blnR7PostUserNotAvailable(call, employee.CardId),
                    u"User#"_s + employee.CardId + u" profile not available"_s);
    }
    case Command::UploadTemplate:
        // uploadProfile reads and keeps the employee itself, so it does not go through done.
        return uploadProfile(call);
    case Command::DownloadTemplates:
        return done(blnR7GetEmployeeProfile(call, employee, employee.CardId, true, true),
                    u"Downloaded "_s + user + u" finger tempate"_s);
    case Command::RequestTemplateAvailable: {
        // Reset before the read so that a failed read reports no templates.
        call.learned.templateCount = 0;
        const bool read = blnR7GetEmployeeProfile(call, employee, employee.CardId, false, false);
        // Marked available only when the read profile holds at least one ANSI 378+ template. A
        // count of 0 leaves templateAvailable as it was.
        if (read && employee.Ansi378PlusCount > 0)
            call.learned.templateAvailable = 1;
        return done(read, user + u" profile request"_s);
    }
    case Command::TemplateInformation: {
        call.learned.templateCount = 0;
        const bool read = blnR7GetEmployeeProfile(call, employee, employee.CardId, false, false);
        // Any successful read counts as one available template, whatever the profile holds.
        if (read) {
            call.learned.templateAvailable = 1;
            call.learned.templateCount = 1;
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
        // This is the end of the chain: a command no switch took is reported as skipped, with
        // nothing sent.
        known = false;
        return false;
    }
}

bool R7FamilyBranch::uploadProfile(R7Call& call) {
    // The user comes from the run's template inputs, not from the employee in transfer.
    const QString user = QString::number(call.session.inputs.templateUserId);
    // The clocks keep whole profiles: the employee's stored profile is what goes.
    call.learned.templateType = u"ANSI378+"_s;
    // The profile's text, read with the employee it fills: the employee is what goes.
    model::EmployeeRecord employee = m_services.employeeInTransfer.employee();
    QString profile;
    const bool read = device_common::blnReadPacketFromBioFile(
        m_services.settings, m_services.keys, m_services.errors,
        {user, *call.learned.templateType, call.session.inputs.templateIndex}, employee, profile);
    // Written back even when the read fails, so whatever the reader filled in stays with the
    // transfer.
    m_services.employeeInTransfer.keepEmployee(employee);
    // Without a stored profile no request is made.
    if (!read) {
        call.resultText = u"No stored profile of User#"_s + user + u": nothing sent"_s;
        return false;
    }
    if (!blnR7PostEmployeeProfile(call, employee))
        return false;
    // The text uses the employee's CardId as it stands after the file read.
    call.resultText = u"Uploaded User#"_s + employee.CardId + u" finger tempate"_s;
    return true;
}

bool R7FamilyBranch::uploadEmployees(R7Call& call) {
    std::vector<model::EmployeeRecord> employees;
    // A list that cannot be built stops the command before any request, so the clock keeps what it
    // has.
    if (!device_common::blnBuildClockEmployees(m_services, call.session.clock, employees)) {
        call.resultText = u"Employee.txt could not be read: nothing sent"_s;
        return false;
    }
    return blnR7UploadEmployees(call, employees);
}

bool R7FamilyBranch::uploadJobs(R7Call& call) {
    std::vector<model::JobRecord> jobs;
    if (!device_common::blnBuildClockJobs(m_services, call.session.clock, jobs)) {
        call.resultText = u"JobCosting.txt could not be read: nothing sent"_s;
        return false;
    }
    return blnR7UploadJobs(call, jobs);
}

bool R7FamilyBranch::uploadRelayEvents(R7Call& call) {
    std::vector<device_common::RelayEventRecord> events;
    // Without its list the clock keeps the schedule it has: nothing is cleared.
    if (!device_common::blnBuildClockRelayEvents(m_services, call.session.clock, events)) {
        call.resultText = u"Relay.txt could not be read: nothing sent"_s;
        return false;
    }
    return blnR7UploadRelayEvents(call, events);
}

// A poll asks nothing of the clock to accept; every other operation that succeeded was
// accepted.
void R7FamilyBranch::reportOutcome(const R7Call& call, model::CommandCode command, bool succeeded,
                                   model::CommandOutcome& outcome) {
    if (!succeeded) {
        // An operation that stopped before asking, or knows why nothing came, says so.
        const bool silent = !call.answered && call.resultText.isEmpty();
        // Worked cases follow. No answer, with empty text and no unanswered reason, is unanswered,
        // not refused, with reason "Timed Out". No answer with a text such as "application.bin
        // could not be read: nothing sent" raises neither flag unless an unanswered reason is set,
        // and that text becomes the reason. An answer with a refusal text and no unanswered reason
        // is refused.
        outcome.unanswered = !call.answered && (silent || !call.unansweredReason.isEmpty());
        outcome.refused = call.answered && call.unansweredReason.isEmpty();
        // The call's own text goes through withLoginAdvice together with the HTTP status. A silent
        // call falls back on its unanswered reason, then on "Timed Out".
        outcome.reason = !silent ? withLoginAdvice(call.resultText, call.status)
                         : !call.unansweredReason.isEmpty() ? call.unansweredReason
                                                            : u"Timed Out"_s;
        showLine(call, u"> "_s + outcome.reason);
        // The result file says why ahead of its "FAILED!", as a legacy clock's does.
        call.session.reporter.resultLine(outcome.reason);
        return;
    }
    // Only a success lights the receive lamp.
    m_services.lamps.subShowClockReceiveLight();
    outcome.carriedOut = true;
    // A poll is carried out but is not counted as accepted.
    outcome.accepted = command != Command::Poll;
    outcome.resultText = call.resultText;
    showLine(call, call.resultText);
}

// Clockings no clear can name stay on the clock until someone removes them there: every run
// that meets them says so where the person who reads the run's results looks, once among the
// clock's result lines, and ends as a run that kept clockings out of the payroll file.
void R7FamilyBranch::sayUnnamedLeft(const R7Call& call,
                                    std::optional<model::DownloadVerdict>& download,
                                    qsizetype unnamedLeft) {
    device_common::sayLeftOnDevice(call.session, download, unnamedLeft,
                                   unnamedLeftText(unnamedLeft));
}

void R7FamilyBranch::showLine(const R7Call& call, const QString& text) {
    call.session.reporter.progress(base::clockMessage(call.session.clock, text));
}

} // namespace kl::devices::r7
