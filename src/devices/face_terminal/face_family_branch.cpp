#include "devices/face_terminal/face_family_branch.h"

#include "base/clock_message.h"
#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_device_operations.h"
#include "legacy/link/result_lines.h"
#include "model/command_code.h"
#include "model/device_family.h"
#include "settings/command_names.h"
#include "state/app_context.h"

namespace kl::devices::face_terminal {

namespace Command = legacy::link::Command;

namespace {

using namespace Qt::StringLiterals;

// The commands a face terminal takes whose operations this program does not have yet.
bool isLaterOperation(comms::CommandCode command) {
    static const QList<comms::CommandCode> later{
        Command::UploadEmployees, Command::SetDealer, Command::WriteConfigurationDefaults,
        Command::SetExternalProximityReader, Command::SetDirectionMode};
    return later.contains(command);
}

// A terminal's text in a comma-separated result line.
QString resultField(QString text) {
    return text.remove(u',').remove(u'\r').remove(u'\n');
}

} // namespace

bool FaceTerminalBranch::sendCommand(qint16 clockIndex, comms::CommandCode command) {
    if (m_app.flags.UnattendedMode) {
        writeResultLine(clockIndex, settings::strGetCommmandName(command));
        writeResultLine(clockIndex, u"Processing..."_s);
    }
    FaceCall call{m_app, m_app.ClockTable[size_t(clockIndex)], {}, false, {}};
    runCommand(call, command, clockIndex);
    return true;
}

void FaceTerminalBranch::runCommand(FaceCall& call, comms::CommandCode command, qint16 clockIndex) {
    const QString family = comms::deviceFamilyText(comms::DeviceFamily::FaceTerminal);
    if (command == Command::UploadEmployees && !m_app.run.RecordsFileMode) {
        showLine(u"> Upload Employees sends the employee upload file's records only: nothing "
                 u"sent"_s);
        return;
    }
    if (isLaterOperation(command)) {
        showLine(settings::strGetCommmandName(command) + u" is not built yet for "_s + family +
                 u": command not done"_s);
        return;
    }
    bool succeeded = false;
    switch (command) {
    case Command::Poll: {
        r7::R7PollResult poll;
        succeeded = blnUface_PollDevice(call, m_reads, poll);
        break;
    }
    case Command::SetTime:
        succeeded = blnUface_SetDateTimeAndTimezone(call);
        break;
    case Command::GetVersion:
        succeeded = blnUface_GetVersion(call, m_reads, m_app.R7Version);
        if (succeeded) {
            m_app.run.CommandSucceeded = 1;
            succeed(call);
            if (m_app.flags.UnattendedMode) {
                const r7::R7VersionInfo& version = m_app.R7Version;
                writeResultLine(clockIndex, u"Version:FWV="_s + resultField(version.Firmware) +
                                                u"~CMP="_s + resultField(version.BuildDate) +
                                                u"~CLIENT="_s + resultField(version.Dealer));
            }
            return;
        }
        break;
    case Command::SoftReset:
        succeeded = blnUface_RestartDevice(call);
        if (succeeded)
            m_app.lamps.subShowClockReceiveLight();
        break;
    case Command::DownloadWithClear:
        succeeded = blnUface_GetClockings(call, true);
        if (succeeded)
            m_app.run.CommandSucceeded = 1;
        break;
    case Command::ReadSettings:
    case Command::GetStatus:
        succeeded = blnUface_GetDeviceInformation(call, m_reads.UfaceInformation);
        if (succeeded) {
            m_app.run.CommandSucceeded = 1;
            call.resultText = u"MODEL=Uface FWV="_s + m_reads.UfaceInformation.Version;
        }
        break;
    case Command::DeleteTemplate:
        succeeded = blnUface_Delete_Person(call, m_app.CurrentEmployee.CardId);
        if (succeeded) {
            m_app.lamps.subShowClockReceiveLight();
            m_app.run.CommandSucceeded = 1;
        }
        break;
    case Command::ReadDeviceKey:
        m_reads.UfaceKey.DeviceKey.clear();
        succeeded = blnUface_GetDeviceKey(call, m_reads.UfaceKey);
        if (succeeded)
            m_app.lamps.subShowClockReceiveLight();
        break;
    case Command::DeleteStoredClockings:
        // Which clockings to delete is not chosen anywhere: the delete refuses to send nothing.
        succeeded = blnUface_DeleteClockings(call, {});
        break;
    case Command::ResetDevice:
        m_app.lamps.subShowClockSendLight();
        succeeded = blnUface_ResetDevice(call, false);
        if (succeeded)
            m_app.lamps.subShowClockReceiveLight();
        break;
    default:
        showLine(u"Skipped command not supported on "_s + family);
        return;
    }
    if (succeeded)
        succeed(call);
    else
        failed(call);
}

void FaceTerminalBranch::succeed(const FaceCall& call) {
    m_app.run.LastResultOk = true;
    showLine(call.resultText);
}

void FaceTerminalBranch::failed(const FaceCall& call) {
    showLine(call.resultText.isEmpty() ? u"> Timed Out"_s : u"> "_s + call.resultText);
}

void FaceTerminalBranch::showLine(const QString& text) {
    app::subShowProgressInfo(m_app, app::clockMessage(m_app.run.ClockLabel, text), false);
}

void FaceTerminalBranch::writeResultLine(qint16 clockIndex, const QString& message) {
    comms::writeClockResultLine(m_app, m_resultFiles, clockIndex, message);
}

} // namespace kl::devices::face_terminal
