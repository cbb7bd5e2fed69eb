#pragma once

#include "frametv/NetworkInterface.h"

#include <QList>

namespace vantrel::testing {

// One IPv4 address of an interface as the system lists it; every interface but
// loopback can broadcast.
inline NetworkInterface iface(
    const char* name, const char* address, const char* mask, bool up = true, bool loopback = false)
{
    NetworkInterface out;
    out.name = QString::fromLatin1(name);
    out.address = *parseIPv4(QString::fromLatin1(address));
    out.netmask = *parseIPv4(QString::fromLatin1(mask));
    out.up = up;
    out.loopback = loopback;
    out.broadcast = !loopback;
    return out;
}

// A point-to-point link, such as a VPN tunnel.
inline NetworkInterface withoutBroadcast(NetworkInterface interface)
{
    interface.broadcast = false;
    return interface;
}

// A laptop's list: loopback first, then a container bridge, a cable that is
// unplugged (down) and the Wi-Fi, which the default route usually goes through.
inline QList<NetworkInterface> laptopInterfaces()
{
    return {
        iface("lo", "127.0.0.1", "255.0.0.0", true, true),
        iface("docker0", "172.17.0.1", "255.255.0.0"),
        iface("eth1", "10.0.0.2", "255.0.0.0", false),
        iface("wlan0", "192.168.1.20", "255.255.255.0"),
    };
}

} // namespace vantrel::testing
