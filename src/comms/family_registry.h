#pragma once

#include <map>
#include <memory>

#include "command_run/family_branch.h"
#include "comms/family_branches.h"

namespace kl::state {
struct AppContext;
}
namespace kl::device_common {
class ClockingStore;
}
namespace kl::devices::zk {
class ZkSdkInterface;
}
namespace kl::legacy::link {
class LegacyExchange;
} // namespace kl::legacy::link
namespace kl::cloud {
class CloudService;
}

namespace kl::legacy::commands {
class DetailsDispatch;
class LegacyTemplatePush;
} // namespace kl::legacy::commands
namespace kl::comms {

class ProgramDataStore;

// The one plug-in point of the device families: each family's branch, by family. The
// per-clock dispatch and the legacy exchange find a clock's branch here.
class FamilyRegistry final : public command_run::FamilyBranches {
public:
    explicit FamilyRegistry(state::AppContext& app);
    FamilyRegistry(const FamilyRegistry&) = delete;
    FamilyRegistry& operator=(const FamilyRegistry&) = delete;

    // Makes `branch` the branch of `family`, in place of any registered before.
    void add(model::DeviceFamily family, std::unique_ptr<command_run::FamilyBranch> branch);

    // The branch of `family`; a family without one gets the legacy family's branch, as a value
    // not listed is served as a legacy clock. Until the legacy family is registered, such a
    // clock is reported as not served.
    command_run::FamilyBranch& branchOf(model::DeviceFamily family) override;
    void startRun() override;
    void endRun() override;

private:
    std::map<model::DeviceFamily, std::unique_ptr<command_run::FamilyBranch>> m_branches;
    NotBuiltFamilyBranch m_unregistered;
};

// What the branches of the program's families are wired to.
struct FamilyPeers {
    ProgramDataStore& data;
    device_common::ClockingStore& clockings;
    legacy::link::LegacyExchange& legacyExchange;
    cloud::CloudService& cloud;
    legacy::commands::DetailsDispatch& details;
    legacy::commands::LegacyTemplatePush& templates;
};

// Registers the branch of every family the program serves: one line a family.
void registerFamilyBranches(state::AppContext& app, FamilyRegistry& registry,
                            const FamilyPeers& peers);

// What the clock service tools reach of the registered branches: the client the ZKTeco branch
// speaks through, for the administrator removal (null without a ZKTeco branch).
devices::zk::ZkSdkInterface* zkClockOf(FamilyRegistry& registry);

} // namespace kl::comms
