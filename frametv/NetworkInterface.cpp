/*
 * Reads the machine's IPv4 interfaces and default route and ranks the interfaces for reaching a
 * TV. systemIPv4 walks the getifaddrs list into NetworkInterface values in host byte order.
 * defaultRouteName picks the up default route with the lowest metric from a /proc/net/route-style
 * table. usable drops down and loopback interfaces and puts the default route's interface first.
 * ipv4Text and parseIPv4 convert between host-order addresses and dotted text.
 */
#include "NetworkInterface.h"

#include <QFile>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>

namespace vantrel {
namespace {

// Lets unique_ptr release the getifaddrs list with freeifaddrs on every return path.
struct IfaddrsDeleter
{
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

} // namespace

QList<NetworkInterface> NetworkInterface::systemIPv4()
{
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0)
        return {};
    // Owned from here on, so the list is freed even if an append throws.
    std::unique_ptr<ifaddrs, IfaddrsDeleter> list(raw);
    QList<NetworkInterface> out;
    for (ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        // Entries with no address, with a non-IPv4 address or with no netmask are skipped.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask)
            continue;
        NetworkInterface item;
        item.name = QString::fromLocal8Bit(entry->ifa_name);
        item.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        item.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
        item.up = entry->ifa_flags & IFF_UP;
        item.loopback = entry->ifa_flags & IFF_LOOPBACK;
        item.broadcast = entry->ifa_flags & IFF_BROADCAST;
        out.append(item);
    }
    return out;
}

QString NetworkInterface::defaultRouteName(QByteArrayView routeTable)
{
    constexpr quint32 routeUp = 0x1;
    QString best;
    std::optional<quint64> bestMetric;
    const QList<QByteArray> lines = routeTable.toByteArray().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line holds the column names
        // simplified() collapses tabs and runs of blanks into single spaces, so split(' ') yields
        // the columns: 0 interface, 1 destination, 3 flags, 6 metric, 7 mask.
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool okDestination = false, okFlags = false, okMetric = false, okMask = false;
        // Destination, flags and mask are hex and the metric is decimal; a line with any
        // unparsable field is skipped.
        const quint32 destination = fields[1].toUInt(&okDestination, 16);
        const quint32 flags = fields[3].toUInt(&okFlags, 16);
        const quint64 metric = fields[6].toULongLong(&okMetric, 10);
        const quint32 mask = fields[7].toUInt(&okMask, 16);
        if (!okDestination || !okFlags || !okMetric || !okMask)
            continue;
        // Only a default route counts: destination 0 with mask 0, and the up flag (bit 0x1) set.
        if (destination != 0 || mask != 0 || !(flags & routeUp))
            continue;
        // Only a strictly lower metric wins, so on a tie the earlier line stays; eth0 at 100
        // followed by wlan0 at 600 gives eth0.
        if (!bestMetric || metric < *bestMetric) {
            bestMetric = metric;
            best = QString::fromLocal8Bit(fields[0]);
        }
    }
    return best;
}

QString NetworkInterface::defaultRouteName()
{
    QFile file(QStringLiteral("/proc/net/route"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read up to a bounded size: the table is a few lines, and /proc reports no size.
    return defaultRouteName(file.read(1 << 20));
}

QList<NetworkInterface> NetworkInterface::usable(const QList<NetworkInterface>& all, const QString& defaultRoute)
{
    QList<NetworkInterface> preferred;
    QList<NetworkInterface> others;
    for (const NetworkInterface& item : all) {
        if (!item.up || item.loopback)
            continue;
        if (!defaultRoute.isEmpty() && item.name == defaultRoute)
            preferred.append(item);
        else
            others.append(item);
    }
    // Within each group the input order is kept.
    return preferred + others;
}

QString ipv4Text(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

std::optional<quint32> parseIPv4(const QString& text)
{
    // Only digits and dots pass, which keeps the text plain ASCII before toLatin1 and inet_pton.
    for (QChar ch : text) {
        if (ch != u'.' && (ch < u'0' || ch > u'9'))
            return std::nullopt;
    }
    in_addr parsed {};
    if (inet_pton(AF_INET, text.toLatin1().constData(), &parsed) != 1)
        return std::nullopt;
    // inet_pton writes network order; converting it back gives the host order that ipv4Text
    // expects.
    return ntohl(parsed.s_addr);
}

} // namespace vantrel
