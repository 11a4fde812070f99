#pragma once

#include <vector>

#include <QTemporaryDir>

#include "command_run/family_branch.h"
#include "command_run/run_session.h"
#include "model/clock_record.h"
#include "support/folder_clocking_store.h"
#include "support/recording_reporter.h"
#include "support/standalone_family_services.h"

namespace kl::test {

// A run session on one clock, as the per-clock dispatch makes one, over fakes: STOP through
// the services' flags, every line kept by a recording reporter (unattended as the flags say
// when it is made), and a clocking store in a temporary folder of its own for a download.
// A download that clears keeps its pending record in the program folder, which the test
// sets (TempProgramFolder).
class FakeRunSession {
public:
    FakeRunSession(StandaloneFamilyServices& services, const model::ClockRecord& clock,
                   model::CommandCode command = model::Command::DownloadWithClear,
                   command_run::CommandInputs inputs = {}, qint16 clockIndex = 0)
        : m_reporter(services.flags.UnattendedMode), m_clockings(m_folder.path()),
          m_session(clock, clockIndex, command, command_run::CancelToken(services.flags),
                    m_reporter, std::move(inputs)) {}
    // The clock at `clockIndex` of `clocks`; a table without it gives a clock of no address,
    // as a branch may be asked to serve one whose record the settings took away.
    FakeRunSession(StandaloneFamilyServices& services,
                   const std::vector<model::ClockRecord>& clocks, qint16 clockIndex,
                   model::CommandCode command, command_run::CommandInputs inputs = {})
        : FakeRunSession(services, clockAt(clocks, clockIndex), command, std::move(inputs),
                         clockIndex) {}

    command_run::RunSession& operator*() { return m_session; }
    command_run::RunSession* operator->() { return &m_session; }
    RecordingReporter& reporter() { return m_reporter; }
    FolderClockingStore& clockings() { return m_clockings; }

private:
    static model::ClockRecord clockAt(const std::vector<model::ClockRecord>& clocks,
                                      qint16 clockIndex) {
        const model::ClockRecord* clock = model::findClock(clocks, clockIndex);
        return clock ? *clock : model::ClockRecord();
    }

    QTemporaryDir m_folder;
    RecordingReporter m_reporter;
    FolderClockingStore m_clockings;
    command_run::RunSession m_session;
};

} // namespace kl::test
