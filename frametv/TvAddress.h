#pragma once

#include "frametv/NetworkInterface.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace vantrel {

// A TV's address as the library accepts it: a dotted IPv4 address or a DNS
// host name. Anything else (ports, paths, spaces, IPv6) is refused before a
// URL is made from it.
bool isValidHost(const QString& host);

// "wss" on the secure port 8002 (with the token, when one is held), else
// "ws" and never a token. The client name travels as Base64, percent-encoded
// so a server that reads "+" as a blank still gets the same name.
// Throws FrameError::connectionFailed("bad URL") for a host that is not valid.
QUrl channelUrl(
    const QString& host, int port, const QString& path, const QString& clientName, const std::optional<QString>& token);

// "http://host:port/path"; throws FrameError::connectionFailed("bad host").
QUrl httpUrl(const QString& host, int port, const QString& path);

// Whether `address`, offered by the TV at `tvHost` for its side socket, is that TV: the same
// host, or an IPv4 address on the same local network (a subnet of one of `interfaces` that
// holds both). Anything else could send our pictures, or our reads, to another machine.
bool isTvSideAddress(const QString& tvHost, const QString& address, const QList<NetworkInterface>& interfaces);

} // namespace vantrel
