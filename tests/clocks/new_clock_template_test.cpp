/*
 * Checks the path that adds a clock. cleanedNewClockEntries tidies the name and address before
 * checkNewClockEntries validates them into a ProfileProblem. NewClockTemplate then builds a
 * ClockRecord with the family's port and fixed defaults, and cloudClockConfigured looks for a kept
 * Cloud clock.
 */
#include <gtest/gtest.h>

#include "clocks/new_clock_template.h"

namespace {

using kl::clocks::NewClockEntries;
using kl::model::DeviceFamily;

TEST(NewClockEntries, AreCheckedAfterCleaning) {
    const struct {
        const char* name;
        NewClockEntries entries;
        QString problem;
        QString field;
    } cases[] = {
        {"NoModel", {"Lunch", "", std::nullopt}, "Model selection required!", "cmbModel"},
        {"NoModelWithAddress",
         {"Lunch", "10.0.0.1", std::nullopt},
         "Model selection required!",
         "cmbModel"},
        {"NoAddress",
         {"Lunch", " , ", DeviceFamily::Legacy},
         "Static IP address required!",
         "txtIPadd"},
        {"NotAnAddress",
         {"Lunch", "clock one", DeviceFamily::R7},
         "IP address is not valid!",
         "txtIPadd"},
        {"CloudWithoutAddress", {"", "", DeviceFamily::Cloud}, "", ""},
        {"Address", {"", "10.0.0,.1", DeviceFamily::FaceTerminal}, "", ""},
    };
    // Cleaning runs before the check, so " , " becomes an empty address and "10.0.0,.1" loses its
    // comma and passes; the model is checked before the address, and Cloud needs no address.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kl::clocks::ProfileProblem problem;
        const bool ok = kl::clocks::checkNewClockEntries(
            kl::clocks::cleanedNewClockEntries(c.entries), problem);
        EXPECT_EQ(ok, c.problem.isEmpty());
        EXPECT_EQ(problem.message, c.problem);
        EXPECT_EQ(problem.field, c.field);
    }
    const NewClockEntries cleaned =
        kl::clocks::cleanedNewClockEntries({" Lunch, room ", "", DeviceFamily::Legacy});
    // Spaces around the name are trimmed and its comma removed.
    EXPECT_EQ(cleaned.name, "Lunch room");
}

TEST(NewClockTemplate, TakesTheFamilyPortAndNoPassword) {
    const struct {
        DeviceFamily family;
        const char* port;
    } ports[] = {{DeviceFamily::Legacy, "3001"},
                 {DeviceFamily::ZkTeco, "4370"},
                 {DeviceFamily::Cloud, "80"},
                 {DeviceFamily::R7, "80"},
                 {DeviceFamily::FaceTerminal, "8090"}};
    for (const auto& p : ports) {
        SCOPED_TRACE(p.port);
        // The zone text "3" becomes TimeZoneIndex 3; every family gets user "admin", an empty
        // password and Kept false.
        const auto clock = kl::clocks::NewClockTemplate({"Lunch room", "10.0.0.1", p.family}, "3");
        EXPECT_EQ(clock.RemotePort, p.port);
        EXPECT_EQ(clock.DeviceFamily, p.family);
        EXPECT_EQ(clock.TimeZoneIndex, 3);
        EXPECT_TRUE(clock.Enabled);
        EXPECT_EQ(clock.TimeoutSeconds, 10);
        EXPECT_EQ(clock.SiteNumber, "1");
        EXPECT_EQ(clock.ClockNumber, "1");
        EXPECT_EQ(clock.CommPort, "1");
        EXPECT_EQ(clock.ConnectionType, "N");
        EXPECT_EQ(clock.IPAddress, "10.0.0.1");
        EXPECT_EQ(clock.ClockName, "Lunch room");
        EXPECT_EQ(clock.UserName, "admin");
        EXPECT_EQ(clock.Password, "");
        EXPECT_FALSE(clock.Kept);
    }
    // Empty, non-numeric, too large or negative zone text gives zone 0.
    for (const char* zone : {"", "abc", "70000", "-1"})
        EXPECT_EQ(kl::clocks::NewClockTemplate({"", "", DeviceFamily::Cloud}, zone).TimeZoneIndex,
                  0)
            << zone;
}

// Only Kept counts: an unkept Cloud clock is ignored, and a kept one counts even when disabled.
TEST(CloudClockConfigured, CountsKeptCloudClocksOnly) {
    std::vector<kl::model::ClockRecord> clocks(2);
    clocks[0].Kept = true;
    clocks[1].DeviceFamily = kl::model::DeviceFamily::Cloud;
    EXPECT_FALSE(kl::clocks::cloudClockConfigured(clocks));
    clocks[1].Kept = true;
    clocks[1].Enabled = false;
    EXPECT_TRUE(kl::clocks::cloudClockConfigured(clocks));
}

} // namespace
