#include "comms/comms_engine.h"

#include <algorithm>
#include <initializer_list>

#include "base/dashboard_message_box.h"
#include "base/error_numbers.h"
#include "base/scheduled_work.h"
#include "command_run/family_branch.h"
#include "comms/command_state.h"
#include "legacy/commands/details_dispatch.h"
#include "legacy/link/command_catalogue.h"
#include "state/app_context.h"

namespace kl::comms {

namespace {

using namespace Qt::StringLiterals;
namespace Command = model::Command;

const QString StartBoxTitle = u"StartComms"_s;
const QString RecordsFailedText =
    u"Sends to clocks were not successful.  Please check the data file."_s;
const QString ListFailedText =
    u"Sends to clocks list were not successful.  Please check the data file."_s;
const QString CancelledText = u"Command was cancelled at your request"_s;

// The commands whose payload an unattended run still builds, by entry; every other command
// with a payload goes out with an empty one (the time payloads of legacy clocks are built per
// clock by the dispatch anyway).
constexpr std::initializer_list<model::CommandCode> DashboardUnattendedPayloads = {
    Command::SetRelayEvents,      Command::UploadEmployees,     Command::UploadFunctionKeys,
    Command::UploadLevelMessages, Command::ActivateRemoteRelay, Command::UploadDepartments,
    Command::UploadJobs,          Command::ArchiveNewTemplates};
constexpr std::initializer_list<model::CommandCode> WindowUnattendedPayloads = {
    Command::SetRelayEvents,          Command::UploadEmployees,
    Command::UploadFunctionKeys,      Command::UploadJobs,
    Command::DownloadTemplates,       Command::UploadTemplate,
    Command::RequestTemplateAvailable};

bool listed(std::initializer_list<model::CommandCode> commands, model::CommandCode command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

} // namespace

CommsEngine::CommsEngine(state::AppContext& app, legacy::commands::DetailsDispatch& details,
                         DispatchPeers peers)
    : m_app(app), m_details(details), m_families(peers.families), m_progress(app.ClockTable),
      m_dispatch(app, m_selection, m_progress, peers),
      m_records(app, m_selection, m_progress, m_dispatch, peers.resultFiles) {
    connect(&app.runGate, &state::RunGate::released, this, &CommsEngine::runsReturned);
}

CommsEngine::RunOnStack::RunOnStack(CommsEngine& engine) : m_hold(engine.m_app.runGate) {}

bool CommsEngine::startRefused() const {
    return m_app.runGate.refusesStart();
}

bool CommsEngine::runUnderWay() const {
    return m_app.runGate.held();
}

void CommsEngine::subStartComms(model::CommandCode command) {
    if (startRefused())
        return;
    const RunOnStack onStack(*this);
    runReportingFailure(u"subStartComms"_s, [&] { startComms(command); });
}

void CommsEngine::startComms(model::CommandCode command) {
    if (!m_selection.CommandHighlighted) {
        base::MsgBox(m_app.flags, u"No commands selected to send to clocks."_s,
                     platform::MsgBoxStyle::Information, StartBoxTitle);
        return;
    }
    resetRunState(command);
    if (!buildPayload(Entry::Dashboard, command, u"subStartComms"_s))
        return;

    const bool quiet = m_app.flags.UnattendedMode || m_app.settings.RepeatEnabled;
    model::CommsRunState& run = m_app.run;
    if (run.RecordsFileMode) {
        const model::CommandOutcome outcome =
            keptOutcome(run, m_records.blnFindNextClockRecsAndSend(command));
        if (!outcome.ranToEnd && !quiet)
            showStartBox(RecordsFailedText);
    } else if (run.ContinueRun) {
        if (!blnSendCommandsToClockList(command) && !quiet)
            showStartBox(ListFailedText);
    } else if (!quiet) {
        showStartBox(CancelledText);
    }
    endRun();
}

model::CommandOutcome CommsEngine::subStartRepeatComms(qint16 clockIndex,
                                                       model::CommandCode command) {
    model::CommsRunState& run = m_app.run;
    // The schedule sends a changed upload file again until every clock took it: a start that
    // sends nothing is no success.
    run.LastResultOk = false;
    if (startRefused())
        return {};
    const RunOnStack onStack(*this);
    model::CommandOutcome outcome;
    if (runReportingFailure(u"subStartRepeatComms"_s,
                            [&] { outcome = startRepeatComms(clockIndex, command); }))
        run.LastResultOk = outcome.owesNothing();
    else
        outcome = model::CommandOutcome::failedRun();
    return outcome;
}

model::CommandOutcome CommsEngine::startRepeatComms(qint16 clockIndex, model::CommandCode command) {
    model::CommsRunState& run = m_app.run;
    if (m_app.flags.CommsBusy) {
        m_app.flags.CommsBusy = false;
        return {};
    }
    resetRunState(command);
    run.UploadInParts = true;
    if (!buildPayload(Entry::Repeat, command, u"subStartRepeatComms"_s))
        return {};

    model::CommandOutcome outcome;
    if (run.RecordsFileMode) {
        // The schedule calls once per clock, so the lines go to this clock alone; going over
        // every clock here would send each of them the file once per clock of the schedule.
        outcome = keptOutcome(run, m_records.blnFindNextClockRecsAndSend(command, clockIndex));
        if (!outcome.ranToEnd)
            showStartBox(RecordsFailedText);
    } else if (run.ContinueRun) {
        outcome = m_dispatch.runOnClock(clockIndex, command);
        if (!outcome.ranToEnd)
            showStartBox(ListFailedText);
    } else {
        showStartBox(CancelledText);
    }
    endRun();
    return outcome;
}

bool CommsEngine::blnSendCommandsToClockList(model::CommandCode command) {
    const bool allClocks = m_selection.allClocks();
    const qint32 total =
        allClocks ? qint32(std::count_if(m_app.ClockTable.cbegin(), m_app.ClockTable.cend(),
                                         [](const auto& clock) { return clock.Enabled; }))
                  : 1;
    qint32 served = 0;
    for (qint16 clockIndex = 0; clockIndex < qint32(m_app.ClockTable.size()); ++clockIndex) {
        if (allClocks) {
            if (m_app.ClockTable[size_t(clockIndex)].Enabled)
                ++served;
            m_progress.subUpdateProgress(QString(), clockIndex, served, total);
        } else {
            m_progress.subUpdateProgress(QString(), 1, 0, 1);
        }
        if (m_app.flags.StopRequested)
            break;
        if (!m_dispatch.blnSendCommandsToClock(clockIndex, command) || !m_app.flags.CommsBusy)
            break;
    }
    m_progress.subUpdateProgress(runDoneText(m_app.run), 0, 1, 1);
    return true;
}

model::CommandOutcome CommsEngine::subNewStartCommsToClkOnList(qint16 clockIndex,
                                                               model::CommandCode command,
                                                               qint32 employeeIndex) {
    if (startRefused())
        return {};
    const RunOnStack onStack(*this);
    model::CommandOutcome outcome;
    runReportingFailure(u"subStartCommsToClkOnList"_s, [&] {
        outcome = startCommsToClkOnList(clockIndex, command, employeeIndex);
    });
    return outcome;
}

model::CommandOutcome CommsEngine::startCommsToClkOnList(qint16 clockIndex,
                                                         model::CommandCode command,
                                                         qint32 employeeIndex) {
    model::CommsRunState& run = m_app.run;
    if (m_app.flags.StopRequested) {
        m_app.flags.CommsBusy = false;
        return {};
    }
    run.SelectedEmployeeIndex = employeeIndex;
    if (m_app.flags.CommsBusy) {
        m_app.flags.CommsBusy = false;
        return {};
    }
    resetRunState(command);
    if (!buildPayload(Entry::Window, command, u"subStartCommsToClkOnList"_s))
        return {};

    model::CommandOutcome outcome;
    if (run.ContinueRun) {
        outcome = m_dispatch.runOnClock(clockIndex, command);
        if (!outcome.ranToEnd)
            showStartBox(ListFailedText);
    } else {
        showStartBox(CancelledText);
    }
    endRun();
    return outcome;
}

// A failure thrown from a run's work (one that a worker thread carried back, say) ends the run
// with a report, as a failure reported inside it would, and the program goes on. False then.
bool CommsEngine::runReportingFailure(const QString& procedure, const std::function<void()>& run) {
    QString failure;
    try {
        run();
        return true;
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        failure = u"a failure that says nothing of itself"_s;
    }
    m_app.reporter.subReportError(false, u"frmComms"_s, procedure + u"()"_s, QString(), 0,
                                  u"The run ended on a failure: "_s + failure);
    endRun();
    return false;
}

bool CommsEngine::blnSendCommandsToClock(qint16 clockIndex, model::CommandCode command) {
    return m_dispatch.blnSendCommandsToClock(clockIndex, command);
}

// The archive exchange of new templates leaves its state behind when it ends; every entry
// starts it afresh, so a later command's exchange is never steered by an old archive (or,
// before any dashboard run, sent round without end).
void CommsEngine::resetRunState(model::CommandCode command) {
    model::CommsRunState& run = m_app.run;
    m_families.startRun();
    m_app.flags.CommsBusy = true;
    run.CurrentCommand = command;
    run.ContinueRun = true;
    run.RecordsFileMode = false;
    run.UploadInParts = false;
    run.ClocksNotCarriedOut.clear();
    run.ClocksDoneButFailed.clear();
    run.ClockingsKeptAside = 0;
    run.ClockingsLeftOnDevice = 0;
    run.PayrollFileRefusals.clear();
    run.PayrollFilesInAlternates.clear();
    run.ClockingsLeftOutInRun = 0;
}

// Fills CurrentPayload from the command's payload builder when its catalogue row carries a
// payload, and keeps what the builder learned. An unattended run builds only the payloads it needs;
// the per-clock dispatch builds the time payloads of legacy clocks itself. False, with the run
// ended, after a reported failure or when the builder ended the run.
bool CommsEngine::buildPayload(Entry entry, model::CommandCode command, const QString& procedure) {
    model::CommsRunState& run = m_app.run;
    const legacy::link::CatalogueRow* row = legacy::link::catalogueRow(command);
    if (!row)
        return failStart(
            procedure,
            u"Subscript out of range: command %1 is not in the command catalogue"_s.arg(command));
    bool build = row->PayloadFlag.compare(QLatin1StringView("T"), Qt::CaseInsensitive) == 0;
    if (build && m_app.flags.UnattendedMode) {
        if (entry == Entry::Dashboard)
            build = listed(DashboardUnattendedPayloads, command);
        else if (entry == Entry::Window)
            build = listed(WindowUnattendedPayloads, command);
    }
    bool endsRun = false;
    model::ClockFindings learned;
    run.CurrentPayload = build
                             ? m_details.strGetExtraDetails(run.CurrentCommand, commandInputs(run),
                                                            run.ClockLabel, learned, &endsRun)
                             : QString();
    keepFindings(run, learned);
    // A builder that could not make the payload (a missing or held upload file) ends the run.
    // No clock may then get the command without its payload, nor a result line that says it
    // succeeded.
    if (endsRun || !m_app.flags.CommsBusy) {
        endRun();
        return false;
    }
    return true;
}

// Every way out of a run: the run is no longer busy, and an archive exchange it prepared
// steers no exchange after it.
void CommsEngine::endRun() {
    m_app.flags.CommsBusy = false;
    m_app.run.UploadInParts = false;
    m_families.endRun();
}

// Where nobody waits for the box (the repeat schedule's own runs), its text goes to the message
// and audit logs instead.
void CommsEngine::showStartBox(const QString& prompt) {
    if (base::nobodyWaitsForBoxes(m_app.flags))
        state::subShowProgressInfo(m_app, StartBoxTitle + u": "_s + prompt, false);
    else
        base::MsgBox(m_app.flags, prompt, platform::MsgBoxStyle::Information, StartBoxTitle);
}

// A failure that ends a run still ends it cleanly: CommsBusy is cleared, so the next start
// runs instead of only clearing the flag.
bool CommsEngine::failStart(const QString& procedure, const QString& description) {
    m_app.reporter.subReportError(false, u"frmComms"_s, procedure + u"()"_s, QString(),
                                  base::ErrorNumber::SubscriptOutOfRange, description);
    endRun();
    return false;
}

} // namespace kl::comms
