#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace vantrel {

// One IPv4 address of a network interface of this machine.
struct NetworkInterface
{
    QString name;
    quint32 address = 0; // host byte order
    quint32 netmask = 0;
    bool up = false;
    bool loopback = false;
    bool broadcast = false; // the interface can broadcast

    // Every IPv4 address with a network mask, in the order the system lists them; empty when unreadable.
    static QList<NetworkInterface> systemIPv4();
    // The interface of the default IPv4 route with the lowest metric, from a table in the
    // form of /proc/net/route; empty when there is none.
    static QString defaultRouteName(QByteArrayView routeTable);
    static QString defaultRouteName();
    // The interfaces a TV can be reached through: up, not loopback. The default route's interface
    // comes first, the others follow in the given order.
    static QList<NetworkInterface> usable(const QList<NetworkInterface>& all, const QString& defaultRoute);

    bool operator==(const NetworkInterface&) const = default;
};

// Where discovery and Wake-on-LAN learn about the local network; tests replace both.
struct NetworkEnvironment
{
    std::function<QList<NetworkInterface>()> interfaces = &NetworkInterface::systemIPv4;
    std::function<QString()> defaultRoute = [] { return NetworkInterface::defaultRouteName(); };
};

// Dotted decimal text of an IPv4 address in host byte order, and back (four decimal parts only).
QString ipv4Text(quint32 address);
std::optional<quint32> parseIPv4(const QString& text);

} // namespace vantrel
