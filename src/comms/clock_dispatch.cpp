#include "comms/clock_dispatch.h"

#include "base/error_numbers.h"
#include "comms/clock_time_payloads.h"
#include "comms/dashboard_selection.h"
#include "comms/family_branches.h"
#include "comms/result_lines.h"
#include "legacy/commands/clock_settings_handlers.h"
#include "legacy/commands/handler_support.h"
#include "legacy/commands/template_push.h"
#include "legacy/link/command_catalogue.h"
#include "legacy/link/legacy_exchange.h"
#include "legacy/link/link_cloud_service.h"
#include "model/command_code.h"
#include "model/device_family.h"
#include "platform/clock.h"
#include "settings/clock_names.h"
#include "settings/command_names.h"
#include "settings/employee_file.h"
#include "settings/template_files.h"
#include "state/app_context.h"

namespace kl::comms {

namespace Command = legacy::link::Command;
using legacy::commands::clockTextForLine;

namespace {

using namespace Qt::StringLiterals;

// The commands a cloud clock takes; every other number is not required there.
bool isCloudCommand(CommandCode command) {
    return command == 0 || command == Command::DownloadWithClear || command == 16 ||
           (command >= Command::FirstCloudOnly && command <= Command::LastCloudOnly);
}

bool appliesToLegacyClocks(CommandCode command) {
    if (command >= Command::FirstCloudOnly && command <= Command::LastCloudOnly)
        return false;
    const legacy::link::CatalogueRow* row = legacy::link::catalogueRow(command);
    return !row || !row->WireCode.isEmpty();
}

// The four characters of a frame's site or clock part: "****" for a stored "*", else the
// number written with four digits, read as the clock's address is read.
bool frameAddressPart(const QString& number, QString& text, QString& failure) {
    if (number.compare(u"*"_s, Qt::CaseInsensitive) == 0) {
        text = u"****"_s;
        return true;
    }
    QString address;
    if (!settings::formatClockAddress(number, number, address, failure))
        return false;
    text = address.section(u'.', 0, 0);
    return true;
}

} // namespace

// The clock in hand and the frame address its legacy requests carry.
struct ClockDispatch::Serving {
    qint16 clockIndex = 0;
    CommandCode command = 0;
    QString siteText;
    QString clockText;
};

ClockDispatch::ClockDispatch(app::AppContext& app, const DashboardSelection& selection,
                             DispatchPeers peers)
    : m_app(app), m_selection(selection), m_peers(peers) {}

bool ClockDispatch::blnSendCommandsToClock(qint16 clockIndex, CommandCode command) {
    CommsRunState& run = m_app.run;
    run.ExportClockIndex = clockIndex;
    if (clockIndex < 0 || clockIndex >= qint32(m_app.ClockTable.size()))
        return fail(app::ErrorNumber::SubscriptOutOfRange,
                    u"Subscript out of range: there is no clock %1"_s.arg(clockIndex));
    bool chosen = false;
    QString failure;
    if (!m_selection.isChosen(clockIndex, chosen, failure))
        return fail(app::ErrorNumber::SubscriptOutOfRange, failure);
    if (!m_app.ClockTable[size_t(clockIndex)].Enabled || !chosen)
        return true;

    Serving serving{clockIndex, command, {}, {}};
    const settings::ClockRecord& clock = m_app.ClockTable[size_t(clockIndex)];
    if (!frameAddressPart(clock.SiteNumber, serving.siteText, failure) ||
        !frameAddressPart(clock.ClockNumber, serving.clockText, failure))
        return fail(app::ErrorNumber::TypeMismatch, failure);
    run.ClockLabel = clock.SiteNumber + u'.' + clock.ClockNumber;
    run.CurrentClockIndex = clockIndex;
    resetPollFlagsFor(clockIndex);
    m_app.log.subWriteLog(app::GeneralLogsFolder, app::AuditPrefix,
                          u"Command to Clock = "_s + settings::strGetCommmandName(command));
    run.LastResultOk = false;

    bool served = true;
    switch (clock.DeviceFamily) {
    case DeviceFamily::Cloud:
        served = serveCloudClock(serving);
        break;
    case DeviceFamily::FaceTerminal:
        served = m_peers.faceTerminal.sendCommand(clockIndex, command);
        break;
    case DeviceFamily::R7:
        served = m_peers.r7.sendCommand(clockIndex, command);
        break;
    case DeviceFamily::ZkTeco:
        served = m_peers.zkTeco.sendCommand(clockIndex, command);
        break;
    default:
        served = serveLegacyClock(serving);
        break;
    }
    if (!served)
        return false;
    restartWatchdog(clockIndex);
    if (m_app.flags.UnattendedMode)
        writeClockResultLine(m_app, m_peers.resultFiles, clockIndex,
                             run.LastResultOk ? u"Success"_s : u"FAILED!"_s);
    return true;
}

// Cloud clocks are served only while the integration is enabled; without it the command
// is not done and says nothing but its result-file line.
bool ClockDispatch::serveCloudClock(Serving& serving) {
    if (!m_app.ExtDbSettings.Enabled)
        return true;
    const QString family = deviceFamilyText(DeviceFamily::Cloud);
    if (!isCloudCommand(serving.command)) {
        show(family + u" - Command not required"_s);
        return true;
    }
    QString result;
    QString extra;
    if (m_peers.cloud.blnTempovantCloudAPI(serving.command, result, extra)) {
        m_app.run.LastResultOk = true;
        show(family + u" - "_s + result);
    } else {
        const QString separator =
            serving.command == Command::DownloadWithClear ? u" -  > "_s : u"  -  > "_s;
        show(family + separator + m_peers.cloud.lastStatusText());
    }
    return true;
}

bool ClockDispatch::serveLegacyClock(Serving& serving) {
    CommsRunState& run = m_app.run;
    QString failure;
    switch (serving.command) {
    case Command::UploadTemplates:
        settings::blnGetEmployeeFile(m_app);
        settings::subCheckEmployeeImages(m_app);
        if (!m_app.EmployeeTable.empty() && !m_app.BioFileNames.isEmpty())
            m_peers.templates.subSendAllBioImages(serving.clockIndex);
        else if (m_app.EmployeeTable.empty())
            show(u"Clock # "_s + run.ClockLabel + u" - No employees in file to send"_s);
        else
            show(u"Clock # "_s + run.ClockLabel + u" - No biometric images to send"_s);
        return true;
    case Command::WriteSettings:
        // Each clock is sent its own settings file; without one the run ends here.
        if (!legacy::commands::blnLoadClockSettingsFor(m_app, serving.clockIndex))
            return true;
        return sendLegacyCommand(serving);
    case Command::ChangeSiteClock:
        // The new site and clock number go to every clock on the line at once.
        serving.siteText = u"9999"_s;
        serving.clockText = u"9999"_s;
        return sendLegacyCommand(serving);
    case Command::SetDaylightSaving:
        if (!legacyDaylightSavingPayload(m_app, serving.clockIndex, run.CurrentPayload, failure))
            return fail(app::ErrorNumber::TypeMismatch, failure);
        return sendLegacyCommand(serving);
    case Command::SetTime: {
        qint32 shift = 0;
        if (!clockTimeShiftMinutes(m_app, serving.clockIndex, shift, failure))
            return fail(app::ErrorNumber::SubscriptOutOfRange, failure);
        if (!legacySetTimePayload(platform::Clock::now(), shift, run.CurrentPayload))
            return fail(app::ErrorNumber::TypeMismatch,
                        u"Type mismatch: the set-time text is no date"_s);
        return sendLegacyCommand(serving);
    }
    case Command::ReadSettings:
        if (!sendLegacyCommand(serving))
            return false;
        if (run.LastResultOk && m_app.flags.UnattendedMode)
            writeClockResultLine(m_app, m_peers.resultFiles, serving.clockIndex,
                                 u"SerialNumber:"_s + clockTextForLine(run.TestSerialNumber, true));
        return true;
    case Command::GetVersion:
        if (!sendLegacyCommand(serving))
            return false;
        if (run.LastResultOk && m_app.flags.UnattendedMode)
            writeClockResultLine(m_app, m_peers.resultFiles, serving.clockIndex,
                                 u"Version:"_s + clockTextForLine(run.TestFirmwareVersion, true));
        return true;
    default:
        // The cloud-only commands, and every command without a request code of its own (the
        // dealer commands among them), are nothing a legacy clock takes.
        if (!appliesToLegacyClocks(serving.command)) {
            show(deviceFamilyText(DeviceFamily::Legacy) +
                 u"  - Skipped command (not applicable to this device)"_s);
            return true;
        }
        return sendLegacyCommand(serving);
    }
}

// The exchange reports its own failures and leaves the outcome in LastResultOk, so its
// result does not end the dispatch.
bool ClockDispatch::sendLegacyCommand(Serving& serving) {
    const legacy::link::CatalogueRow* row = legacy::link::catalogueRow(serving.command);
    if (!row)
        return fail(app::ErrorNumber::SubscriptOutOfRange,
                    u"Subscript out of range: command %1 is not in the legacy catalogue"_s.arg(
                        serving.command));
    m_peers.legacyExchange.blnSendCommand(row->Direction, row->WireCode, row->FollowOnCode,
                                          serving.siteText, serving.clockText, serving.clockIndex);
    return true;
}

// A clock that answered is alive, whatever its family: its watchdog countdown starts again.
// (Legacy clocks are also set back by every verified reply, a refusal included.)
void ClockDispatch::restartWatchdog(qint16 clockIndex) {
    if (m_app.run.LastResultOk && clockIndex < qint32(m_app.ClockTable.size()))
        m_app.ClockTable[size_t(clockIndex)].WatchdogCountdown =
            static_cast<qint16>(m_app.settings.EmailWatchDogMinutes);
}

// The poll's pending flags describe the clock that was polled; serving another clock
// forgets them, so its clockings or template requests are never taken for this one's.
void ClockDispatch::resetPollFlagsFor(qint16 clockIndex) {
    CommsRunState& run = m_app.run;
    if (run.PollFlagsClockIndex == clockIndex)
        return;
    run.ClockingsPending = false;
    run.TemplateRequiredPending = false;
    run.JustRegisteredPending = false;
    run.PollFlagsClockIndex = clockIndex;
}

bool ClockDispatch::fail(qint64 number, const QString& description) {
    m_app.reporter.subReportError(false, u"frmComms"_s, u"blnSendCommandsToClock()"_s, QString(),
                                  number, description);
    return false;
}

void ClockDispatch::show(const QString& text) {
    app::subShowProgressInfo(m_app, text, false);
}

} // namespace kl::comms
