#pragma once

#include "frametv/NetworkInterface.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace vantrel {

// A TV that answered a discovery probe.
struct DiscoveredTV
{
    QString host;
    QString name;
    QString model;
    bool isFrame = false;

    bool operator==(const DiscoveredTV&) const = default;
};

// Finds Samsung TVs on this machine's IPv4 network by asking every host for its device information.
class TVDiscovery
{
public:
    // Asks one address for its device information within `limit`; nothing when no TV answers.
    using Probe
        = std::function<QCoro::Task<std::optional<DiscoveredTV>>(QString host, std::chrono::milliseconds limit)>;

    struct Environment
    {
        NetworkEnvironment network;
        Probe probe = deviceInfoProbe;
    };

    struct LocalAddress
    {
        QString address;
        QString netmask;
    };

    // The preferred IPv4 interface's address and mask.
    static std::optional<LocalAddress> localIPv4(const NetworkEnvironment& network = {});
    // Every host of that network (at most the /24 around this machine), without this machine.
    static QStringList hostAddresses(const NetworkEnvironment& network = {});
    static QStringList hostAddresses(const QString& address, const QString& netmask);

    // Probes up to `maxConcurrent` hosts at a time; `onFound` hears of each TV as it answers.
    // Returns the TVs found, Frames first, each group by host text. Never fails.
    static QCoro::Task<QList<DiscoveredTV>> scan(int maxConcurrent, std::chrono::milliseconds probeLimit,
        std::function<void(const DiscoveredTV&)> onFound, Environment environment);
    static QCoro::Task<QList<DiscoveredTV>> scan(
        int maxConcurrent, std::chrono::milliseconds probeLimit, std::function<void(const DiscoveredTV&)> onFound = {});

    // The probe the program uses: the TV's device information over HTTP.
    static QCoro::Task<std::optional<DiscoveredTV>> deviceInfoProbe(QString host, std::chrono::milliseconds limit);
};

} // namespace vantrel
