// The cloud clocks' branch over a scripted cloud service: what the service's command came to
// becomes the clock's outcome.
#include <gtest/gtest.h>

#include "cloud/cloud_family_branch.h"
#include "cloud/cloud_service.h"
#include "model/command_code.h"
#include "support/fake_run_session.h"

namespace kl::test {
namespace {

// A cloud service that answers every command with `result`.
class ScriptedService final : public cloud::CloudService {
public:
    cloud::CloudCommandResult runCommand(model::CommandCode, QString&, QString&,
                                         const command_run::RunSession*) override {
        return result;
    }

    cloud::CloudCommandResult result;
};

// What the poll learned goes with the clock's outcome whichever way the command ended: carried
// out, failed, or sending nothing.
TEST(CloudFamilyBranchTest, WhatTheCommandLearnedGoesWithItsOutcomeHoweverItEnded) {
    const struct {
        const char* name;
        bool succeeded;
        QString nothingSent;
        bool carriedOut;
        bool skipped;
    } cases[] = {
        {"carried out", true, {}, true, false},
        {"failed", false, {}, false, false},
        {"sent nothing", true, "Skipped: not in this mode", false, true},
    };
    StandaloneFamilyServices services;
    model::ExtDbSettingsRecord link;
    link.Enabled = true;
    model::ClockRecord clock;
    clock.DeviceFamily = model::DeviceFamily::Cloud;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedService service;
        service.result.succeeded = c.succeeded;
        service.result.nothingSent = c.nothingSent;
        service.result.learned.clockingsPending = true;
        service.result.learned.templateRequired = false;
        cloud::CloudFamilyBranch branch(link, service, command_run::CancelToken(services.flags),
                                        [](const QString&) {});
        FakeRunSession session(services, clock, model::Command::Poll);
        const model::CommandOutcome outcome = branch.sendCommand(*session);
        EXPECT_EQ(outcome.carriedOut, c.carriedOut);
        EXPECT_EQ(outcome.skipped, c.skipped);
        EXPECT_EQ(outcome.learned.clockingsPending, true);
        EXPECT_EQ(outcome.learned.templateRequired, false);
    }
}

} // namespace
} // namespace kl::test
