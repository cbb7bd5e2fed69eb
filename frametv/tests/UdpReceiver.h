#pragma once

#include "platform/testing/RunTask.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <functional>

namespace vantrel::testing {

// A UDP socket on a loopback address that collects the datagrams sent to it
// (the Wake-on-LAN packets). Port 0 takes a free one.
struct UdpReceiver
{
    explicit UdpReceiver(const QString& address, quint16 port = 0)
    {
        bound = socket.bind(QHostAddress(address), port);
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] {
            while (socket.hasPendingDatagrams()) {
                received << socket.receiveDatagram().data();
                if (onPacket)
                    onPacket(int(received.size()));
            }
        });
    }

    quint16 port() const { return socket.localPort(); }

    // Everything received so far, once what was already sent has arrived.
    QList<QByteArray> packets()
    {
        korvel::testing::drainEvents();
        return received;
    }

    // The next datagram not taken yet, waiting for it; empty when none comes.
    QByteArray next()
    {
        if (!korvel::testing::runUntil([this] { return received.size() > taken; }))
            return {};
        return received.at(taken++);
    }

    QUdpSocket socket;
    bool bound = false;
    QList<QByteArray> received;
    qsizetype taken = 0;
    // Called with the count received so far, as each datagram arrives.
    std::function<void(int)> onPacket;
};

} // namespace vantrel::testing
