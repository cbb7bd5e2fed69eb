/*
 * Tests the network helpers that pick and order interfaces: reading the default route's interface
 * from route table text, ordering usable interfaces with that one first, strict parsing and
 * printing of dotted IPv4 addresses, and reading the machine's own IPv4 interfaces. The route and
 * ordering tests work on fixed text and on the sample interfaces from laptopInterfaces.
 */
#include "frametv/NetworkInterface.h"
#include "SampleInterfaces.h"

#include <gtest/gtest.h>

using namespace vantrel;
using vantrel::testing::laptopInterfaces;

TEST(NetworkInterfaceTest, DefaultRouteWithTheLowestMetricWins)
{
    // The text has the column layout of Linux's /proc/net/route. eth0 must win over wlan0 on
    // metric 100 against 600, and tun0 is not chosen despite its metric of 1, so a row can be
    // ruled out before metrics are compared. A table with only a header, or garbage, gives an
    // empty name.
    const QByteArray table = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                             "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                             "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                             "eth0\t0000000A\t00000000\t0001\t0\t0\t100\t000000FF\t0\t0\t0\n"
                             "tun0\t00000000\t00000000\t0000\t0\t0\t1\t00000000\t0\t0\t0\n";
    EXPECT_EQ(NetworkInterface::defaultRouteName(table), QStringLiteral("eth0"));
    EXPECT_EQ(NetworkInterface::defaultRouteName(QByteArray("Iface\tDestination\n")), QString());
    EXPECT_EQ(NetworkInterface::defaultRouteName(QByteArray("garbage\nmore garbage here x y z w v\n")), QString());
}

TEST(NetworkInterfaceTest, UsableInterfacesPutTheDefaultRouteFirst)
{
    const QList<NetworkInterface> all = laptopInterfaces();
    // Of the sample interfaces only wlan0 and docker0 are usable; with no default route docker0
    // comes first.
    const QList<NetworkInterface> ordered = NetworkInterface::usable(all, QStringLiteral("wlan0"));
    ASSERT_EQ(ordered.size(), 2);
    EXPECT_EQ(ordered[0].name, QStringLiteral("wlan0"));
    EXPECT_EQ(ordered[1].name, QStringLiteral("docker0"));
    EXPECT_EQ(NetworkInterface::usable(all, QString()).first().name, QStringLiteral("docker0"));
    // A default route through an interface that is down is no reason to use it.
    EXPECT_EQ(NetworkInterface::usable(all, QStringLiteral("eth1")).first().name, QStringLiteral("docker0"));
}

TEST(NetworkInterfaceTest, DottedAddressesReadStrictly)
{
    // The value holds the first octet in its top byte: C0 A8 01 14 is 192.168.1.20.
    EXPECT_EQ(parseIPv4(QStringLiteral("192.168.1.20")), 0xC0A80114u);
    EXPECT_EQ(ipv4Text(0xC0A80114u), QStringLiteral("192.168.1.20"));
    // Rejected: empty text, too few or too many parts, an octet above 255, a leading blank, a
    // trailing newline and IPv6.
    for (const char* bad : { "", "x", "1.2.3", "1.2.3.256", " 1.2.3.4", "1.2.3.4\n", "::1", "1.2.3.4.5" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseIPv4(QString::fromLatin1(bad)).has_value());
    }
    // Text after an embedded NUL must still fail the parse instead of being ignored.
    EXPECT_FALSE(parseIPv4(QStringLiteral("127.0.0.1") + QChar(0) + QStringLiteral("x")).has_value());
}

TEST(NetworkInterfaceTest, SystemListHoldsLoopback)
{
    // Every Linux machine has the IPv4 loopback address; it must come back marked as loopback.
    const QList<NetworkInterface> all = NetworkInterface::systemIPv4();
    const auto loopback
        = std::find_if(all.begin(), all.end(), [](const NetworkInterface& i) { return i.address == 0x7F000001u; });
    ASSERT_NE(loopback, all.end());
    EXPECT_TRUE(loopback->loopback);
    EXPECT_EQ(loopback->netmask, 0xFF000000u);
    // Loopback is never usable, even when it is named as the default route.
    EXPECT_TRUE(NetworkInterface::usable({ *loopback }, loopback->name).isEmpty());
}
