#pragma once

#include "command_run/family_branch.h"
#include "command_run/run_session.h"
#include "comms/clock_run_reporter.h"
#include "comms/command_state.h"
#include "comms/dashboard_progress.h"
#include "comms/program_clocking_store.h"
#include "state/app_context.h"
#include "support/no_result_files.h"

namespace kl::test {

// A run session on the clock at `clockIndex` of `app`'s clock table, as the per-clock
// dispatch makes one: STOP through the app's flags, progress lines to its logs, a progress
// bar of its own, no result files; with the program's clocking store for a download of it, and
// `inputs` set for the command.
class TestRunSession {
public:
    explicit TestRunSession(state::AppContext& app, qint16 clockIndex = 0,
                            model::CommandCode command = model::Command::DownloadWithClear,
                            command_run::CommandInputs inputs = {})
        : m_clockings(app), m_bar(app.ClockTable), m_reporter(app, m_files, m_bar, clockIndex),
          m_session(clockAt(app, clockIndex), clockIndex, command,
                    command_run::CancelToken(app.flags), m_reporter, std::move(inputs)) {}

    command_run::RunSession& operator*() { return m_session; }
    command_run::RunSession* operator->() { return &m_session; }
    device_common::ClockingStore& clockings() { return m_clockings; }

private:
    // A table without the clock gives a clock of no address, as a branch may be asked to serve
    // one whose record the settings took away.
    static model::ClockRecord clockAt(const state::AppContext& app, qint16 clockIndex) {
        const model::ClockRecord* clock = model::findClock(app.ClockTable, clockIndex);
        return clock ? *clock : model::ClockRecord();
    }

    comms::ProgramClockingStore m_clockings;
    NoResultFiles m_files;
    comms::DashboardProgress m_bar;
    comms::ClockRunReporter m_reporter;
    command_run::RunSession m_session;
};

// Hands `command` on the clock at `clockIndex` to `branch` in a session of its own and keeps
// what the command learned of the clock in the run, as the per-clock dispatch does.
inline model::CommandOutcome sendToBranch(state::AppContext& app, command_run::FamilyBranch& branch,
                                          qint16 clockIndex, model::CommandCode command) {
    TestRunSession session(app, clockIndex, command);
    const model::CommandOutcome outcome = branch.sendCommand(*session);
    comms::keepFindings(app.run, outcome.learned);
    return outcome;
}

} // namespace kl::test
