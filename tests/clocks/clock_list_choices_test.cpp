/*
 * Checks how clocks are shown and ordered in the clock list: row text from a clock and a display
 * order, stored-choice lookup, the time zone label and ordering by time zone. Each display order
 * is a number whose digits name the parts in sequence. As the cases show, 1 is the name, 2 the
 * network part and 3 site.clock, so 123 gives name, address, then 1.2. Parts are joined by " - ".
 * Enabled rows end with a space, and disabled rows end with " [Disabled]".
 */
#include <gtest/gtest.h>

#include "clocks/clock_list_choices.h"
#include "timezones/time_zone_entry.h"

namespace {

using kl::clocks::clockListText;
using kl::model::ClockRecord;

// A base clock that each case changes in one field.
ClockRecord frontDoor() {
    ClockRecord clock;
    clock.ClockName = "Front door";
    clock.ConnectionType = "N";
    clock.IPAddress = "192.168.1.250";
    clock.SiteNumber = "1";
    clock.ClockNumber = "2";
    clock.Enabled = true;
    return clock;
}

// The network part follows the connection letter: N gives the address, S the comm port, D the host
// name, and M a number or [Not Set]. An unknown letter gives empty text, lower case n still gives
// the address, and a cloud clock gives [NA].
TEST(ClockListText, FollowsTheDisplayOrder) {
    ClockRecord disabled = frontDoor();
    disabled.Enabled = false;
    ClockRecord unnamed = frontDoor();
    unnamed.ClockName.clear();
    unnamed.SiteNumber.clear();
    unnamed.ClockNumber.clear();
    ClockRecord cloud = frontDoor();
    cloud.DeviceFamily = kl::model::DeviceFamily::Cloud;
    cloud.ConnectionType = "S";
    ClockRecord unknownLetter = frontDoor();
    unknownLetter.ConnectionType = "X";
    ClockRecord lowerCase = frontDoor();
    lowerCase.ConnectionType = "n";
    ClockRecord serial = frontDoor();
    serial.ConnectionType = "S";
    serial.CommPort = "3";
    ClockRecord hostName = frontDoor();
    hostName.ConnectionType = "D";
    hostName.HostName = "gate.example.com";
    ClockRecord dialup = frontDoor();
    dialup.ConnectionType = "M";

    const struct {
        const char* name;
        ClockRecord clock;
        qint32 order;
        QString text;
    } cases[] = {
        {"NameNetworkSite", frontDoor(), 123, "Front door - 192.168.1.250 - 1.2 "},
        {"SiteName", frontDoor(), 31, "1.2 - Front door "},
        {"DisabledNameOnly", disabled, 1, "Front door [Disabled]"},
        {"EmptyName", unnamed, 1, "[Not Set] "},
        {"EmptySiteAndClock", unnamed, 3, "[Not Set].[Not Set] "},
        {"CloudClock", cloud, 2, "[NA] "},
        {"UnknownLetter", unknownLetter, 12, "Front door -  "},
        {"LowerCaseLetter", lowerCase, 2, "192.168.1.250 "},
        {"Serial", serial, 21, "3 - Front door "},
        {"HostName", hostName, 2, "gate.example.com "},
        {"DialupWithoutNumber", dialup, 2, "[Not Set] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clockListText(c.clock, c.order), c.text);
    }
}

// The stored text is trimmed and matched against each row's itemData; text that is not a number or
// matches no row gives row 0. For example, " 231 " gives row 7.
TEST(StoredChoices, UnknownValuesSelectTheFirstRow) {
    const auto& display = kl::clocks::displayChoices();
    ASSERT_EQ(display.size(), 12);
    EXPECT_EQ(display[0].text, "Name Only");
    EXPECT_EQ(display[11].text, "Site-Name-Network");
    EXPECT_EQ(display[11].itemData, 312);
    const struct {
        const char* stored;
        qint32 row;
    } cases[] = {{"4", 0}, {"1a", 0}, {"", 0}, {" 231 ", 7}, {"312", 11}, {"2", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(kl::clocks::rowForStoredChoice(display, c.stored), c.row);
    }
    EXPECT_EQ(kl::clocks::rowForStoredChoice(kl::clocks::sortChoices(), "9"), 0);
    EXPECT_EQ(kl::clocks::rowForStoredChoice(kl::clocks::sortChoices(), "4"), 4);
}

// The offset in minutes is split into signed hours and minutes: -210 gives -03:30, 570 gives
// +09:30, and 0 shows a plus sign.
TEST(TimeZoneEntryText, ShowsSignHoursAndMinutes) {
    kl::model::TimeZoneRecord zone;
    zone.ZoneName = "X";
    zone.UtcOffsetMinutes = -210;
    EXPECT_EQ(kl::timezones::timeZoneEntryText(zone), "(GMT-03:30) X");
    zone.UtcOffsetMinutes = 570;
    EXPECT_EQ(kl::timezones::timeZoneEntryText(zone), "(GMT+09:30) X");
    zone.UtcOffsetMinutes = 0;
    EXPECT_EQ(kl::timezones::timeZoneEntryText(zone), "(GMT+00:00) X");
}

} // namespace

// By time zone, west to east, then by the zone's name; a clock whose zone is not in the table
// comes last, and deleted clocks are not listed.
TEST(ClockListOrder, ByTimeZoneFollowsTheOffsets) {
    // Darwin and Adelaide share +570 and Newfoundland is -210.
    std::vector<kl::model::TimeZoneRecord> zones(3);
    zones[0].UtcOffsetMinutes = 570;
    zones[0].ZoneName = "Darwin";
    zones[1].UtcOffsetMinutes = -210;
    zones[1].ZoneName = "Newfoundland";
    zones[2].UtcOffsetMinutes = 570;
    zones[2].ZoneName = "Adelaide";
    std::vector<ClockRecord> clocks;
    // The clocks use zones 0, 7, 1, 2 and 1. Zone 7 is not in the table, and clock 4 is then
    // marked deleted.
    for (const qint16 zone : {0, 7, 1, 2, 1}) {
        ClockRecord clock = frontDoor();
        clock.Kept = true;
        clock.TimeZoneIndex = zone;
        clocks.push_back(clock);
    }
    clocks[4].Kept = false;
    // Clock 2 (Newfoundland) comes first, Adelaide's clock 3 comes before Darwin's clock 0 by
    // name, clock 1 with no zone comes last, and clock 4 is left out.
    EXPECT_EQ(kl::clocks::clockListOrder(clocks, kl::clocks::SortBy::TimeZone, 1, zones),
              (std::vector<qint32>{2, 3, 0, 1}));
}
