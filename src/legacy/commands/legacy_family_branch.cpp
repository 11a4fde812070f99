#include "legacy/commands/legacy_family_branch.h"

#include "base/clock_message.h"
#include "base/error_numbers.h"
#include "device_common/clock_address_check.h"
#include "device_common/comms_failures.h"
#include "legacy/commands/clock_settings_handlers.h"
#include "legacy/commands/handler_support.h"
#include "legacy/commands/legacy_clockings.h"
#include "legacy/commands/record_matching.h"
#include "legacy/commands/template_push.h"
#include "legacy/commands/upload_file_handlers.h"
#include "legacy/link/clock_time_payloads.h"
#include "legacy/link/command_catalogue.h"
#include "legacy/link/command_in_hand.h"
#include "legacy/link/legacy_exchange.h"
#include "legacy/link/request_packets.h"
#include "legacy/link/result_lines.h"
#include "legacy/link/serial_ports_file.h"
#include "model/device_family.h"
#include "platform/clock.h"
#include "settings/clock_names.h"

#include <QLocale>

namespace kl::legacy::commands {

namespace Command = model::Command;
using device_common::failClockDispatch;

namespace {

using namespace Qt::StringLiterals;

bool appliesToLegacyClocks(model::CommandCode command) {
    if (command >= Command::FirstCloudOnly && command <= Command::LastCloudOnly)
        return false;
    const legacy::link::CatalogueRow* row = legacy::link::catalogueRow(command);
    return !row || !row->WireCode.isEmpty();
}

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

// Over a network connection only this clock hears the request, so it goes to the broadcast
// address and the clock's present numbers need not be known. A serial line may carry other
// clocks, which would all take the new numbers: there the request goes to the numbers the
// clock answers to before the change (`before`), else to those of the clock table.
void siteClockChangeAddress(const model::ClockRecord& clock, const QString& before,
                            QString& siteText, QString& clockText) {
    const QString letter = clock.ConnectionType.toUpper();
    if (letter == u"N"_s || letter == u"D"_s) {
        siteText = u"9999"_s;
        clockText = u"9999"_s;
    } else if (before.size() == 8) {
        siteText = before.left(4);
        clockText = before.mid(4);
    }
}

// Site and clock number as stored, joined by "."; every message line about the clock starts
// "Clock # " and this label.
QString clockLabel(const model::ClockRecord& clock) {
    return clock.SiteNumber + u'.' + clock.ClockNumber;
}

} // namespace

bool frameAddressTexts(const model::ClockRecord& clock, QString& siteText, QString& clockText,
                       QString& failure) {
    return frameAddressPart(clock.SiteNumber, siteText, failure) &&
           frameAddressPart(clock.ClockNumber, clockText, failure);
}

// The command in hand as the exchange is handed it, the frame address its requests carry, and
// the outcome it comes to.
struct LegacyFamilyBranch::Serving {
    const command_run::RunSession& session;
    model::CommandOutcome& outcome;
    legacy::link::CommandInHand inHand;
    QString siteText = {};
    QString clockText = {};
};

QString LegacyFamilyBranch::unusableAddressReason(const model::ClockRecord& clock) const {
    QString reason;
    if (clock.ConnectionType.compare(u"N"_s, Qt::CaseInsensitive) == 0)
        reason = device_common::unusableAddressReason(clock.IPAddress, u"IP address"_s);
    else if (clock.ConnectionType.compare(u"D"_s, Qt::CaseInsensitive) == 0)
        reason = device_common::unusableAddressReason(clock.HostName, u"host name"_s);
    else if (clock.ConnectionType.compare(u"S"_s, Qt::CaseInsensitive) == 0)
        return legacy::link::unusableSerialPortReason(clock.CommPort);
    else
        return {}; // a letter with no transport, which says so itself
    if (!reason.isEmpty())
        return reason;
    if (!clock.RemotePort.isEmpty())
        return device_common::unusablePortReason(clock.RemotePort, u"remote port"_s);
    return device_common::unusablePortReason(m_services.settings.RemoteIPPort,
                                             u"remote port ([DATA] RemoteIPPort)"_s);
}

void LegacyFamilyBranch::startRun() {
    m_exchange.archive().startRun();
}

void LegacyFamilyBranch::endRun() {
    m_exchange.archive().endRun();
}

// A command that reached no exchange was not carried out.
model::CommandOutcome LegacyFamilyBranch::sendCommand(command_run::RunSession& session) {
    model::CommandOutcome outcome;
    if (!serve(session, outcome))
        return outcome.asFailedRun();
    // A command the clock answered, yet did not carry out (a NACK, a reply that says it
    // failed), was refused: the clock is not silent, and the watchdog names it so.
    outcome.refused = !outcome.carriedOut && !outcome.skipped && outcome.answered &&
                      !outcome.unanswered && !session.stopped();
    return outcome;
}

// False after a reported failure; `outcome` becomes what the command came to.
bool LegacyFamilyBranch::serve(const command_run::RunSession& session,
                               model::CommandOutcome& outcome) {
    const model::CommandCode command = session.command;
    const command_run::CommandInputs& inputs = session.inputs;
    // A records file's lines fill as many packets as their length takes.
    Serving serving{
        session,
        outcome,
        {.command = command,
         .clockLabel = clockLabel(session.clock),
         .clockIndex = session.clockIndex,
         .inputs = inputs,
         .packets = inputs.recordsFileMode ? lngFindNoOfPacketsToSend(inputs.payload) : 1,
         .clockSettingsText = {}}};
    legacy::link::CommandInHand& inHand = serving.inHand;
    QString failure;
    if (!frameAddressTexts(session.clock, serving.siteText, serving.clockText, failure))
        return failClockDispatch(m_services.errors, base::ErrorNumber::TypeMismatch, failure);
    switch (command) {
    case Command::UploadTemplates: {
        const bool templateFilesFound = m_services.employeeTables.loadEmployeesAndTemplateFiles();
        if (!m_services.employeeTables.employees().empty() && templateFilesFound) {
            outcome = pushTemplates(session);
            return true;
        }
        // Nothing for the clock is no failure of the clock's: the command is carried out.
        const bool noEmployees = m_services.employeeTables.employees().empty();
        session.reporter.progress(base::clockMessage(
            clockLabel(session.clock),
            noEmployees ? u"No employees in file to send"_s : u"No biometric images to send"_s));
        outcome.carriedOut = true;
        outcome.nothingToSend = noEmployees
                                    ? u"Nothing to send: Employee.txt holds no employees"_s
                                    : u"Nothing to send: there are no biometric template files"_s;
        return true;
    }
    case Command::WriteSettings: {
        // Each clock is sent its own settings file; without one the run ends here. What the
        // write sends is also the clock's reply text the program keeps.
        const bool loaded = blnLoadClockSettingsFor(m_services, session.clock,
                                                    inHand.clockSettingsText, outcome.reason);
        if (loaded && !sendLegacyCommand(serving))
            return false;
        outcome.endsRun = outcome.endsRun || !loaded;
        outcome.learned.replyText = inHand.clockSettingsText;
        return true;
    }
    case Command::WriteMenuAccessKeys:
        inHand.clockSettingsText = inputs.payload;
        return sendLegacyCommand(serving);
    case Command::ChangeSiteClock:
        siteClockChangeAddress(session.clock, session.inputs.siteClockBeforeChange,
                               serving.siteText, serving.clockText);
        return sendLegacyCommand(serving);
    case Command::SetDaylightSaving:
        if (!legacy::link::legacyDaylightSavingPayload(m_services.timeZones, session.clock,
                                                       inHand.inputs.payload, failure))
            return failClockDispatch(m_services.errors, base::ErrorNumber::TypeMismatch, failure);
        return sendLegacyCommand(serving);
    case Command::SetTime: {
        qint32 shift = 0;
        if (!legacy::link::clockTimeShiftMinutes(m_services.errors, m_services.settings,
                                                 m_services.timeZones, session.clock, shift,
                                                 failure))
            return failClockDispatch(m_services.errors, base::ErrorNumber::SubscriptOutOfRange,
                                     failure);
        if (!legacy::link::legacySetTimePayload(platform::Clock::now(), shift,
                                                inHand.inputs.payload))
            return failClockDispatch(m_services.errors, base::ErrorNumber::TypeMismatch,
                                     u"Type mismatch: the set-time text is no date"_s);
        return sendLegacyCommand(serving);
    }
    case Command::ReadSettings:
        if (!sendLegacyCommand(serving))
            return false;
        if (outcome.carriedOut && m_services.flags.UnattendedMode)
            serving.session.reporter.resultLine(
                u"SerialNumber:"_s +
                clockTextForLine(outcome.learned.serialNumber.value_or(QString()), true));
        return true;
    case Command::GetVersion:
        if (!sendLegacyCommand(serving))
            return false;
        if (outcome.carriedOut && m_services.flags.UnattendedMode)
            serving.session.reporter.resultLine(
                u"Version:"_s +
                clockTextForLine(outcome.learned.firmwareVersion.value_or(QString()), true));
        return true;
    default:
        // The cloud-only commands, and every command without a request code of its own (the
        // dealer commands among them), are nothing a legacy clock takes.
        if (!appliesToLegacyClocks(command)) {
            session.reporter.progress(model::deviceFamilyText(model::DeviceFamily::Legacy) +
                                      u"  - Skipped command (not applicable to this device)"_s);
            outcome = outcome.asSkipped();
            return true;
        }
        return sendLegacyCommand(serving);
    }
}

// The exchange reports its own failures and hands back the command's outcome, so its result
// does not end the dispatch.
bool LegacyFamilyBranch::sendLegacyCommand(const Serving& serving) {
    const model::CommandCode command = serving.inHand.command;
    const legacy::link::CatalogueRow* row = legacy::link::catalogueRow(command);
    if (!row)
        return failClockDispatch(
            m_services.errors, base::ErrorNumber::SubscriptOutOfRange,
            u"Subscript out of range: command %1 is not in the legacy catalogue"_s.arg(command));
    const LegacyRequest request{*row, serving.inHand, serving.siteText, serving.clockText};
    if (command == Command::DownloadNoClear || command == Command::DownloadWithClear) {
        serving.outcome = downloadLegacyClockings(m_clockings, serving.session, m_exchange, request,
                                                  command == Command::DownloadWithClear);
        return true;
    }
    const bool sent =
        m_exchange.blnSendCommand(serving.inHand, row->Direction, row->WireCode, row->FollowOnCode,
                                  request.siteText, request.clockText, serving.session.deadline);
    serving.outcome = m_exchange.outcome();
    serving.outcome.brokenOff = !sent;
    if (serving.session.inputs.recordsFileMode)
        sayHowFarLinesWent(serving, sent);
    return true;
}

// A records file the exchange could not send at all (a clock whose firmware version does not
// read, more lines than one upload takes) is named with the reason on the clock's own line; one
// left part done says how far it got.
void LegacyFamilyBranch::sayHowFarLinesWent(const Serving& serving, bool sent) {
    model::CommandOutcome& outcome = serving.outcome;
    if (sent || !m_exchange.endedOnReportedFailure()) {
        sayPartDone(serving);
        return;
    }
    outcome.reason = uploadFileName(serving.inHand.command) + u" not sent: "_s + outcome.reason;
    serving.session.reporter.progress(
        base::clockMessage(clockLabel(serving.session.clock), outcome.reason));
}

// A clock whose upload STOP or a failure ended before all its lines were accepted was left part
// done: it is named with how far it got, in the message log (and so the audit log) and the run's
// summary (a stopped one counts as not carried out, though the clock refused none of its lines).
void LegacyFamilyBranch::sayPartDone(const Serving& serving) {
    model::CommandOutcome& outcome = serving.outcome;
    const command_run::RunSession& session = serving.session;
    const QString& payload = session.inputs.payload;
    const qint64 lines = legacy::link::linesWithin(payload, payload.size());
    const qint64 accepted = outcome.learned.uploadLinesAccepted.value_or(0);
    const bool stopped = outcome.carriedOut && session.stopped();
    if (accepted >= lines || (!stopped && (outcome.carriedOut || accepted == 0)))
        return;
    const QLocale counts(QLocale::English);
    const QString noun =
        serving.inHand.command == Command::UploadEmployees ? u"employees"_s : u"lines"_s;
    const QString howFar =
        u"%1 of %2 %3 sent"_s.arg(counts.toString(accepted), counts.toString(lines), noun);
    const QString text = stopped ? u"stopped after "_s + howFar : howFar;
    session.reporter.progress(base::clockMessage(
        clockLabel(session.clock), (accepted > 0 ? u"left part done: "_s : QString()) + text));
    if (stopped) {
        outcome.carriedOut = false;
        outcome.reason = text;
    } else {
        outcome.reason =
            legacy::link::notCarriedOutReason(session.clock, outcome.reason, outcome.answered) +
            u" ("_s + howFar + u")"_s;
    }
}

// The push's requests go to this clock as commands of their own. Its outcome is the last
// request's unless a template of this clock was not sent (a file refused or gone, a clock that
// did not answer): then the command was not carried out. A template upload that failed before
// stays failed.
model::CommandOutcome LegacyFamilyBranch::pushTemplates(const command_run::RunSession& session) {
    TemplateRequests requests(m_details, *this, session);
    model::CommandOutcome pushed;
    const bool allSent = m_templates.subSendAllBioImages(session, requests, pushed);
    if (!allSent)
        pushed.carriedOut = false;
    pushed.learned.templateUploadFailed = !allSent || session.inputs.templateUploadFailed;
    return pushed;
}

} // namespace kl::legacy::commands
