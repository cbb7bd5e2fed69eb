/*
 * Builds and sends Wake-on-LAN magic packets over UDP with POSIX sockets. wake turns the MAC into
 * a 102-byte packet, puts an optional direct address before the broadcast list, and send tries
 * each address in turn, counting those that took the whole packet; it throws only when none did or
 * no socket could be made. Socket owns the descriptor and closes it on every path out of send,
 * throws included.
 */
#include "WakeOnLAN.h"

#include "frametv/FrameError.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::WakeOnLAN {
namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class Socket
{
public:
    // SOCK_CLOEXEC keeps the descriptor out of child processes; a failed socket() leaves m_fd at
    // -1, which send checks before use.
    Socket()
        : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
    }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::array<quint8, 6> parseMAC(const QString& text)
{
    const FrameError notMAC = FrameError::unsupported(u'"' + text + QStringLiteral("\" is not a MAC address"));
    QList<int> digits;
    // Separators are skipped wherever they stand, so "0A:1b-2C 3d.4E5f" and "0a1b2c3d4e5f" give
    // the same six bytes; any other character throws at once.
    for (QChar ch : text) {
        if (ch >= u'0' && ch <= u'9')
            digits.append(ch.unicode() - u'0');
        else if (ch >= u'a' && ch <= u'f')
            digits.append(ch.unicode() - u'a' + 10);
        else if (ch >= u'A' && ch <= u'F')
            digits.append(ch.unicode() - u'A' + 10);
        else if (ch != u':' && ch != u'-' && ch != u'.' && ch != u' ')
            throw notMAC;
    }
    // Exactly twelve hex digits are needed; eleven or thirteen throw the same error.
    if (digits.size() != 12)
        throw notMAC;
    std::array<quint8, 6> bytes {};
    for (int i = 0; i < 6; ++i)
        bytes[size_t(i)] = quint8(digits[2 * i] * 16 + digits[2 * i + 1]);
    return bytes;
}

QByteArray magicPacket(const QString& mac)
{
    const std::array<quint8, 6> address = parseMAC(mac);
    QByteArray packet(6, char(0xFF));
    // Six 0xFF bytes plus sixteen copies of the 6-byte address make 6 + 96 = 102 bytes.
    packet.reserve(102);
    for (int i = 0; i < 16; ++i)
        packet.append(reinterpret_cast<const char*>(address.data()), 6);
    return packet;
}

QStringList broadcastAddresses(const QList<NetworkInterface>& interfaces)
{
    QStringList addresses { QString::fromLatin1(limitedBroadcast) };
    for (const NetworkInterface& item : interfaces) {
        if (!item.up || !item.broadcast || item.loopback)
            continue;
        const QString directed = ipv4Text(item.address | ~item.netmask);
        if (!addresses.contains(directed))
            addresses.append(directed);
    }
    return addresses;
}

QStringList broadcastAddresses()
{
    return broadcastAddresses(NetworkInterface::systemIPv4());
}

int send(const QByteArray& packet, const QStringList& addresses, quint16 port)
{
    Socket socket;
    if (socket.fd() < 0)
        throw FrameError::connectionFailed(QStringLiteral("Wake-on-LAN socket: ") + systemError(errno));
    const int on = 1;
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);

    int sent = 0;
    QString lastProblem;
    for (const QString& address : addresses) {
        const std::optional<quint32> parsed = parseIPv4(address);
        if (!parsed) {
            lastProblem = QStringLiteral("bad address ") + address;
            continue;
        }
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr.s_addr = htonl(*parsed);
        const ssize_t written = ::sendto(socket.fd(), packet.constData(), size_t(packet.size()), 0,
            reinterpret_cast<const sockaddr*>(&target), sizeof target);
        // A short write counts as a failure and is reported as EMSGSIZE, since errno is only set
        // when sendto returns -1.
        if (written == packet.size())
            ++sent;
        else
            lastProblem = address + QStringLiteral(": ") + systemError(written < 0 ? errno : EMSGSIZE);
    }
    // Only the last failure is kept in lastProblem, so that is the one the error names.
    if (sent == 0)
        throw FrameError::connectionFailed(QStringLiteral("Wake-on-LAN send failed (") + lastProblem + u')');
    return sent;
}

int wake(const QString& mac, const std::optional<QString>& extraAddress, quint16 port, const QStringList& broadcasts)
{
    const QByteArray packet = magicPacket(mac);
    QStringList addresses;
    // The direct address goes first, so it is tried before any broadcast.
    if (extraAddress)
        addresses.append(*extraAddress);
    addresses += broadcasts;
    return send(packet, addresses, port);
}

} // namespace vantrel::WakeOnLAN
