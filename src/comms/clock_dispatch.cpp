#include "comms/clock_dispatch.h"

#include "base/clock_message.h"
#include "base/error_numbers.h"
#include "base/log_writer.h"
#include "command_run/family_branch.h"
#include "comms/clock_run_reporter.h"
#include "comms/command_state.h"
#include "comms/dashboard_selection.h"
#include "comms/link_program_views.h"
#include "device_common/comms_failures.h"
#include "device_common/download_verdict.h"
#include "export/clocking_save.h"
#include "export/rejected_lines.h"
#include "legacy/commands/legacy_family_branch.h"
#include "legacy/link/link_services.h"
#include "legacy/link/result_lines.h"
#include "model/device_family.h"
#include "platform/clock.h"
#include "settings/command_names.h"
#include "settings/data_paths.h"
#include "state/app_context.h"

namespace kl::comms {

using device_common::failClockDispatch;
using device_common::keptAsideText;

using namespace Qt::StringLiterals;

namespace {

// A download that did its work and failed on the program's own files alone, said in the
// verdict's words alone: the family added none of its own that could tell of something else
// not done.
bool doneButOwnFilesFailed(const model::CommandOutcome& outcome, const QString& reason) {
    return !outcome.carriedOut && outcome.download && outcome.download->doneButOwnFilesFailed &&
           reason == outcome.download->reason;
}

// The clocking downloads, whose clocks' result lines count the clockings saved.
bool downloadsClockings(model::CommandCode command) {
    return command == model::Command::DownloadNoClear ||
           command == model::Command::DownloadWithClear ||
           command == model::Command::DownloadClockingsFromCloud;
}

} // namespace

ClockDispatch::ClockDispatch(state::AppContext& app, const DashboardSelection& selection,
                             DashboardProgress& progress, DispatchPeers peers)
    : m_app(app), m_selection(selection), m_progress(progress), m_peers(peers) {}

bool ClockDispatch::blnSendCommandsToClock(qint16 clockIndex, model::CommandCode command) {
    return runOnClock(clockIndex, command).ranToEnd;
}

// Records which clock the run serves, when it serves the clock at `clockIndex`; otherwise the
// outcome of a clock not served: passed over, or a failure reported here.
std::optional<model::CommandOutcome> ClockDispatch::takeUpClock(qint16 clockIndex) {
    model::CommsRunState& run = m_app.run;
    run.ExportClockIndex = clockIndex;
    if (!model::isClockIndex(m_app.ClockTable, clockIndex))
        return reportedFailure(base::ErrorNumber::SubscriptOutOfRange,
                               u"Subscript out of range: there is no clock %1"_s.arg(clockIndex));
    bool chosen = false;
    QString failure;
    if (!m_selection.isChosen(clockIndex, chosen, failure))
        return reportedFailure(base::ErrorNumber::SubscriptOutOfRange, failure);
    if (!m_app.ClockTable[size_t(clockIndex)].Enabled || !chosen)
        return model::CommandOutcome::passedOverClock();

    // Every clock's site and clock numbers must read as a frame address, whatever its family.
    const model::ClockRecord& clock = m_app.ClockTable[size_t(clockIndex)];
    QString siteText;
    QString clockText;
    if (!legacy::commands::frameAddressTexts(clock, siteText, clockText, failure))
        return reportedFailure(base::ErrorNumber::TypeMismatch, failure);
    run.ClockLabel = clock.SiteNumber + u'.' + clock.ClockNumber;
    run.CurrentClockIndex = clockIndex;
    return std::nullopt;
}

model::CommandOutcome ClockDispatch::runOnClock(qint16 clockIndex, model::CommandCode command) {
    if (const std::optional<model::CommandOutcome> notServed = takeUpClock(clockIndex))
        return *notServed;
    model::CommsRunState& run = m_app.run;
    const model::ClockRecord& clock = m_app.ClockTable[size_t(clockIndex)];
    m_app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                          u"Command to Clock = "_s + settings::strGetCommmandName(command));
    run.LastResultOk = false;
    // Whether a template is there is the clock's answer to this request alone: an earlier
    // answer must not stand for it when the clock gives none.
    if (command == model::Command::RequestTemplateAvailable ||
        command == model::Command::TemplateInformation)
        run.TemplateAvailable = 0;

