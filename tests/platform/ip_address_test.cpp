#include <gtest/gtest.h>

#include <netinet/in.h>

#include "platform/net/ip_address.h"

namespace {

using kl::platform::net::IpAddress;

// Text read as an address the way the program has always read one: inet_aton's IPv4 forms,
// IPv6 with a scope, blanks around; a host name or anything else is no address.
TEST(IpAddress, TextIsReadAsAnAddressOnlyWhenItIsOne) {
    struct Case {
        const char* text;
        // Empty: no address.
        const char* shown;
        bool ipv6;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", false},
        {" 10.1.2.3 ", "10.1.2.3", false},
        {"127.1", "127.0.0.1", false},
        {"0x7f.0.0.1", "127.0.0.1", false},
        {"010.0.0.1", "8.0.0.1", false},
        {"0.0.0.0", "0.0.0.0", false},
        {"::1", "::1", true},
        {"FE80:0:0::1", "fe80::1", true},
        {"::ffff:1.2.3.4", "::ffff:1.2.3.4", true},
        {"fe80::1%1", "fe80::1%lo", true},
        {"255.255.255.255", "255.255.255.255", false},
        {"1.2.3.04", "1.2.3.4", false},
        {"1.2.3.256", "", false},
        {"09.1.1.1", "", false},
        {"1.2..3", "", false},
        {"256.1.1.1", "", false},
        {"1.2.3.4.5", "", false},
        {"1.2.3.4 junk", "", false},
        {"1.2.3.4\n5", "", false},
        {"gate.example.org", "", false},
        {"", "", false},
        {"::1::2", "", false},
        {"[::1]", "", false},
        {"１.2.3.4", "", false},
    };
    for (const Case& c : cases) {
        const std::optional<IpAddress> address = IpAddress::fromText(QString::fromUtf8(c.text));
        // Each failure message names the input text of the case that failed.
        SCOPED_TRACE(c.text);
        // An empty shown text means no address is expected; ASSERT ends the test on a mismatch, so
        // the lines below never dereference an empty optional.
        ASSERT_EQ(address.has_value(), *c.shown != '\0');
        if (!address)
            continue;
        EXPECT_EQ(address->toString(), QString::fromLatin1(c.shown));
        EXPECT_EQ(address->isIPv6(), c.ipv6);
        // Every address read is of exactly one family.
        EXPECT_EQ(address->isIPv4(), !c.ipv6);
    }
}

TEST(IpAddress, OnlyTheUnspecifiedAddressesReachThisMachineRatherThanAPeer) {
    EXPECT_TRUE(IpAddress::fromText("0.0.0.0")->isUnspecified());
    EXPECT_TRUE(IpAddress::fromText("::")->isUnspecified());
    EXPECT_FALSE(IpAddress::fromText("127.0.0.1")->isUnspecified());
    EXPECT_FALSE(IpAddress::fromText("::1")->isUnspecified());
}

TEST(IpAddress, AnIPv4MappedAddressStandsForItsIPv4Address) {
    EXPECT_EQ(IpAddress::fromText("::ffff:127.0.0.2")->unmapped().toString(), "127.0.0.2");
    EXPECT_TRUE(IpAddress::fromText("::ffff:127.0.0.2")->unmapped().isIPv4());
    // "::2" lacks the ::ffff: prefix, so unmapped() returns it unchanged.
    EXPECT_EQ(IpAddress::fromText("::2")->unmapped().toString(), "::2");
}

TEST(IpAddress, TheSocketAddressCarriesThePortAndTheFamilysLength) {
    // socketAddress writes the length here, and the second call reuses it.
    socklen_t length = 0;
    const sockaddr_storage ipv4 = IpAddress::fromText("127.0.0.1")->socketAddress(4370, length);
    EXPECT_EQ(length, sizeof(sockaddr_in));
    // The port is stored in network byte order, so ntohs gives back 4370.
    EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in&>(ipv4).sin_port), 4370);
    const sockaddr_storage ipv6 = IpAddress::fromText("::1")->socketAddress(25, length);
    EXPECT_EQ(length, sizeof(sockaddr_in6));
    EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in6&>(ipv6).sin6_port), 25);
    // Reading the IPv6 socket address back should yield "::1" again.
    const std::optional<IpAddress> back =
        IpAddress::fromSocketAddress(reinterpret_cast<const sockaddr*>(&ipv6));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toString(), "::1");
}

} // namespace
