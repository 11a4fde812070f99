/*
 * Checks subBuildClockCaption, which turns the digits of an order string into a caption. Digit 1
 * gives the clock's name, 2 gives its address as picked by the connection type, and 3 gives the
 * site and clock numbers joined by a dot. Parts are joined by " - ", the caption ends in one
 * blank, and a disabled clock gets " [Disabled]" after that blank. Each parameterised case edits
 * one shared record and compares the whole caption, and two plain tests cover an empty order and
 * characters that are not digits.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/clock_caption.h"

using kl::model::ClockRecord;

namespace {

// A network clock with every address field filled, so a case only has to switch ConnectionType to
// pick which field the caption shows.
ClockRecord reception() {
    ClockRecord clock;
    clock.Enabled = true;
    clock.ClockName = "Reception";
    clock.ConnectionType = "N";
    clock.IPAddress = "192.168.1.250";
    clock.HostName = "clock1.site.invalid";
    clock.CommPort = "/dev/ttyS0";
    clock.PhoneNumber = "0123456";
    clock.SiteNumber = "1";
    clock.ClockNumber = "2";
    return clock;
}

struct CaptionCase {
    const char* name;
    const char* order;
    std::function<void(ClockRecord&)> change;
    const char* caption;
};
// Lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const CaptionCase& c, std::ostream* os) {
    *os << c.name;
}

const auto unchanged = [](ClockRecord&) {
};

class ClockCaption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(ClockCaption, PutsThePartsInTheOrdersSequence) {
    const CaptionCase& c = GetParam();
    ClockRecord clock = reception();
    c.change(clock);
    QString order = c.order;
    // Seeded with text, so the expectation proves the caption is replaced rather than appended to.
    QString caption = "stale";
    ASSERT_TRUE(kl::app::subBuildClockCaption(clock, caption, order));
    EXPECT_EQ(caption, c.caption);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ClockCaption,
    ::testing::Values(
        CaptionCase{"NameOnly", "1", unchanged, "Reception "},
        CaptionCase{"NameNetwork", "12", unchanged, "Reception - 192.168.1.250 "},
        CaptionCase{"NameNetworkSite", "123", unchanged, "Reception - 192.168.1.250 - 1.2 "},
        CaptionCase{"NameSiteNetwork", "132", unchanged, "Reception - 1.2 - 192.168.1.250 "},
        CaptionCase{"NetworkOnly", "2", unchanged, "192.168.1.250 "},
        CaptionCase{"NetworkName", "21", unchanged, "192.168.1.250 - Reception "},
        CaptionCase{"NetworkNameSite", "213", unchanged, "192.168.1.250 - Reception - 1.2 "},
        CaptionCase{"NetworkSiteName", "231", unchanged, "192.168.1.250 - 1.2 - Reception "},
        CaptionCase{"SiteOnly", "3", unchanged, "1.2 "},
        CaptionCase{"SiteName", "31", unchanged, "1.2 - Reception "},
        CaptionCase{"SiteNetworkName", "321", unchanged, "1.2 - 192.168.1.250 - Reception "},
        CaptionCase{"SiteNameNetwork", "312", unchanged, "1.2 - Reception - 192.168.1.250 "},
        CaptionCase{"Disabled", "123", [](auto& c) { c.Enabled = false; },
                    "Reception - 192.168.1.250 - 1.2  [Disabled]"},
        CaptionCase{"EmptyName", "1", [](auto& c) { c.ClockName.clear(); }, "[Not Set] "},
        CaptionCase{"CloudClockHasNoAddress", "2",
                    [](auto& c) { c.DeviceFamily = kl::model::DeviceFamily::Cloud; }, "[NA] "},
        CaptionCase{"HostNameInAnyCase", "2", [](auto& c) { c.ConnectionType = "d"; },
                    "clock1.site.invalid "},
        CaptionCase{"Gprs", "2", [](auto& c) { c.ConnectionType = "G"; }, "192.168.1.250 "},
        CaptionCase{"Serial", "2", [](auto& c) { c.ConnectionType = "S"; }, "/dev/ttyS0 "},
        CaptionCase{"Modem", "2", [](auto& c) { c.ConnectionType = "M"; }, "0123456 "},
        CaptionCase{"EmptySerialPort", "2",
                    [](auto& c) {
                        // An empty serial port shows "[Not Set]", as an empty name does.
                        c.ConnectionType = "S";
                        c.CommPort.clear();
                    },
                    "[Not Set] "},
        CaptionCase{"UnknownConnectionGivesAJustBlank", "2",
                    [](auto& c) {
                        // An unknown connection type gives an empty address part even for a cloud
                        // clock, which with "N" would show "[NA]".
                        c.ConnectionType = "X";
                        c.DeviceFamily = kl::model::DeviceFamily::Cloud;
                    },
                    " "},
        CaptionCase{"EmptyClockNumber", "3", [](auto& c) { c.ClockNumber.clear(); },
                    "1.[Not Set] "},
        CaptionCase{"EmptySiteNumber", "3", [](auto& c) { c.SiteNumber.clear(); }, "[Not Set].2 "},
        CaptionCase{"NumbersAsStored", "3",
                    [](auto& c) {
                        // The numbers appear as stored, with no leading zeros removed.
                        c.SiteNumber = "0001";
                        c.ClockNumber = "12";
                    },
                    "0001.12 "},
        CaptionCase{"OrderFourIsABlank", "4", unchanged, " "},
        CaptionCase{"OrderFourDisabled", "4", [](auto& c) { c.Enabled = false; }, "  [Disabled]"},
        CaptionCase{"UnknownDigitStillSeparates", "14", unchanged, "Reception -  "}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty order is taken as "1", and that "1" is written back through the order argument.
TEST(ClockCaptionOrder, AnEmptyOrderIsTheNameAndIsHandedBackAsOne) {
    QString order;
    QString caption;
    ASSERT_TRUE(kl::app::subBuildClockCaption(reception(), caption, order));
    EXPECT_EQ(caption, "Reception ");
    EXPECT_EQ(order, "1");
}

TEST(ClockCaptionOrder, ACharacterThatIsNoDigitFails) {
    // A leading blank fails as well as a trailing letter, so the order is not trimmed, and a valid
    // first digit does not save it.
    for (const char* given : {"1a", " 1"}) {
        SCOPED_TRACE(given);
        QString order = given;
        QString caption;
        EXPECT_FALSE(kl::app::subBuildClockCaption(reception(), caption, order));
    }
}

} // namespace
