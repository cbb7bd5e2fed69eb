/*
 * Finds TVs on the local IPv4 network. hostAddresses turns this machine's address and netmask into
 * the other hosts of its subnet, at most a /24, and scan shares one ScanState among a bounded
 * number of probeWorker coroutines. Each worker takes the next unclaimed address until none are
 * left, and the last one to finish resolves the completion that scan awaits. scan then sorts the
 * results with Frame TVs first, then by host text.
 */
#include "TVDiscovery.h"

#include "frametv/TVDeviceInfo.h"
#include "platform/Completion.h"

#include <algorithm>
#include <memory>

namespace vantrel {
namespace {

// Empty pieces and pieces that are not unsigned decimal numbers are left out, and only then must
// exactly four remain.
std::optional<QList<quint32>> dottedParts(const QString& text)
{
    QList<quint32> parts;
    for (const QString& part : text.split(u'.', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        if (ok && !part.startsWith(u'+') && !part.startsWith(u'-'))
            parts.append(value);
    }
    if (parts.size() != 4)
        return std::nullopt;
    return parts;
}

std::optional<quint32> combined(const QString& text)
{
    const auto parts = dottedParts(text);
    if (!parts)
        return std::nullopt;
    quint32 value = 0;
    for (quint32 part : *parts)
        value = (value << 8) | (part & 0xFF);
    return value;
}

// next is the index of the first unclaimed address; running counts workers that have not yet
// finished.
struct ScanState
{
    QStringList addresses;
    qsizetype next = 0;
    int running = 0;
    QList<DiscoveredTV> found;
    korvel::Completion<> finished;
};

QCoro::Task<> probeWorker(std::shared_ptr<ScanState> state, TVDiscovery::Probe probe, std::chrono::milliseconds limit,
    std::function<void(const DiscoveredTV&)> onFound)
{
    // The address is claimed by advancing next before the await, so workers resuming on one thread
    // never probe the same host twice.
    while (state->next < state->addresses.size()) {
        const QString host = state->addresses[state->next++];
        std::optional<DiscoveredTV> tv;
        try {
            // Any exception from the probe is swallowed, so one bad host cannot end the scan.
            tv = co_await probe(host, limit);
        } catch (...) {
            // An address that fails in any way holds no TV.
        }
        if (tv) {
            // onFound runs as each TV turns up, before scan returns.
            if (onFound)
                onFound(*tv);
            state->found.append(*tv);
        }
    }
    // Only the last worker to finish resolves finished.
    if (--state->running == 0)
        state->finished.resolve();
}

} // namespace

std::optional<TVDiscovery::LocalAddress> TVDiscovery::localIPv4(const NetworkEnvironment& network)
{
    const QList<NetworkInterface> usable = NetworkInterface::usable(network.interfaces(), network.defaultRoute());
    if (usable.isEmpty())
        return std::nullopt;
    // Only the first usable interface is scanned.
    return LocalAddress { ipv4Text(usable.first().address), ipv4Text(usable.first().netmask) };
}

QStringList TVDiscovery::hostAddresses(const NetworkEnvironment& network)
{
    const auto local = localIPv4(network);
    if (!local)
        return {};
    return hostAddresses(local->address, local->netmask);
}

QStringList TVDiscovery::hostAddresses(const QString& address, const QString& netmask)
{
    const auto own = combined(address);
    const auto mask = combined(netmask);
    if (!own || !mask)
        return {};
    // A network wider than a /24 is scanned only in the /24 holding this machine.
    const quint32 effective = *mask > 0xFFFFFF00u ? *mask : 0xFFFFFF00u;
    // A /31 or /32 has no hosts between network and broadcast, so nothing is scanned.
    if (effective >= 0xFFFFFFFEu)
        return {};
    const quint32 networkAddress = *own & effective;
    const quint32 broadcast = networkAddress | ~effective;
    QStringList hosts;
    for (quint32 host = networkAddress + 1; host < broadcast; ++host) {
        if (host != *own)
            hosts.append(ipv4Text(host));
    }
    return hosts;
}

QCoro::Task<QList<DiscoveredTV>> TVDiscovery::scan(int maxConcurrent, std::chrono::milliseconds probeLimit,
    std::function<void(const DiscoveredTV&)> onFound, Environment environment)
{
    auto state = std::make_shared<ScanState>();
    state->addresses = hostAddresses(environment.network);
    // maxConcurrent is clamped to between 0 and the address count; with 32 and 253 addresses, 32
    // workers run, and with 0 or no addresses the empty list returns at once.
    const int workers = int(std::min<qsizetype>(std::max(maxConcurrent, 0), state->addresses.size()));
    if (workers > 0) {
        state->running = workers;
        for (int i = 0; i < workers; ++i)
            probeWorker(state, environment.probe, probeLimit, onFound);
        co_await state->finished;
    }
    QList<DiscoveredTV> found = state->found;
    std::sort(found.begin(), found.end(), [](const DiscoveredTV& a, const DiscoveredTV& b) {
        if (a.isFrame != b.isFrame)
            return a.isFrame;
        return a.host < b.host;
    });
    co_return found;
}

QCoro::Task<QList<DiscoveredTV>> TVDiscovery::scan(
    int maxConcurrent, std::chrono::milliseconds probeLimit, std::function<void(const DiscoveredTV&)> onFound)
{
    return scan(maxConcurrent, probeLimit, std::move(onFound), Environment {});
}

QCoro::Task<std::optional<DiscoveredTV>> TVDiscovery::deviceInfoProbe(QString host, std::chrono::milliseconds limit)
{
    // A failed load throws, which probeWorker treats as no TV at that host.
    const TVDeviceInfo info = co_await TVDeviceInfo::load(host, limit);
    co_return DiscoveredTV { host, info.name, info.modelName, info.isFrame };
}

} // namespace vantrel
