#pragma once

#include "frametv/NetworkInterface.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace vantrel {

// Wake-on-LAN magic packets over UDP.
namespace WakeOnLAN {

constexpr quint16 defaultPort = 9;
inline constexpr const char* limitedBroadcast = "255.255.255.255";

// The six bytes of a MAC address written with hex digits and any of ":", "-", "." or blanks.
// Throws FrameError::unsupported for anything else.
std::array<quint8, 6> parseMAC(const QString& text);
// Six 0xFF bytes, then the address sixteen times (102 bytes).
QByteArray magicPacket(const QString& mac);

// "255.255.255.255", then the directed broadcast address of every interface that is up, can
// broadcast and is not loopback, without repeats.
QStringList broadcastAddresses(const QList<NetworkInterface>& interfaces);
QStringList broadcastAddresses();

// Sends the packet once to each address; returns how many took the whole packet. Throws
// FrameError::connectionFailed when no socket can be made or no send went through.
int send(const QByteArray& packet, const QStringList& addresses, quint16 port = defaultPort);

// The packet for `mac` to `extraAddress` (when given) and then to every broadcast address.
int wake(const QString& mac, const std::optional<QString>& extraAddress, quint16 port = defaultPort,
    const QStringList& broadcasts = broadcastAddresses());

} // namespace WakeOnLAN
} // namespace vantrel