    const QString unusable = unusableAddress(clockIndex);
    const QDateTime askedBefore = clock.LastAskedUtc;
    if (unusable.isEmpty())
        m_app.ClockTable[size_t(clockIndex)].LastAskedUtc = platform::Clock::nowUtc();
    const model::CommandOutcome outcome =
        keptOutcome(run, unusable.isEmpty() ? sendToBranch(clock.DeviceFamily, clockIndex, command,
                                                           commandInputs(run))
                                            : notSentOutcome(unusable));
    // A family that takes no such command asked the clock nothing.
    if (outcome.skipped && model::isClockIndex(m_app.ClockTable, clockIndex))
        m_app.ClockTable[size_t(clockIndex)].LastAskedUtc = askedBefore;
    const std::optional<model::ClockingCounts> counts =
        outcome.download ? outcome.download->counts : std::nullopt;
    if (counts)
        sayLeftOut(clockIndex, *counts);
    keepAlarmFaults(clockIndex, command, outcome);
    if (outcome.endsRun)
        m_app.flags.CommsBusy = false;
    if (!outcome.ranToEnd) {
        noteNotCarriedOut(clockIndex, outcome.reason.isEmpty() ? u"the run ended on an error"_s
                                                               : outcome.reason);
        return outcome;
    }
    restartWatchdog(clockIndex, outcome);
    if (outcome.skipped) {
        // A family that knows why it sent nothing says it in its own words.
        sayPassedOver(clockIndex, outcome.reason.isEmpty()
                                      ? skippedText(clock.DeviceFamily, command)
                                      : outcome.reason);
        return outcome;
    }
    const QString reason =
        outcome.reason.isEmpty() ? base::oneLineText(outcome.resultText) : outcome.reason;
    const bool doneButFailed = doneButOwnFilesFailed(outcome, reason);
    if (doneButFailed)
        m_app.run.ClocksDoneButFailed << run.ClockLabel + u": "_s + reason;
    else if (!outcome.carriedOut)
        noteNotCarriedOut(clockIndex, reason, outcome.answered);
    if (counts)
        sayKeptAside(clockIndex, *counts);
    if (m_app.flags.UnattendedMode) {
        const QString commandName = settings::strGetCommmandName(command);
        if (doneButFailed)
            legacy::link::writeDoneButFailedReason(linkClockTable(m_app), m_peers.resultFiles,
                                                   clockIndex, commandName, reason);
        else if (!outcome.carriedOut)
            legacy::link::writeNotCarriedOutReason(linkClockTable(m_app), m_peers.resultFiles,
                                                   clockIndex, commandName, reason,
                                                   outcome.answered);
        // A download that never reached the clock's list (a clock not reached, a login
        // refused, a clock sent nothing) saved nothing, and says so as every download does.
        if (counts || downloadsClockings(command)) {
            for (const QString& line :
                 device_common::clockingCountLines(counts.value_or(model::ClockingCounts{})))
                writeClockResultLine(linkClockTable(m_app), m_peers.resultFiles, clockIndex, line);
        }
        if (outcome.carriedOut && !outcome.nothingToSend.isEmpty())
            sayPassedOver(clockIndex, outcome.nothingToSend);
        writeClockResultLine(linkClockTable(m_app), m_peers.resultFiles, clockIndex,
                             outcome.carriedOut ? u"Success"_s : u"FAILED!"_s);
    }
    return outcome;
}

// The branch gets a session of its own: a copy of the clock's record, the deadline of a
// download that starts now, STOP through the run's flags, and a reporter for this clock.
model::CommandOutcome ClockDispatch::sendToBranch(model::DeviceFamily family, qint16 clockIndex,
                                                  model::CommandCode command,
                                                  const command_run::CommandInputs& inputs) {
    const model::ClockRecord& clock = m_app.ClockTable[size_t(clockIndex)];
    ClockRunReporter reporter(m_app, m_peers.resultFiles, m_progress, clockIndex);
    command_run::RunSession session(clock, clockIndex, command,
                                    command_run::CancelToken(m_app.flags), reporter, inputs);
    const model::CommandOutcome outcome = m_peers.families.branchOf(family).sendCommand(session);
    keepFindings(m_app.run, outcome.learned);
    return outcome;
}

