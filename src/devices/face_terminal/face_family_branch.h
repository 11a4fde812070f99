#pragma once

#include <optional>

#include "command_run/family_branch.h"
#include "command_run/family_services.h"
#include "devices/face_terminal/face_device_reads.h"
#include "devices/face_terminal/face_request.h"
#include "model/download_verdict.h"

namespace kl::device_common {
class ClockingStore;
}

namespace kl::devices::face_terminal {

// The face terminals' branch: each command runs its operation of the terminal's HTTP
// interface and ends in one message line, "Clock # <label> - <result>" after success and
// "Clock # <label> - > <reason>" (or "> Timed Out" without one) after a failure. Unattended,
// the command's name and "Processing..." go to the result file; the dispatch adds "Success" or
// "FAILED!" after every command, those that stop early included.
class FaceTerminalBranch final : public command_run::FamilyBranch {
public:
    FaceTerminalBranch(const command_run::FamilyServices& services, const FaceRunFacts& facts,
                       device_common::ClockingStore& clockings)
        : m_services(services), m_facts(facts), m_clockings(clockings) {}

    model::CommandOutcome sendCommand(command_run::RunSession& session) override;
    QString unusableAddressReason(const model::ClockRecord& clock) const override;

private:
    // True when the terminal carried the session's command out; a download's verdict goes to
    // `download`. `known` turns false for a command the terminal does not take: nothing is
    // sent.
    bool runCommand(FaceCall& call, std::optional<model::DownloadVerdict>& download, bool& known);
    // The employees Employee.txt addresses to the terminal, synchronised.
    bool uploadEmployees(FaceCall& call, UfaceReads& reads);
    // Command 7: the download with its clear; what it came to goes to `verdict`.
    bool downloadClockings(FaceCall& call, std::optional<model::DownloadVerdict>& verdict);
    // Command 49: the configuration and access-control defaults (the first that fails ends the
    // command), then the six callback addresses, the widgets and the time, each whatever the
    // one before did; false when any of these failed.
    bool writeDefaults(FaceCall& call);
    // Command 51: the card interface, the restart and its wait, the two Wiegand settings; true
    // when the card interface and both Wiegand settings were set.
    bool setExternalProximityReader(FaceCall& call);
    // The step's line ("> Timed Out" without a result text), also shown in the "Failed" box.
    void failedBox(const FaceCall& call);
    // The success line: the result text.
    void succeed(const FaceCall& call);
    // The failure line: "> " and the result text, or "> Timed Out" when there is none.
    void failed(const FaceCall& call);
    void showLine(const FaceCall& call, const QString& text);
    // Says the records without a usable time the download left on the terminal, and counts
    // them in `verdict`.
    void sayUntimedLeft(const FaceCall& call, std::optional<model::DownloadVerdict>& verdict,
                        qsizetype untimedLeft);

    command_run::FamilyServices m_services;
    FaceRunFacts m_facts;
    device_common::ClockingStore& m_clockings;
};

} // namespace kl::devices::face_terminal
