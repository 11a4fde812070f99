/*
 * Tests the clock address and port checks. Each check returns an empty reason for a usable value,
 * and otherwise a sentence naming the field and KVDClock.ini. Padded, zero-padded, bracketed IPv6
 * and bare host names pass. Extra or out-of-range octets, an appended port, spaces, empty labels
 * and blank text fail. The HTTP check applies both checks: the address first, then the port only
 * when one is set.
 */
#include <gtest/gtest.h>

#include "device_common/clock_address_check.h"
#include "model/clock_record.h"

namespace kl::device_common {
namespace {

// What may name a host is let through, whether or not such a host exists: only what no
// resolver could take is said.
TEST(ClockAddressCheck, AnAddressIsRefusedOnlyWhenItCanBeNoAddressOrHostName) {
    // Each case pairs an address with whether the check should find nothing against it.
    const struct {
        const char* address;
        bool usable;
    } cases[] = {
        {"192.168.1.250", true},
        {" 10.0.0.5 ", true},
        {"010.000.000.001", true},
        {"::1", true},
        {"[fe80::1]", true},
        {"clock-7.plant.example", true},
        {"front_door", true},
        {"gate.example.", true},
        {"NA", true},
        {"127.0.0.1.5", false},
        {"300.1.2.3", false},
        {"10.1.2", false},
        {"::1::2", false},
        {"10.0.0.5:3001", false},
        {"front door", false},
        {"gate..example", false},
        {"", false},
        {"  ", false},
    };
    for (const auto& c : cases) {
        const QString reason = unusableAddressReason(c.address, "IP address");
        // The reason is printed on failure, so a wrongly refused address shows why it was refused.
        EXPECT_EQ(reason.isEmpty(), c.usable) << c.address << ": " << reason.toStdString();
    }
    EXPECT_EQ(unusableAddressReason("127.0.0.1.5", "IP address"),
              "the IP address \"127.0.0.1.5\" in KVDClock.ini is no IPv4 or IPv6 address or "
              "host name");
    // An empty value gets its own wording, not the "is no address" sentence.
    EXPECT_EQ(unusableAddressReason("", "host name"), "KVDClock.ini gives this clock no host name");
}

TEST(ClockAddressCheck, APortIsAWholeNumberFromOneTo65535) {
    for (const char* port : {"1", "80", "3001", "65535", " 8090 "})
        EXPECT_TRUE(unusablePortReason(port, "remote port").isEmpty()) << port;
    // A letter O, sign, fraction, hex prefix, zero or anything above 65535 gets the same sentence.
    for (const char* port : {"0", "65536", "99999", "3O01", "-1", "80.5", "", "0x50"})
        EXPECT_EQ(
            unusablePortReason(port, "remote port"),
            QString("the remote port \"%1\" in KVDClock.ini is no port from 1 to 65535").arg(port))
            << port;
}

// An HTTP clock's empty port is its scheme's; a set one must be a port.
TEST(ClockAddressCheck, AnHttpClockIsCheckedByItsAddressThenItsPortWhenSet) {
    model::ClockRecord clock;
    clock.IPAddress = "127.0.0.1";
    EXPECT_TRUE(unusableHttpAddressReason(clock).isEmpty());
    // An out-of-range port fails an otherwise good address.
    clock.RemotePort = "99999";
    EXPECT_EQ(unusableHttpAddressReason(clock),
              "the remote port \"99999\" in KVDClock.ini is no port from 1 to 65535");
    // With both the address and the port bad, the address reason is the one returned.
    clock.IPAddress = "127.0.0.1.5";
    EXPECT_EQ(unusableHttpAddressReason(clock),
              "the IP address \"127.0.0.1.5\" in KVDClock.ini is no IPv4 or IPv6 address or "
              "host name");
}

} // namespace
} // namespace kl::device_common
