#pragma once

#include "command_run/family_branch.h"

namespace kl::state {
struct AppContext;
}
namespace kl::legacy::link {
class LinkCloudService;
}

namespace kl::cloud {

using model::CommandCode;

// The cloud clocks' branch: a cloud clock has no link of its own, so the commands it takes go
// to the cloud service, and only while the integration is enabled. The job upload the
// upload-records pass hands to the legacy exchange goes to the cloud service too; the other
// legacy uploads are nothing a cloud clock takes.
class CloudFamilyBranch final : public command_run::FamilyBranch {
public:
    // `cancel` is STOP for the legacy requests the branch takes over, which come without a
    // session of their own.
    CloudFamilyBranch(state::AppContext& app, legacy::link::LinkCloudService& cloud,
                      command_run::CancelToken cancel)
        : m_app(app), m_cloud(cloud), m_cancel(cancel) {}

    model::CommandOutcome sendCommand(command_run::RunSession& session) override;
    Takeover takeOverLegacyRequest(qint16 clockIndex, const QString& requestCode,
                                   QString& failure) override;

private:
    // Why a command failed, given its result text and the STOP it ran under.
    QString failureReason(const QString& resultText, const command_run::CancelToken& cancel);
    void show(const QString& text);

    state::AppContext& m_app;
    legacy::link::LinkCloudService& m_cloud;
    const command_run::CancelToken m_cancel;
};

} // namespace kl::cloud
