/*
 * Checks TV host strings and builds the WebSocket and HTTP URLs from them, throwing
 * FrameError::connectionFailed for a bad host or port before any URL is made. It also decides
 * whether an address a TV offers for its side socket belongs to that TV. The two private host
 * checks are combined by isValidHost, and both URL builders call it first.
 */
#include "TvAddress.h"

#include "FrameError.h"

#include <QRegularExpression>
#include <QStringList>

namespace vantrel {
namespace {

bool isIPv4(const QString& host)
{
    static const QRegularExpression dotted(
        QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const auto match = dotted.match(host);
    if (!match.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i) {
        if (match.captured(i).toInt() > 255)
            return false;
    }
    return true;
}

bool isHostName(const QString& host)
{
    // A label is 1 to 63 characters of letters, digits and hyphens, with no hyphen at either end.
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    QString name = host;
    // One trailing dot is allowed and dropped before the length check, so "tv.local." is checked
    // as "tv.local".
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty() || name.size() > 253)
        return false;
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString& part : labels) {
        if (!label.match(part).hasMatch())
            return false;
    }
    // A name ending in digits only would be read as a (short) IPv4 address.
    return !digits.match(labels.last()).hasMatch();
}

bool isValidPort(int port)
{
    return port > 0 && port <= 65535;
}

} // namespace

bool isValidHost(const QString& host)
{
    return isIPv4(host) || isHostName(host);
}

QUrl channelUrl(
    const QString& host, int port, const QString& path, const QString& clientName, const std::optional<QString>& token)
{
    if (!isValidHost(host) || !isValidPort(port))
        throw FrameError::connectionFailed(QStringLiteral("bad URL"));
    // Only port 8002 selects TLS; any other valid port, e.g. 8001, gives a plain ws URL that never
    // carries the token.
    const bool secure = port == 8002;
    QUrl url;
    url.setScheme(secure ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(path);
    // Base64 text can hold "+", "/" and "=", so it is percent-encoded again, and StrictMode makes
    // setQuery take those escapes as already encoded.
    QByteArray query = "name=" + QUrl::toPercentEncoding(QString::fromLatin1(clientName.toUtf8().toBase64()));
    if (secure && token)
        query += "&token=" + QUrl::toPercentEncoding(*token);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    if (!url.isValid())
        throw FrameError::connectionFailed(QStringLiteral("bad URL"));
    return url;
}

QUrl httpUrl(const QString& host, int port, const QString& path)
{
    if (!isValidHost(host) || !isValidPort(port))
        throw FrameError::connectionFailed(QStringLiteral("bad host"));
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(path);
    if (!url.isValid())
        throw FrameError::connectionFailed(QStringLiteral("bad host"));
    return url;
}

bool isTvSideAddress(const QString& tvHost, const QString& address, const QList<NetworkInterface>& interfaces)
{
    // A host name can only pass through this exact match, since the code below compares parsed
    // IPv4 values and returns false when either fails to parse.
    if (address == tvHost)
        return true;
    const auto tv = parseIPv4(tvHost);
    const auto offered = parseIPv4(address);
    if (!tv || !offered)
        return false;
    for (const NetworkInterface& interface : interfaces) {
        const quint32 mask = interface.netmask;
        if (interface.up && mask != 0 && (interface.address & mask) == (*tv & mask)
            && (*offered & mask) == (*tv & mask))
            return true;
    }
    return false;
}

} // namespace vantrel