QString ClockDispatch::unusableAddress(qint16 clockIndex) {
    const model::ClockRecord& clock = m_app.ClockTable[size_t(clockIndex)];
    const QString reason =
        m_peers.families.branchOf(clock.DeviceFamily).unusableAddressReason(clock);
    if (reason.isEmpty())
        return reason;
    const QString label = clock.SiteNumber + u'.' + clock.ClockNumber;
    state::subShowProgressInfo(m_app, base::clockMessage(label, u"> "_s + reason), false);
    if (m_app.flags.UnattendedMode)
        writeClockResultLine(linkClockTable(m_app), m_peers.resultFiles, clockIndex,
                             u"Not sent: "_s + reason);
    return reason;
}

model::CommandOutcome notSentOutcome(const QString& reason) {
    model::CommandOutcome outcome;
    outcome.reason = reason;
    return outcome;
}

void ClockDispatch::noteNotCarriedOut(qint16 clockIndex, const QString& reason, bool answered) {
    const model::ClockRecord* clock = model::findClock(m_app.ClockTable, clockIndex);
    if (!clock)
        return;
    m_app.run.ClocksNotCarriedOut << clock->SiteNumber + u'.' + clock->ClockNumber + u": "_s +
                                         legacy::link::notCarriedOutReason(*clock, reason,
                                                                           answered);
}

// In unattended mode a clock that is sent nothing says why, in its result line and in the run
// log.
void ClockDispatch::sayPassedOver(qint16 clockIndex, const QString& reason) {
    if (!m_app.flags.UnattendedMode)
        return;
    const model::ClockRecord& clock = m_app.ClockTable[size_t(clockIndex)];
    writeClockResultLine(linkClockTable(m_app), m_peers.resultFiles, clockIndex, reason);
    m_peers.resultFiles.subWriteRunLogLine(
        base::clockMessage(clock.SiteNumber + u'.' + clock.ClockNumber, reason));
}

// Clockings a download kept out of the payroll files, or out of one of them while the others
// took them, were cleared from the clock all the same: the person who reads the run's results
// must hear of them (the clock's result lines count them with the download's other counts).
// Those left on the device the family said itself; the run counts them apart, as records to
// remove from the clock, not to add to the payroll.
void ClockDispatch::sayKeptAside(qint16 clockIndex, const model::ClockingCounts& counts) {
    m_app.run.ClockingsKeptAside += counts.keptAside;
    m_app.run.ClockingsLeftOnDevice += counts.leftOnDevice;
    model::addRefusals(m_app.run.PayrollFileRefusals, counts.refusedBy);
    model::addAlternates(m_app.run.PayrollFilesInAlternates, counts.inAlternates);
    QStringList kept;
    if (counts.keptAside > 0)
        kept << keptAsideText(counts.keptAside);
    for (const model::DestinationRefusal& refusal : counts.refusedBy)
        kept << device_common::refusedByText(refusal);
    const model::ClockRecord& clock = m_app.ClockTable[size_t(clockIndex)];
    for (const QString& count : kept) {
        const QString line = base::clockMessage(
            clock.SiteNumber + u'.' + clock.ClockNumber,
            count + u": "_s +
                settings::dataFilePath(m_app.settings, exporting::RejectedTransactionsFile) +
                u" holds each with its reason"_s);
        if (m_app.flags.UnattendedMode)
            m_peers.resultFiles.subWriteRunLogLine(line);
        else
            state::subShowProgressInfo(m_app, line, false);
    }
    // The writer said them in the audit log and a command-line run's log; the window's user
    // reads them here.
    if (!m_app.flags.UnattendedMode) {
        for (const model::AlternateDestination& alternate : counts.inAlternates)
            state::subShowProgressInfo(
                m_app,
                base::clockMessage(clock.SiteNumber + u'.' + clock.ClockNumber,
                                   exporting::inAlternateText(alternate)),
                false);
    }
}

