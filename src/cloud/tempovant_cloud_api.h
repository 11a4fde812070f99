#pragma once

#include <functional>
#include <map>

#include "cloud/cloud_call.h"
#include "cloud/cloud_commands.h"
#include "cloud/cloud_service.h"
#include "platform/http/http_client.h"

namespace kl::device_common {
class ClockingStore;
}
namespace kl::cloud {

// How long a cloud request may take: a dead service gives the thread back at these bounds.
inline constexpr platform::http::HttpTimeouts CloudTimeouts{std::chrono::seconds(15),
                                                            std::chrono::seconds(60)};

// What the cloud command dispatcher reaches of the program beside what every family is lent,
// each named by whoever builds it.
struct CloudApiPeers {
    // The integration's settings: every call reads them, and records its outcome in Connected
    // and GetClockersStatus, which the dashboard's cloud icon shows.
    model::ExtDbSettingsRecord& link;
    // STOP for the commands run outside a clock's command (without a session).
    command_run::CancelToken cancel;
    // Where the progress lines of a command run outside a clock's command go.
    ProgressLine progress;
};

// The cloud command dispatcher: every command for a clock served through the cloud service,
// and the credentials test of the settings windows. It speaks version 1 or 2 of the
// service's REST interface, as the integration mode says, runs the command where the command
// table says it applies and records the outcome for the dashboard: ExtDbSettings.Connected,
// which the cloud icon shows, and ExtDbSettings.GetClockersStatus.
class TempovantCloudApi final : public CloudService {
public:
    // A clocking download keeps what it brings in `clockings`; without one (the settings
    // windows' checks) a download is refused.
    TempovantCloudApi(const command_run::FamilyServices& services, CloudApiPeers peers,
                      platform::http::HttpTimeouts timeouts = CloudTimeouts,
                      device_common::ClockingStore* clockings = nullptr);

    // Runs `command`: succeeded when its flow reached a successful end or the command does
    // not apply here (skipped); not when it failed, ran no request in this mode, or met a
    // run-time failure, which is reported (logged only) and leaves the dashboard's record of
    // the last call as it was. The result text is extended, never cleared; only the
    // subscription check reads `address` (an address of the caller's in place of the
    // configured one).
    CloudCommandResult runCommand(model::CommandCode command, QString& result, QString& address,
                                  const command_run::RunSession* session = nullptr) override;
    // Whether runCommand succeeded.
    bool blnTempovantCloudAPI(model::CommandCode command, QString& result, QString& address,
                              const command_run::RunSession* session = nullptr) {
        return runCommand(command, result, address, session).succeeded;
    }

    // The credentials test: runs the subscription check with `address` and shows one box,
    // titled "Test API Credentials", with the subscription or why it failed; sets
    // ExtDbSettings.Connected from the outcome.
    void subTestCloudAPI(QString& address);

    const ApiStatusRecord& cloudApiStatus() const { return m_status; }
    const CloudOrganisationRecord& cloudOrganisation() const { return m_organisation; }
    const CloudMasterTables& masterTables() const { return m_tables; }

private:
    using Flow = std::function<bool(CloudCall&)>;

    bool runFlow(model::CommandCode command, CloudCall& call);
    CloudCell cellFor(const CloudCommandRow& row, CloudCall& call) const;
    QString modeRefusal(model::CommandCode command, const CloudCall& call) const;
    void recordOutcome(bool succeeded);

    const command_run::FamilyServices m_services;
    const CloudApiPeers m_peers;
    platform::http::HttpTimeouts m_timeouts;
    device_common::ClockingStore* m_clockings;
    ApiStatusRecord m_status;
    CloudOrganisationRecord m_organisation;
    CloudMasterTables m_tables;
    // The flow of each command the table lets run.
    std::map<model::CommandCode, Flow> m_flows;
};

} // namespace kl::cloud
