#include "devices/r7/r7_family_branch.h"

#include "base/clock_message.h"
#include "devices/r7/r7_clockings.h"
#include "devices/r7/r7_poll.h"
#include "devices/r7/r7_version.h"
#include "legacy/link/result_lines.h"
#include "model/command_code.h"
#include "model/device_family.h"
#include "settings/command_names.h"
#include "state/app_context.h"

namespace kl::devices::r7 {

namespace Command = legacy::link::Command;

namespace {

using namespace Qt::StringLiterals;

// The commands an R7-series clock takes whose operations this program does not have yet.
bool isLaterOperation(comms::CommandCode command) {
    static const QList<comms::CommandCode> later{Command::SetTime,
                                                 Command::SetDaylightSaving,
                                                 Command::SetRelayEvents,
                                                 Command::SoftReset,
                                                 Command::UploadEmployees,
                                                 Command::ActivateRemoteRelay,
                                                 Command::UploadJobs,
                                                 Command::DeleteTemplate,
                                                 Command::DownloadTemplates,
                                                 Command::UploadTemplate,
                                                 Command::RequestTemplateAvailable,
                                                 Command::FirmwareUpload,
                                                 Command::TemplateNotAvailable,
                                                 Command::TemplateNotValid,
                                                 Command::TemplateInformation,
                                                 Command::DeleteFirmwareFile,
                                                 Command::PutFirmwareFile,
                                                 Command::SetModel,
                                                 Command::SetDealer,
                                                 Command::RemoveAdministrators,
                                                 Command::SetDdmmAccess,
                                                 Command::DeleteLogo};
    return later.contains(command);
}

// A clock's text in a comma-separated result line.
QString resultField(QString text) {
    return text.remove(u',').remove(u'\r').remove(u'\n');
}

} // namespace

bool R7FamilyBranch::sendCommand(qint16 clockIndex, comms::CommandCode command) {
    if (m_app.flags.UnattendedMode) {
        writeResultLine(clockIndex, settings::strGetCommmandName(command));
        writeResultLine(clockIndex, u"Processing..."_s);
    }
    if (isLaterOperation(command)) {
        showLine(settings::strGetCommmandName(command) + u" is not built yet for "_s +
                 comms::deviceFamilyText(comms::DeviceFamily::R7) + u": command not done"_s);
        return true;
    }
    R7Call call{m_app, m_app.ClockTable[size_t(clockIndex)], {}, false, NoStatus, {}};
    bool known = true;
    m_app.lamps.subShowClockSendLight();
    const bool succeeded = runOperation(call, command, known);
    if (!known) {
        showLine(u"Skipped command not supported on "_s +
                 comms::deviceFamilyText(comms::DeviceFamily::R7));
        return true;
    }
    reportOutcome(call, command, succeeded);
    if (succeeded && m_app.flags.UnattendedMode) {
        const R7VersionInfo& version = m_app.R7Version;
        if (command == Command::GetVersion)
            writeResultLine(clockIndex, u"Version:FWV="_s + resultField(version.Firmware) +
                                            u"~CMP="_s + resultField(version.BuildDate) +
                                            u"~CLIENT="_s + resultField(version.Dealer));
        if (command == Command::ReadSettings)
            writeResultLine(clockIndex, u"SerialNumber:"_s + resultField(m_app.run.ClockReplyText));
    }
    return true;
}

bool R7FamilyBranch::runOperation(R7Call& call, comms::CommandCode command, bool& known) {
    QString url;
    switch (command) {
    case Command::Poll: {
        R7PollResult poll;
        return blnR7PollDevice(call, url, poll);
    }
    case Command::GetVersion:
        return blnR7GetVersion(call, url, m_app.R7Version);
    case Command::DownloadNoClear:
        return blnR7GetClockingsWithClear(call, url, false);
    case Command::DownloadWithClear:
        return blnR7GetClockingsWithClear(call, url, true);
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
    default:
        known = false;
        return false;
    }
}

void R7FamilyBranch::reportOutcome(const R7Call& call, comms::CommandCode command, bool succeeded) {
    if (!succeeded) {
        showLine(call.answered ? u"> "_s + call.resultText : u"> Timed Out"_s);
        return;
    }
    m_app.lamps.subShowClockReceiveLight();
    m_app.run.LastResultOk = true;
    if (command != Command::Poll)
        m_app.run.CommandSucceeded = 1;
    showLine(call.resultText);
}

void R7FamilyBranch::showLine(const QString& text) {
    app::subShowProgressInfo(m_app, app::clockMessage(m_app.run.ClockLabel, text), false);
}

void R7FamilyBranch::writeResultLine(qint16 clockIndex, const QString& message) {
    comms::writeClockResultLine(m_app, m_resultFiles, clockIndex, message);
}

} // namespace kl::devices::r7