// Clockings the clock's pending record held as saved before, or as kept aside before, were
// cleared without a new line: right when the clock served them again, but a record line that
// wrongly matches drops one, so the person who reads the run's results hears the count, not
// only the audit log.
void ClockDispatch::sayLeftOut(qint16 clockIndex, const model::ClockingCounts& counts) {
    m_app.run.ClockingsLeftOutInRun += counts.savedBefore;
    if (counts.savedBefore + counts.keptAsideBefore == 0)
        return;
    const model::ClockRecord& clock = m_app.ClockTable[size_t(clockIndex)];
    const QString label = clock.SiteNumber + u'.' + clock.ClockNumber;
    const QStringList lines = device_common::clockingCountLines(
        {.savedBefore = counts.savedBefore, .keptAsideBefore = counts.keptAsideBefore});
    // The last line counts what this download saved, none of it here.
    for (const QString& count : lines.first(lines.size() - 1)) {
        const QString line = base::clockMessage(
            label, count + u": the clock's pending record in the program folder holds them"_s);
        if (m_app.flags.UnattendedMode)
            m_peers.resultFiles.subWriteRunLogLine(line);
        else
            state::subShowProgressInfo(m_app, line, false);
    }
}

QString skippedText(model::DeviceFamily family, model::CommandCode command) {
    return u"Skipped: %1 clocks do not take %2"_s.arg(model::deviceFamilyText(family),
                                                      settings::strGetCommmandName(command));
}

// A clock whose family does not take the command, or that the run passed over, owes nothing:
// the repeat schedule does not send it again.
// Every family's words of a command pass here on their way to the run files, the alarm mail
// and the watchdog: what a device said in them is made one line here, once.
model::CommandOutcome keptOutcome(model::CommsRunState& run, model::CommandOutcome outcome) {
    run.LastResultOk = outcome.owesNothing();
    run.CommandSucceeded = outcome.accepted ? 1 : 0;
    outcome.reason = base::oneLineText(outcome.reason);
    outcome.nothingToSend = base::oneLineText(outcome.nothingToSend);
    if (outcome.download)
        outcome.download->payrollFault = base::oneLineText(outcome.download->payrollFault);
    return outcome;
}

QString runDoneText(const model::CommsRunState& run) {
    QString text = u"Done"_s;
    QString separator = u", "_s;
    const auto add = [&](const QString& part) {
        text += separator + part;
        separator = u"; "_s;
    };
    const QStringList& clocks = run.ClocksNotCarriedOut;
    if (!clocks.isEmpty())
        add(u"%1 %2 not carried out: %3"_s.arg(clocks.size())
                .arg(clocks.size() == 1 ? u"clock"_s : u"clocks"_s, clocks.join(u"; "_s)));
    const QStringList& doneButFailed = run.ClocksDoneButFailed;
    if (!doneButFailed.isEmpty())
        add(u"%1 %2 carried out but failed: %3"_s.arg(doneButFailed.size())
                .arg(doneButFailed.size() == 1 ? u"clock"_s : u"clocks"_s,
                     doneButFailed.join(u"; "_s)));
    if (run.ClockingsKeptAside > 0)
        add(keptAsideText(run.ClockingsKeptAside));
    for (const model::DestinationRefusal& refusal : run.PayrollFileRefusals)
        add(device_common::refusedByText(refusal));
    for (const model::AlternateDestination& alternate : run.PayrollFilesInAlternates)
        add(exporting::inAlternateText(alternate));
    if (run.ClockingsLeftOnDevice > 0)
        add(device_common::leftOnDeviceText(run.ClockingsLeftOnDevice,
                                            exporting::RejectedTransactionsFile));
    if (run.ClockingsLeftOutInRun > 0)
        add(device_common::clockingCountLines({.savedBefore = run.ClockingsLeftOutInRun}).first());
    return text;
}

model::CommandOutcome ClockDispatch::reportedFailure(qint64 number, const QString& description) {
    failClockDispatch(m_app.reporter, number, description);
    return model::CommandOutcome::failedRun();
}

