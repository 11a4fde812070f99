#include <gtest/gtest.h>

#include "clocks/new_clock_template.h"

namespace {

using kl::clocks::NewClockEntries;

TEST(NewClockEntries, AreCheckedAfterCleaning) {
    const struct {
        const char* name;
        NewClockEntries entries;
        QString problem;
        QString field;
    } cases[] = {
        {"NoModel", {"Lunch", "", -1}, "Model selection required!", "cmbModel"},
        {"NoModelWithAddress", {"Lunch", "10.0.0.1", -1}, "Model selection required!", "cmbModel"},
        {"NoAddress", {"Lunch", " , ", 0}, "Static IP address required!", "txtIPadd"},
        {"NotAnAddress", {"Lunch", "clock one", 3}, "IP address is not valid!", "txtIPadd"},
        {"CloudWithoutAddress", {"", "", 2}, "", ""},
        {"Address", {"", "10.0.0,.1", 4}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kl::clocks::ProfileProblem problem;
        const bool ok = kl::clocks::checkNewClockEntries(
            kl::clocks::cleanedNewClockEntries(c.entries), problem);
        EXPECT_EQ(ok, c.problem.isEmpty());
        EXPECT_EQ(problem.message, c.problem);
        EXPECT_EQ(problem.field, c.field);
    }
    const NewClockEntries cleaned = kl::clocks::cleanedNewClockEntries({" Lunch, room ", "", 0});
    EXPECT_EQ(cleaned.name, "Lunch room");
}

TEST(NewClockTemplate, TakesTheFamilyPortAndNoPassword) {
    const struct {
        qint32 family;
        const char* port;
    } ports[] = {{0, "3001"}, {1, "4370"}, {2, "80"}, {3, "80"}, {4, "8090"}};
    for (const auto& p : ports) {
        SCOPED_TRACE(p.family);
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
    for (const char* zone : {"", "abc", "70000", "-1"})
        EXPECT_EQ(kl::clocks::NewClockTemplate({"", "", 2}, zone).TimeZoneIndex, 0) << zone;
}

TEST(CloudClockConfigured, CountsKeptCloudClocksOnly) {
    std::vector<kl::settings::ClockRecord> clocks(2);
    clocks[0].Kept = true;
    clocks[1].DeviceFamily = 2;
    EXPECT_FALSE(kl::clocks::cloudClockConfigured(clocks));
    clocks[1].Kept = true;
    clocks[1].Enabled = false;
    EXPECT_TRUE(kl::clocks::cloudClockConfigured(clocks));
}

} // namespace
