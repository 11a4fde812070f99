#pragma once

#include <functional>

#include "command_run/family_branch.h"
#include "model/ext_db_settings.h"

namespace kl::cloud {

class CloudService;

using model::CommandCode;

// The cloud clocks' branch: a cloud clock has no link of its own, so the commands it takes go
// to the cloud service, and only while the integration is enabled. The job upload the
// upload-records pass hands to the legacy exchange goes to the cloud service too; the other
// legacy uploads are nothing a cloud clock takes.
class CloudFamilyBranch final : public command_run::FamilyBranch {
public:
    // The integration is on while `link`.Enabled is. `cancel` is STOP for the legacy requests
    // the branch takes over, which come without a session of their own, and `progress` where
    // their progress lines go. Of what the program lends every family the branch needs
    // nothing: the cloud service does the work.
    CloudFamilyBranch(const model::ExtDbSettingsRecord& link, CloudService& cloud,
                      command_run::CancelToken cancel,
                      std::function<void(const QString& line)> progress)
        : m_link(link), m_cloud(cloud), m_cancel(cancel), m_progress(std::move(progress)) {}

    model::CommandOutcome sendCommand(command_run::RunSession& session) override;
    Takeover takeOverLegacyRequest(qint16 clockIndex, const QString& requestCode,
                                   QString& failure) override;

private:
    const model::ExtDbSettingsRecord& m_link;
    CloudService& m_cloud;
    const command_run::CancelToken m_cancel;
    const std::function<void(const QString& line)> m_progress;
};

} // namespace kl::cloud
