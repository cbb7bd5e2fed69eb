/*
 * Checks how TVDiscovery picks the local IPv4 interface, turns its address and mask into candidate
 * hosts, and scans those hosts with a probe. The helper network() wraps fixed interface lists and
 * a default route in NetworkEnvironment callbacks, and probes are replaced by lambdas or by
 * FakeFrameTv servers on loopback. Scans are checked for result order, the probe time limit, the
 * concurrency cap and the per-TV callback.
 */
#include "frametv/TVDiscovery.h"
#include "SampleInterfaces.h"
#include "frametv/testing/FakeFrameTv.h"
#include "platform/Completion.h"
#include "platform/testing/RunTask.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <map>

using namespace vantrel;
using korvel::testing::runTask;
using korvel::testing::runUntil;
using korvel::testing::watch;
using vantrel::testing::iface;
using vantrel::testing::laptopInterfaces;
using namespace std::chrono_literals;

namespace {

// The lambdas capture copies of both arguments, so they stay valid after this function returns.
NetworkEnvironment network(QList<NetworkInterface> interfaces, QString defaultRoute = {})
{
    NetworkEnvironment out;
    out.interfaces = [interfaces] { return interfaces; };
    out.defaultRoute = [defaultRoute] { return defaultRoute; };
    return out;
}

// For example, range("192.168.1.", 1, 254, 20) gives 253 addresses, .1 to .254 without .20. The
// default skip of -1 matches no number in a range that starts at 0 or above.
QStringList range(const QString& prefix, int first, int last, int skip = -1)
{
    QStringList out;
    for (int i = first; i <= last; ++i) {
        if (i != skip)
            out << prefix + QString::number(i);
    }
    return out;
}

} // namespace

TEST(TVDiscoveryTest, HostsOfTheLocalNetworkWithoutThisMachine)
{
    struct Row
    {
        const char* address;
        const char* mask;
        QStringList hosts;
    };
    const Row rows[] = {
        { "192.168.1.20", "255.255.255.0", range("192.168.1.", 1, 254, 20) },
        { "192.168.1.20", "255.255.0.0", range("192.168.1.", 1, 254, 20) }, // wider nets: only the /24
        { "10.0.0.5", "255.255.255.252", { "10.0.0.6" } },
        { "10.0.0.5", "255.255.255.254", {} },
        { "10.0.0.5", "255.255.255.255", {} },
        { "10.0.0.5", "255.255.255", {} },
        { "10.0.0.x", "255.255.255.0", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.address) + "/" + row.mask);
        EXPECT_EQ(
            TVDiscovery::hostAddresses(QString::fromLatin1(row.address), QString::fromLatin1(row.mask)), row.hosts);
    }
}

TEST(TVDiscoveryTest, PrefersTheDefaultRouteAndSkipsLoopbackAndDownInterfaces)
{
    const QList<NetworkInterface> interfaces = laptopInterfaces();
    auto local = TVDiscovery::localIPv4(network(interfaces, QStringLiteral("wlan0")));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->address, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(local->netmask, QStringLiteral("255.255.255.0"));
    EXPECT_EQ(TVDiscovery::localIPv4(network(interfaces))->address, QStringLiteral("172.17.0.1"));
    EXPECT_EQ(TVDiscovery::localIPv4(network(interfaces))->netmask, QStringLiteral("255.255.0.0"));
    EXPECT_EQ(
        TVDiscovery::localIPv4(network(interfaces, QStringLiteral("eth1")))->address, QStringLiteral("172.17.0.1"));
    // These two entries alone yield no usable interface.
    EXPECT_FALSE(TVDiscovery::localIPv4(network({ interfaces[0], interfaces[2] })));
    EXPECT_TRUE(TVDiscovery::hostAddresses(network({})).isEmpty());
}

