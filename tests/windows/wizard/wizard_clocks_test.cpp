/*
 * Checks how storeTerminal and storeCloudClock turn wizard answers into ClockRecord entries of a
 * clock table, and how removeCloudClock takes a cloud entry back out. Each test builds a table,
 * stores one or more clocks at given indices, then compares record fields, clock numbers and table
 * size with fixed values. terminal() always supplies the same answers except for the connection
 * and the device family, so any difference between records comes from those two choices.
 */
#include <gtest/gtest.h>

#include "windows/wizard/wizard_clocks.h"

namespace {

using namespace kl::windows::wizard;
using kl::model::ClockRecord;
using kl::model::DeviceFamily;

// Fills every address field at once, so the tests can show that storeTerminal keeps only the one
// that matches the chosen connection and writes "NA" for the others.
TerminalAnswers terminal(NetworkChoice network, DeviceFamily family = DeviceFamily::Legacy) {
    TerminalAnswers answers;
    answers.name = "Staff entry ";
    answers.timeZoneIndex = 3;
    answers.family = family;
    answers.network = network;
    // Serial port row 2 is stored as comm port "3", the row plus one, as the Serial row of the
    // next test expects.
    answers.serialPortRow = 2;
    answers.ipAddress = "10.1.2.3";
    answers.hostName = "clock.site.example";
    return answers;
}

TEST(WizardClocksTest, TerminalFieldsFollowItsConnection) {
    struct Row {
        NetworkChoice network;
        const char* letter;
        const char* commPort;
        const char* ip;
        const char* host;
    };
    const Row rows[] = {
        {NetworkChoice::TcpIp, "N", "NA", "10.1.2.3", "NA"},
        {NetworkChoice::Serial, "S", "3", "NA", "NA"},
        {NetworkChoice::HostName, "D", "NA", "NA", "clock.site.example"},
    };
    // Each connection gets a fresh table, so its record is always at index 0 and numbered "1".
    for (const Row& row : rows) {
        std::vector<ClockRecord> table;
        storeTerminal(table, 0, terminal(row.network), "admin");
        ASSERT_EQ(table.size(), 1u);
        const ClockRecord& c = table[0];
        EXPECT_EQ(c.ConnectionType, row.letter);
        EXPECT_EQ(c.CommPort, row.commPort);
        EXPECT_EQ(c.IPAddress, row.ip);
        EXPECT_EQ(c.HostName, row.host);
        EXPECT_TRUE(c.Enabled && c.Kept);
        EXPECT_EQ(c.SiteNumber, "1");
        EXPECT_EQ(c.ClockName, "Staff entry ") << "the name is kept as typed";
        EXPECT_EQ(c.TimeZoneIndex, 3);
        EXPECT_EQ(c.TimeoutSeconds, 10);
        EXPECT_EQ(c.PhoneNumber, "NA");
        EXPECT_EQ(c.RemotePort, "3001");
        EXPECT_EQ(c.UserName, "admin");
        EXPECT_TRUE(c.Password.isEmpty()) << "no built-in password is stored";
    }
}

TEST(WizardClocksTest, RemotePortFollowsTheFamily) {
    const std::pair<DeviceFamily, const char*> rows[] = {{DeviceFamily::Legacy, "3001"},
                                                         {DeviceFamily::ZkTeco, "4370"},
                                                         {DeviceFamily::R7, "80"},
                                                         {DeviceFamily::FaceTerminal, "8090"}};
    // Only the remote port and the stored family should change with the family; the connection
    // stays TcpIp throughout.
    for (const auto& [family, port] : rows) {
        std::vector<ClockRecord> table;
        storeTerminal(table, 0, terminal(NetworkChoice::TcpIp, family), "admin");
        EXPECT_EQ(table[0].RemotePort, port);
        EXPECT_EQ(table[0].DeviceFamily, family);
    }
}

TEST(WizardClocksTest, EveryClockGetsAnAddressOfItsOwn) {
    std::vector<ClockRecord> table;
    // The cloud clock at index 0 takes number 1 like any terminal, so numbers follow the table
    // position rather than the kind of clock.
    storeCloudClock(table, 0, 2, "admin");
    storeTerminal(table, 1, terminal(NetworkChoice::TcpIp), "admin");
    storeTerminal(table, 2, terminal(NetworkChoice::TcpIp), "admin");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].ClockNumber, "1");
    EXPECT_EQ(table[1].ClockNumber, "2");
    EXPECT_EQ(table[2].ClockNumber, "3");

    // Storing at an index that is already filled overwrites that record in place, even with a
    // different connection, and its clock number stays "3".
    storeTerminal(table, 2, terminal(NetworkChoice::Serial), "admin");
    EXPECT_EQ(table.size(), 3u) << "storing the same clock again adds no entry";
    EXPECT_EQ(table[2].ClockNumber, "3");
}

TEST(WizardClocksTest, ClocksConfiguredBeforeKeepTheirPlacesAndNumbers) {
    std::vector<ClockRecord> table(2);
    table[0].SiteNumber = "1";
    table[0].ClockNumber = "1";
    table[1].SiteNumber = "1";
    table[1].ClockNumber = "3";
    // With numbers 1 and 3 already taken, the first new clock gets the lowest free number, 2, and
    // the next one gets 4, while the existing records are left unchanged.
    storeTerminal(table, 2, terminal(NetworkChoice::TcpIp), "admin");
    storeTerminal(table, 3, terminal(NetworkChoice::TcpIp), "admin");
    EXPECT_EQ(table[0].ClockNumber, "1");
    EXPECT_EQ(table[1].ClockNumber, "3");
    EXPECT_EQ(table[2].ClockNumber, "2");
    EXPECT_EQ(table[3].ClockNumber, "4");
}

TEST(WizardClocksTest, CloudClockHasItsFixedFieldsAndCanBeTakenBack) {
    std::vector<ClockRecord> table(1);
    table[0].ClockName = "configured before";
    // The time zone index 4 is the only answer the cloud record takes from the caller; its name,
    // address and ports are all fixed.
    storeCloudClock(table, 1, 4, "admin");
    ASSERT_EQ(table.size(), 2u);
    const ClockRecord& cloud = table[1];
    EXPECT_EQ(cloud.ClockName, "Tempovant Cloud");
    EXPECT_EQ(cloud.DeviceFamily, DeviceFamily::Cloud);
    EXPECT_EQ(cloud.TimeZoneIndex, 4);
    EXPECT_EQ(cloud.ConnectionType, "N");
    EXPECT_EQ(cloud.IPAddress, "192.168.1.250");
    EXPECT_EQ(cloud.CommPort, "NA");
    EXPECT_EQ(cloud.HostName, "NA");
    EXPECT_EQ(cloud.RemotePort, "3001");
    EXPECT_EQ(cloud.TimeoutSeconds, 10);
    EXPECT_TRUE(cloud.Password.isEmpty());

    removeCloudClock(table, 1);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].ClockName, "configured before");
    // Index 0 holds a record with the default family, so this call leaves the table as it was.
    removeCloudClock(table, 0);
    EXPECT_EQ(table.size(), 1u) << "only a cloud clock is removed";
}

} // namespace
