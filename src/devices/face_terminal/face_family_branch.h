#pragma once

#include "command_run/family_branch.h"
#include "command_run/family_services.h"
#include "devices/face_terminal/face_device_reads.h"
#include "devices/face_terminal/face_request.h"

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

    // The last device reads of any terminal.
    const UfaceReads& reads() const { return m_reads; }

private:
    // True when the terminal carried `command` out.
    // `known` turns false for a command the terminal does not take: nothing is sent.
    bool runCommand(FaceCall& call, model::CommandCode command, bool& known);
    // The employees Employee.txt addresses to the terminal, synchronised.
    bool uploadEmployees(FaceCall& call);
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
    void sayUntimedLeft(FaceCall& call);

    command_run::FamilyServices m_services;
    FaceRunFacts m_facts;
    device_common::ClockingStore& m_clockings;
    UfaceReads m_reads;
};

} // namespace kl::devices::face_terminal
