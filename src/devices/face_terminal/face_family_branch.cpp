/*
 * Carries out one command on a face terminal and turns what happened into a CommandOutcome.
 * sendCommand opens the clock's web credentials and builds the FaceCall. Every request helper
 * writes into that call: its result text and its accepted, unfinished and answered flags.
 * runCommand dispatches on the command code to the read, write, upload and download helpers. Most
 * commands then print one closing line through succeed or failed, while configuration writes and
 * direction mode show their own lines and boxes and return early. sendCommand finally reads the
 * call's flags to class the command as carried out, refused or left unanswered.
 */
#include "devices/face_terminal/face_family_branch.h"

#include "base/clock_message.h"
#include "base/dashboard_message_box.h"
#include "base/status_lamps.h"
#include "base/waits.h"
#include "device_common/clock_address_check.h"
#include "device_common/clock_list_builders.h"
#include "device_common/download_verdict.h"
#include "devices/face_terminal/face_callbacks.h"
#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_configuration.h"
#include "devices/face_terminal/face_device_operations.h"
#include "devices/face_terminal/face_employee_sync.h"
#include "model/command_code.h"
#include "model/device_family.h"
#include "model/r7_model_settings.h"
#include "model/r7_version_info.h"
#include "settings/command_names.h"

namespace kl::devices::face_terminal {

namespace Command = model::Command;

namespace {

using namespace Qt::StringLiterals;

// How long a terminal takes to come back after a restart.
constexpr qint16 RestartSeconds = 20;

// A terminal's text in a comma-separated result line.
QString resultField(QString text) {
    // Commas and line breaks are stripped so a terminal's text cannot split the line: "1,2\r\n"
    // becomes "12".
    return text.remove(u',').remove(u'\r').remove(u'\n');
}

} // namespace

QString FaceTerminalBranch::unusableAddressReason(const model::ClockRecord& clock) const {
    return device_common::unusableHttpAddressReason(clock);
}

model::CommandOutcome FaceTerminalBranch::sendCommand(command_run::RunSession& session) {
    const model::CommandCode command = session.command;
    session.reporter.resultLine(settings::strGetCommmandName(command));
    session.reporter.resultLine(u"Processing..."_s);
    // This is a copy, so the opened password stays in this command's call rather than in the
    // session's clock record.
    model::ClockRecord opened = session.clock;
    // Every request of the terminal carries its password.
    m_services.clockRecords.openWebCredentials(opened);
    model::CommandOutcome outcome;
    // The call holds outcome.learned, so whatever the helpers learn lands in the outcome directly.
    FaceCall call{m_services, m_facts, session, opened.Password, outcome.learned};
    bool known = true;
    outcome.carriedOut = runCommand(call, outcome.download, known);
    // A command this family does not handle returns as skipped, and none of the call's flags are
    // copied.
    if (!known)
        return outcome.asSkipped();
    outcome.accepted = call.accepted;
    outcome.unfinished = call.unfinished;
    outcome.resultText = call.resultText;
    outcome.answered = call.answered;
    // The terminal's own words become the reason when there are any. Otherwise
    // unexplainedFailureText is used, but only if the call got an answer or recorded why it got
    // none; with neither, the reason stays empty.
    if (!outcome.carriedOut && !call.resultText.isEmpty())
        outcome.reason = call.resultText;
    else if (!outcome.carriedOut && (!call.unansweredReason.isEmpty() || call.answered))
        outcome.reason = unexplainedFailureText(call);
    // These two never both hold. unanswered needs a recorded reason and no answer; refused needs
    // an answer and no such reason. A failure with both or with neither is neither.
    outcome.unanswered = !outcome.carriedOut && !call.answered && !call.unansweredReason.isEmpty();
    outcome.refused = !outcome.carriedOut && call.answered && call.unansweredReason.isEmpty();
    return outcome;
}

bool FaceTerminalBranch::runCommand(FaceCall& call, std::optional<model::DownloadVerdict>& download,
                                    bool& known) {
    const model::CommandCode command = call.session.command;
    const QString family = model::deviceFamilyText(model::DeviceFamily::FaceTerminal);
    // This is checked before any request, so an upload outside records-file mode never contacts
    // the terminal.
    if (command == Command::UploadEmployees && !call.session.inputs.recordsFileMode) {
        call.resultText =
            u"Upload Employees sends the employee upload file's records only: nothing sent"_s;
        showLine(call, u"> "_s + call.resultText);
        return false;
    }
    UfaceReads reads;
    bool succeeded = false;
    switch (command) {
    case Command::Poll: {
        model::R7PollResult poll;
        succeeded = blnUface_PollDevice(call, reads, poll);
        break;
    }
    case Command::SetTime:
        succeeded = blnUface_SetDateTimeAndTimezone(call);
        break;
    case Command::UploadEmployees:
        succeeded = uploadEmployees(call, reads);
        break;
    case Command::SetDealer:
        succeeded = blnUface_Set_Dealer(call, m_facts.model.DealerName);
        call.accepted = succeeded;
        break;
    case Command::WriteConfigurationDefaults:
        // These commands show their own lines and boxes as they go, so they return without the
        // closing succeed or failed line.
        return writeDefaults(call);
    case Command::SetExternalProximityReader:
        return setExternalProximityReader(call);
    case Command::SetDirectionMode:
        // Direction mode reports a failure in a message box rather than as a "> " line.
        succeeded = blnUface_Set_Direction_Mode(call);
        if (succeeded)
            succeed(call);
        else
            failedBox(call);
        return succeeded;
    case Command::GetVersion:
        // The version record is written into m_facts.version, the branch's member, not into a
        // local.
        succeeded = blnUface_GetVersion(call, reads, m_facts.version);
        if (succeeded) {
            call.accepted = true;
            succeed(call);
            const model::R7VersionInfo& version = m_facts.version;
            // On success an extra result line follows, with "~" between fields. A failed read
            // falls through to failed() below.
            call.session.reporter.resultLine(u"Version:FWV="_s + resultField(version.Firmware) +
                                             u"~CMP="_s + resultField(version.BuildDate) +
                                             u"~CLIENT="_s + resultField(version.Dealer));
            return true;
        }
        break;
    case Command::SoftReset:
        // Only a confirmed restart lights the receive lamp. No wait follows, unlike the restart in
        // setExternalProximityReader.
        succeeded = blnUface_RestartDevice(call);
        if (succeeded)
            m_services.lamps.subShowClockReceiveLight();
        break;
    case Command::DownloadWithClear:
        succeeded = downloadClockings(call, download);
        break;
    case Command::ReadSettings:
    case Command::GetStatus:
        succeeded = blnUface_GetDeviceInformation(call, reads.UfaceInformation);
        if (succeeded) {
            call.accepted = true;
            call.resultText = u"MODEL=Uface FWV="_s + reads.UfaceInformation.Version;
        }
        break;
    case Command::DeleteTemplate:
        // The person deleted is the CardId of the employee held in transfer.
        succeeded = blnUface_Delete_Person(call, m_services.employeeInTransfer.employee().CardId);
        if (succeeded) {
            m_services.lamps.subShowClockReceiveLight();
            call.accepted = true;
        }
        break;
    case Command::ReadDeviceKey:
        succeeded = blnUface_GetDeviceKey(call, reads.UfaceKey);
        // A terminal that gave no key leaves none for the serial-number button to take.
        call.learned.deviceKey = reads.UfaceKey.DeviceKey;
        if (succeeded)
            m_services.lamps.subShowClockReceiveLight();
        break;
    case Command::DeleteStoredClockings:
        // Which clockings to delete is not chosen anywhere: the delete refuses to send nothing.
        succeeded = blnUface_DeleteClockings(call, {});
        break;
    case Command::ResetDevice:
        m_services.lamps.subShowClockSendLight();
        // With false the reset request goes out with "delete" set to "false".
        succeeded = blnUface_ResetDevice(call, false);
        if (succeeded)
            m_services.lamps.subShowClockReceiveLight();
        break;
    default:
        showLine(call, u"Skipped command not supported on "_s + family);
        known = false;
        return false;
    }
    // Every command that breaks out of the switch shares this closing line.
    if (succeeded)
        succeed(call);
    else
        failed(call);
    return succeeded;
}

bool FaceTerminalBranch::uploadEmployees(FaceCall& call, UfaceReads& reads) {
    std::vector<model::EmployeeRecord> employees;
    if (!device_common::blnBuildClockEmployees(m_services, call.session.clock, employees)) {
        call.resultText = u"Employee.txt could not be read: nothing sent"_s;
        return false;
    }
    // Only runs with uploadInParts send in parts of SchedulePartPersons; any other run sends the
    // whole list at once.
    return blnUface_UploadEmployees(call, reads, employees,
                                    call.session.inputs.uploadInParts ? SchedulePartPersons : 0);
}

bool FaceTerminalBranch::downloadClockings(FaceCall& call,
                                           std::optional<model::DownloadVerdict>& verdict) {
    FaceDownload download;
    const bool saved = blnUface_GetClockings(m_clockings, call, true, download);
    // accepted follows whether the clockings were saved. The verdict is handed back even on
    // failure so that records left on the terminal are still reported.
    call.accepted = saved;
    verdict = download.verdict;
    sayUntimedLeft(call, verdict, download.untimedLeft);
    return saved;
}

bool FaceTerminalBranch::writeDefaults(FaceCall& call) {
    // The unary + turns each capture-less lambda into a plain function pointer, so the braced list
    // has one element type. These two opening writes end the command at the first failure, with a
    // box.
    for (const auto opening : {+[](FaceCall& c) { return blnUface_Set_Config_Defaults(c); },
                               +[](FaceCall& c) {
                                   return blnUface_Set_Access_Control_Defaults(c, false);
                               }}) {
        if (!opening(call)) {
            failedBox(call);
            return false;
        }
        showLine(call, call.resultText);
    }
    // From here on every step runs whatever the one before it did; one that failed leaves the
    // command failed.
    bool allSet = true;
    const auto step = [&](bool set) {
        showLine(call, call.resultText);
        allSet = allSet && set;
        return set;
    };
    // step prints each result line before folding its outcome into allSet, so every setting's
    // answer is shown even after an earlier one failed.
    step(blnUface_Set_HeartBeatURL(call));
    step(blnUface_Set_TaskInterfaceAddressURL(call));
    step(blnUface_Set_IdentifyCallbackURL(call));
    step(blnUface_Set_FaceRegisterCallbackURL(call));
    step(blnUface_Set_CardRegisterCallbackURL(call));
    step(blnUface_Set_TaskProcessingResultsURL(call));
    qint32 showIp = 1;
    qint32 showDeviceKey = 1;
    qint32 showPeopleNum = 1;
    step(blnUface_Set_Widgets(call, showIp, showDeviceKey, showPeopleNum));
    step(blnUface_SetDateTimeAndTimezone(call));
    return allSet;
}

bool FaceTerminalBranch::setExternalProximityReader(FaceCall& call) {
    // The card-interface mode is written first; a failure here ends the command before any
    // restart.
    if (!blnUface_SetConfig_Value(call, u"recModeCardIntf"_s, u"5"_s)) {
        showLine(call, u"> "_s + unexplainedFailureText(call));
        return false;
    }
    showLine(call, call.resultText);
    if (blnUface_RestartDevice(call)) {
        m_services.lamps.subShowClockReceiveLight();
        // The terminal takes the card interface only after its restart has finished.
        base::subWaitSeconds(RestartSeconds);
    } else {
        failedBox(call);
    }
    // Each Wiegand setting that is taken lights the receive lamp. The first refused one ends the
    // command with a box, and the second is then never sent.
    for (const auto& [name, value] :
         {std::pair{u"wgInputType"_s, u"2"_s}, std::pair{u"wgInputContentType"_s, u"1"_s}}) {
        if (!blnUface_SetConfig_Value(call, name, value)) {
            failedBox(call);
            return false;
        }
        m_services.lamps.subShowClockReceiveLight();
    }
    // A failed restart is in its box already: the card interface is set once both Wiegand
    // settings are.
    return true;
}

void FaceTerminalBranch::failedBox(const FaceCall& call) {
    // A step that got no words from the terminal must not leave a blank line behind.
    const QString text =
        call.resultText.isEmpty() ? u"> "_s + unexplainedFailureText(call) : call.resultText;
    // The box gets the line base::clockMessage builds for this clock, while showLine is given the
    // bare text and builds its own.
    const QString line = base::clockMessage(call.session.clock, text);
    showLine(call, text);
    base::MsgBox(m_services.flags, line, platform::MsgBoxStyle::Information, u"Failed"_s);
}

void FaceTerminalBranch::succeed(const FaceCall& call) {
    showLine(call, call.resultText);
}

void FaceTerminalBranch::failed(const FaceCall& call) {
    // Failure lines carry the "> " marker that success lines lack. With no result text,
    // unexplainedFailureText supplies the words.
    showLine(call, u"> "_s + (call.resultText.isEmpty() ? unexplainedFailureText(call)
                                                        : call.resultText));
}

void FaceTerminalBranch::showLine(const FaceCall& call, const QString& text) {
    call.session.reporter.progress(base::clockMessage(call.session.clock, text));
}

// Records no delete can name stay on the terminal until someone removes them there: every run
// that meets them says so where the person who reads the run's results looks, once among the
// clock's result lines, and ends as a run that kept clockings out of the payroll file.
void FaceTerminalBranch::sayUntimedLeft(const FaceCall& call,
                                        std::optional<model::DownloadVerdict>& verdict,
                                        qsizetype untimedLeft) {
    // The text is built here from the count and passed with the verdict to sayLeftOnDevice.
    device_common::sayLeftOnDevice(call.session, verdict, untimedLeft,
                                   untimedLeftText(untimedLeft));
}

} // namespace kl::devices::face_terminal
