#pragma once

#include "command_run/family_branch.h"
#include "command_run/family_services.h"
#include "devices/r7/r7_request.h"

namespace kl::device_common {
class ClockingStore;
}

namespace kl::devices::r7 {

// The R7-series clocks' branch: each command runs its operation of the clock's HTTP API and
// ends in one message line, "Clock # <label> - <result>" after success, "Clock # <label> - >
// <reason>" after a refusal and "Clock # <label> - > Timed Out" when the clock did not
// answer. Unattended, the command's name, "Processing..." and the detail lines of the
// version and settings reads go to the result file.
class R7FamilyBranch final : public command_run::FamilyBranch {
public:
    R7FamilyBranch(const command_run::FamilyServices& services, const R7RunFacts& facts,
                   device_common::ClockingStore& clockings)
        : m_services(services), m_facts(facts), m_clockings(clockings) {}

    model::CommandOutcome sendCommand(command_run::RunSession& session) override;
    QString unusableAddressReason(const model::ClockRecord& clock) const override;

private:
    // Every request of the clock carries its web login, opened from the record's sealed one.
    R7Login openedLogin(const model::ClockRecord& clock) const;
    // A download's verdict goes in `download`.
    bool runOperation(R7Call& call, model::CommandCode command, bool& known,
                      std::optional<model::DownloadVerdict>& download);
    bool runDeviceOperation(R7Call& call, model::CommandCode command, bool& known);
    // The biometric profile commands on the run's current employee.
    bool runProfileOperation(R7Call& call, model::CommandCode command, bool& known);
    // Relay schedule, firmware, reset, administrator and logo commands.
    bool runMaintenanceOperation(R7Call& call, model::CommandCode command, bool& known);
    // Builds the clock's relay events from Relay.txt and replaces the clock's schedule.
    bool uploadRelayEvents(R7Call& call);
    // Posts the stored profile of the template user the command is about.
    bool uploadProfile(R7Call& call);
    // Builds the clock's list from the upload file and brings the clock in line with it.
    bool uploadEmployees(R7Call& call);
    bool uploadJobs(R7Call& call);
    // Completes `outcome` with what the call came to and says it in the clock's message line.
    void reportOutcome(const R7Call& call, model::CommandCode command, bool succeeded,
                       model::CommandOutcome& outcome);
    // Says the clockings the download met that no clear can name, and counts them in its counts.
    void sayUnnamedLeft(const R7Call& call, std::optional<model::DownloadVerdict>& download,
                        qsizetype unnamedLeft);
    // "Clock # <label> - " and `text` in the message log.
    void showLine(const R7Call& call, const QString& text);

    command_run::FamilyServices m_services;
    R7RunFacts m_facts;
    device_common::ClockingStore& m_clockings;
};

} // namespace kl::devices::r7