// Whatever stops the clock's payroll goes to the alarm list, whatever the family: the program's
// own files, the clock's clear, the download's limits, records the clock keeps, and any other
// failure of a download the clock answered. A clock that gave no answer is listed as a legacy
// request that failed three times is: every time.
void ClockDispatch::keepAlarmFaults(qint16 clockIndex, model::CommandCode command,
                                    const model::CommandOutcome& outcome) {
    // The command's waits let events run: a settings reload may have changed the table.
    const model::ClockRecord* clock = model::findClock(m_app.ClockTable, clockIndex);
    if (!clock)
        return;
    // A download refused before the device's list (a login, the service) has no verdict.
    const bool payrollFault = !outcome.skipped && !outcome.passedOver &&
                              (outcome.download || downloadsClockings(command)) &&
                              keepPayrollFault(*clock, command, outcome);
    if (outcome.unanswered && !payrollFault)
        listUnanswered(*clock, command, outcome);
}

// Only a download that saved and cleared ends the fault; one that says nothing of the payroll
// (STOP, a clock that did not answer) leaves it as it stands. True when the download met one.
bool ClockDispatch::keepPayrollFault(const model::ClockRecord& clock, model::CommandCode command,
                                     const model::CommandOutcome& outcome) {
    const model::DownloadVerdict verdict = outcome.download.value_or(model::DownloadVerdict{});
    const bool clears = command != model::Command::DownloadNoClear;
    QStringList faults;
    if (!verdict.payrollFault.isEmpty())
        faults << verdict.payrollFault;
    // A failure the family said in its own words (a clear the device did not do, an answer that
    // could not be read) stops the payroll as surely while the device keeps answering so.
    else if (clears && !outcome.carriedOut && !outcome.unanswered && !m_app.flags.StopRequested)
        faults << (outcome.reason.isEmpty() ? base::oneLineText(outcome.resultText)
                                            : outcome.reason);
    faults.removeAll(QString());
    if (verdict.counts && verdict.counts->leftOnDevice > 0)
        faults << device_common::leftOnDeviceText(verdict.counts->leftOnDevice,
                                                  exporting::RejectedTransactionsFile);
    model::PayrollFaults& payrollFaults = m_app.alarm.payrollFaults;
    if (!faults.isEmpty())
        payrollFaults.note(clock, settings::strGetCommmandName(command), faults.join(u"; "_s));
    else if (verdict.carriedOut && clears)
        payrollFaults.clear(clock);
    return !faults.isEmpty();
}

// Only the mail methods that collect errors list it, and a family that listed it in its own
// words (the legacy request's code) is not listed twice.
void ClockDispatch::listUnanswered(const model::ClockRecord& clock, model::CommandCode command,
                                   const model::CommandOutcome& outcome) {
    const QString& method = m_app.settings.EmailNotificationMethod;
    if ((method != u"0"_s && method != u"1"_s) || m_app.flags.StopRequested ||
        !outcome.learned.alarmErrorLines.isEmpty())
        return;
    m_app.run.RunErrorList +=
        model::alarmLine(clock, settings::strGetCommmandName(command),
                         outcome.reason.isEmpty() ? u"Timed Out"_s : outcome.reason) +
        u"\r\n"_s;
    m_app.run.RunErrorFlag = true;
}

// A clock that answered is alive, whatever its family: the watchdog counts its silence from
// now. (Legacy clocks are also noted at every verified reply, a refusal included.) One that
// answered, but refused the command or failed it, is not silent either: the watchdog names it
// with why.
void ClockDispatch::restartWatchdog(qint16 clockIndex, const model::CommandOutcome& outcome) {
    model::ClockRecord* clock = model::findClock(m_app.ClockTable, clockIndex);
    if (!clock)
        return;
    if (outcome.carriedOut) {
        clock->LastAnswerUtc = platform::Clock::nowUtc();
    } else if (outcome.refused && !outcome.reason.isEmpty() && !m_app.flags.StopRequested) {
        clock->LastRefusalUtc = platform::Clock::nowUtc();
        clock->LastRefusal = outcome.reason;
    }
}

} // namespace kl::comms