TEST(TVDiscoveryTest, ScanListsFramesFirstThenByHostText)
{
    const std::map<QString, DiscoveredTV> answering = {
        { "192.168.1.9", { "192.168.1.9", "Hall", "LS03", true } },
        { "192.168.1.10", { "192.168.1.10", "Kitchen", "LS03", true } },
        { "192.168.1.3", { "192.168.1.3", "Den", "QN90", false } },
    };
    TVDiscovery::Environment environment;
    environment.network = network({ iface("wlan0", "192.168.1.20", "255.255.255.0") });
    QStringList probed;
    environment.probe = [&](QString host, std::chrono::milliseconds limit) -> QCoro::Task<std::optional<DiscoveredTV>> {
        EXPECT_EQ(limit, 1000ms);
        probed << host;
        auto it = answering.find(host);
        if (it == answering.end())
            throw std::runtime_error("connection refused");
        co_return it->second;
    };
    QStringList heard;
    const QList<DiscoveredTV> found = runTask(TVDiscovery::scan(
        48, 1000ms, [&](const DiscoveredTV& tv) { heard << tv.host; }, environment));
    // 253 probes: the whole /24 except this machine's .20.
    EXPECT_EQ(probed.size(), 253);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].host, QStringLiteral("192.168.1.10"));
    EXPECT_EQ(found[1].host, QStringLiteral("192.168.1.9"));
    EXPECT_EQ(found[2], answering.at("192.168.1.3"));
    EXPECT_EQ(heard.size(), 3);

    probed.clear();
    // A concurrency limit of 0 probes nothing and returns an empty list; an empty callback is
    // allowed.
    EXPECT_TRUE(runTask(TVDiscovery::scan(0, 1000ms, {}, environment)).isEmpty());
    EXPECT_TRUE(probed.isEmpty());
}

TEST(TVDiscoveryTest, NeverRunsMoreProbesThanTheLimit)
{
    TVDiscovery::Environment environment;
    environment.network = network({ iface("eth0", "10.1.2.3", "255.255.255.240") }); // 13 other hosts
    std::vector<korvel::Completion<>> waiting;
    int running = 0;
    int most = 0;
    environment.probe = [&](QString, std::chrono::milliseconds) -> QCoro::Task<std::optional<DiscoveredTV>> {
        korvel::Completion<> release;
        waiting.push_back(release);
        most = std::max(most, ++running);
        co_await release;
        --running;
        co_return std::nullopt;
    };
    auto outcome = watch(TVDiscovery::scan(4, 1000ms, {}, environment));
    std::size_t released = 0;
    while (!outcome->done) {
        // Waits until the scan finishes or a new probe starts, so every release goes to a probe
        // that is already suspended.
        ASSERT_TRUE(runUntil([&] { return outcome->done || waiting.size() > released; }));
        if (waiting.size() > released)
            waiting[released++].resolve();
    }
    EXPECT_EQ(released, 13u);
    EXPECT_EQ(most, 4);
    EXPECT_TRUE(outcome->value->isEmpty());
}

TEST(TVDiscoveryTest, FindsFakeTVsOnLoopback)
{
    // A /28 of its own somewhere in 127.0.0.0/8, away from other tests' fake TVs on 127.0.0.x.
    const int block = int(QRandomGenerator::global()->bounded(16, 250));
    const QString prefix = QStringLiteral("127.0.%1.").arg(block);
    vantrel::testing::FakeFrameTv hall, kitchen, den;
    ASSERT_TRUE(hall.start(prefix + "9")) << hall.errorString().toStdString();
    ASSERT_TRUE(kitchen.start(prefix + "10")) << kitchen.errorString().toStdString();
    ASSERT_TRUE(den.start(prefix + "3")) << den.errorString().toStdString();
    hall.state.device["name"] = "Hall";
    kitchen.state.device["name"] = "Kitchen";
    den.state.device["name"] = "Den";
    den.state.device["FrameTVSupport"] = "false";
    den.state.device["modelName"] = "QN90";

    TVDiscovery::Environment environment;
    // The interface's /28 around prefix+1 covers the three fake TVs at .3, .9 and .10.
    environment.network = network({ iface("test0", (prefix + "1").toLatin1().constData(), "255.255.255.240") });
    const QList<DiscoveredTV> found = runTask(TVDiscovery::scan(48, 1000ms, {}, environment));
    ASSERT_EQ(found.size(), 3);
    // Models not set by the test come from the fake's own device data, and the string "false" in
    // FrameTVSupport makes Den a non-Frame TV listed last.
    EXPECT_EQ(found[0], (DiscoveredTV { prefix + "10", "Kitchen", "QE55LS03BAUXXU", true }));
    EXPECT_EQ(found[1], (DiscoveredTV { prefix + "9", "Hall", "QE55LS03BAUXXU", true }));
    EXPECT_EQ(found[2], (DiscoveredTV { prefix + "3", "Den", "QN90", false }));
}
