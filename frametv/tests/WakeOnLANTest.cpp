/*
 * Tests Wake-on-LAN packet building, MAC parsing, the choice of broadcast addresses, and sending
 * over UDP. UdpReceiver sockets on loopback addresses collect what is sent, so sends are checked
 * byte for byte. failure() turns a thrown FrameError into its description, so exact error texts
 * can be compared.
 */
#include "frametv/WakeOnLAN.h"
#include "SampleInterfaces.h"
#include "UdpReceiver.h"
#include "frametv/FrameError.h"

#include <gtest/gtest.h>

using namespace vantrel;
using vantrel::testing::iface;
using vantrel::testing::UdpReceiver;
using vantrel::testing::withoutBroadcast;

namespace {

// Six 0xFF bytes, then the address repeated 16 times: 6 + 16 × 6 = 102 bytes.
QByteArray expectedPacket()
{
    QByteArray packet = QByteArray::fromHex("FFFFFFFFFFFF");
    for (int i = 0; i < 16; ++i)
        packet += QByteArray::fromHex("AABBCCDDEEFF");
    return packet;
}

// Gives "no error" when the action does not throw, so a missing failure shows up as a mismatched
// text.
QString failure(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FrameError& error) {
        return error.description();
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(WakeOnLANTest, MagicPacketRepeatsTheAddressSixteenTimes)
{
    const QByteArray packet = WakeOnLAN::magicPacket(QStringLiteral("AA:BB:CC:DD:EE:FF"));
    EXPECT_EQ(packet.size(), 102);
    EXPECT_EQ(packet, expectedPacket());
}

// Separators may be spaces, colons, dots or hyphens and need not sit between two-digit groups, as
// "A:A:B:B:..." shows. Surrounding spaces are trimmed and case does not matter.
TEST(WakeOnLANTest, AcceptsEveryUsualWayOfWritingAnAddress)
{
    for (const char* text : { "aa bb cc dd ee ff", " AABBCCDDEEFF ", "A:A:B:B:C:C:D:D:E:E:F:F", "aabb.ccdd.eeff",
             "aa-bb-cc-dd-ee-ff", "aA:Bb:cC:Dd:eE:Ff" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(WakeOnLAN::magicPacket(QString::fromLatin1(text)), expectedPacket());
    }
}

TEST(WakeOnLANTest, RefusesWhatIsNotAnAddress)
{
    // Five or seven groups, an underscore, a non-hex letter, a trailing tab, full-width letters
    // and an empty string are all refused. The error text quotes the input as given.
    for (const QString& text : { QStringLiteral("AA:BB:CC:DD:EE"), QStringLiteral("AA:BB:CC:DD:EE:FF:00"),
             QStringLiteral("AA_BB_CC_DD_EE_FF"), QStringLiteral("GA:BB:CC:DD:EE:FF"),
             QStringLiteral("AA:BB:CC:DD:EE:FF\t"), QStringLiteral("ＡＡ:BB:CC:DD:EE:FF"), QString() }) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(failure([&] { WakeOnLAN::parseMAC(text); }),
            QStringLiteral("unsupported: \"") + text + QStringLiteral("\" is not a MAC address"));
    }
}

TEST(WakeOnLANTest, BroadcastAddressesComeFromInterfacesThatCanBroadcast)
{
    const QList<NetworkInterface> interfaces = {
        iface("lo", "127.0.0.1", "255.0.0.0", true, true),
        iface("wlan0", "192.168.1.20", "255.255.255.0"),
        iface("eth0", "10.0.0.5", "255.0.0.0"),
        iface("eth1", "172.16.0.2", "255.255.0.0", false),
        withoutBroadcast(iface("tun0", "10.8.0.2", "255.255.255.0")),
        iface("wlan0", "192.168.1.21", "255.255.255.0"),
    };
    EXPECT_EQ(WakeOnLAN::broadcastAddresses(interfaces),
        (QStringList { "255.255.255.255", "192.168.1.255", "10.255.255.255" }));
    EXPECT_EQ(WakeOnLAN::broadcastAddresses({}), QStringList { "255.255.255.255" });
}

TEST(WakeOnLANTest, SendsThePacketByteForByteAndCountsTheAddressesReached)
{
    UdpReceiver first(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(first.bound);
    const quint16 port = first.port();
    // The second receiver binds the same port on another loopback address, so one port number
    // reaches both.
    UdpReceiver second(QStringLiteral("127.0.0.2"), port);
    ASSERT_TRUE(second.bound);

    const QByteArray packet = WakeOnLAN::magicPacket(QStringLiteral("aa:bb:cc:dd:ee:ff"));
    // "x" is skipped without failing the call, and the result counts only the two sends that went
    // through.
    EXPECT_EQ(WakeOnLAN::send(packet, { "127.0.0.1", "x", "127.0.0.2" }, port), 2);
    EXPECT_EQ(first.next(), expectedPacket());
    EXPECT_EQ(second.next(), expectedPacket());
}

TEST(WakeOnLANTest, WakeSendsToTheTVAndToEveryBroadcastAddress)
{
    UdpReceiver tv(QStringLiteral("127.0.0.3"));
    ASSERT_TRUE(tv.bound);
    const quint16 port = tv.port();
    UdpReceiver broadcast(QStringLiteral("127.0.0.4"), port);
    ASSERT_TRUE(broadcast.bound);

    // wake sends to the TV's own address as well as to each given broadcast address, so one
    // broadcast gives 2.
    EXPECT_EQ(WakeOnLAN::wake(QStringLiteral("AABBCCDDEEFF"), QStringLiteral("127.0.0.3"), port, { "127.0.0.4" }), 2);
    EXPECT_EQ(tv.next(), expectedPacket());
    EXPECT_EQ(broadcast.next(), expectedPacket());
    // A bad MAC throws before anything is sent; the TV's receiver still holds only the first
    // packet.
    EXPECT_EQ(failure([&] { WakeOnLAN::wake(QStringLiteral("AABBCCDDEE"), QStringLiteral("127.0.0.3"), port, {}); }),
        QStringLiteral("unsupported: \"AABBCCDDEE\" is not a MAC address"));
    EXPECT_EQ(tv.packets().size(), 1);
}

// Failing every send throws connectionFailed. With no addresses the parentheses are empty; with
// "x" and "1.2.3" only 1.2.3, the last one tried, is named.
TEST(WakeOnLANTest, FailsWhenNoSendGoesThrough)
{
    const QByteArray packet = WakeOnLAN::magicPacket(QStringLiteral("AABBCCDDEEFF"));
    EXPECT_EQ(failure([&] { WakeOnLAN::send(packet, {}, 9); }),
        QStringLiteral("connection failed: Wake-on-LAN send failed ()"));
    EXPECT_EQ(failure([&] {
        WakeOnLAN::send(packet, { "x", "1.2.3" }, 9);
    }),
        QStringLiteral("connection failed: Wake-on-LAN send failed (bad address 1.2.3)"));
}
