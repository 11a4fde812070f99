/*
 * Holds one branch per device family and resolves a clock's family to the branch that serves it. A
 * family without a branch falls back first to the legacy branch, then to a built-in not-served
 * branch. registerFamilyBranches fills the map once, wiring each branch to the shared program
 * services and peers. startRun and endRun fan out to every registered branch. zkClockOf reaches
 * the ZKTeco branch's client by downcasting the resolved branch.
 */
#include "comms/family_registry.h"

#include "base/clock_message.h"
#include "cloud/cloud_family_branch.h"
#include "comms/program_services.h"
#include "devices/face_terminal/face_family_branch.h"
#include "devices/r7/r7_family_branch.h"
#include "devices/zk/zk_family_branch.h"
#include "legacy/commands/legacy_family_branch.h"
#include "state/app_context.h"

namespace kl::comms {

namespace {

// A line about the clock a legacy request is for, labelled as the exchange labels it.
std::function<void(const QString& text)> requestProgress(state::AppContext& app) {
    // The lambda captures app by reference, so the returned function must not outlive the
    // AppContext. ClockLabel is read at each call, so the label is the clock current when the line
    // is shown.
    return [&app](const QString& text) {
        state::subShowProgressInfo(app, base::clockMessage(app.run.ClockLabel, text), false);
    };
}

} // namespace

FamilyRegistry::FamilyRegistry(state::AppContext& app)
    : m_unregistered(app, model::DeviceFamily::Legacy) {}

void FamilyRegistry::add(model::DeviceFamily family,
                         std::unique_ptr<command_run::FamilyBranch> branch) {
    // Assigning through operator[] replaces any branch already held for the family and destroys
    // it.
    m_branches[family] = std::move(branch);
}

command_run::FamilyBranch& FamilyRegistry::branchOf(model::DeviceFamily family) {
    auto found = m_branches.find(family);
    if (found == m_branches.end())
        found = m_branches.find(model::DeviceFamily::Legacy);
    // With neither the family nor legacy registered, m_unregistered answers. It was built for the
    // legacy family with no unsupported requests, so its commands are reported as not served and
    // every legacy request gets NotTaken.
    return found != m_branches.end() ? *found->second : m_unregistered;
}

void FamilyRegistry::startRun() {
    // Runs in the map's key order, that is, DeviceFamily order; m_unregistered is not in the map
    // and gets no startRun or endRun.
    for (auto& entry : m_branches)
        entry.second->startRun();
}

void FamilyRegistry::endRun() {
    for (auto& entry : m_branches)
        entry.second->endRun();
}

void registerFamilyBranches(state::AppContext& app, FamilyRegistry& registry,
                            const FamilyPeers& peers) {
    // One services value, with the same data store behind every data port, is handed to the
    // legacy, ZKTeco, R7 and face terminal branches.
    const command_run::FamilyServices services = familyServices(app, peers.data);
    registry.add(
        model::DeviceFamily::Legacy,
        std::make_unique<legacy::commands::LegacyFamilyBranch>(
            services, peers.clockings, peers.legacyExchange, peers.details, peers.templates));
    registry.add(model::DeviceFamily::Cloud,
                 std::make_unique<cloud::CloudFamilyBranch>(app.ExtDbSettings, peers.cloud,
                                                            command_run::CancelToken(app.flags),
                                                            programProgress(app)));
    registry.add(model::DeviceFamily::ZkTeco, std::make_unique<devices::zk::ZkFamilyBranch>(
                                                  services, peers.clockings, requestProgress(app)));
    registry.add(model::DeviceFamily::R7,
                 std::make_unique<devices::r7::R7FamilyBranch>(
                     services, devices::r7::R7RunFacts{app.R7Model, app.R7Version, app.FirmwareCrc},
                     peers.clockings));
    registry.add(model::DeviceFamily::FaceTerminal,
                 std::make_unique<devices::face_terminal::FaceTerminalBranch>(
                     services, devices::face_terminal::FaceRunFacts{app.R7Model, app.R7Version},
                     peers.clockings));
}

devices::zk::ZkSdkInterface* zkClockOf(FamilyRegistry& registry) {
    // Without a ZkTeco entry, branchOf returns the legacy or not-served branch instead, the cast
    // yields null and so does the result.
    auto* zk =
        dynamic_cast<devices::zk::ZkFamilyBranch*>(&registry.branchOf(model::DeviceFamily::ZkTeco));
    return zk ? &zk->client() : nullptr;
}

} // namespace kl::comms
