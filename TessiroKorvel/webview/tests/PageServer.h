#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace korvel::testing {

// A loopback web server with the pages web-page cards meet: a plain page, one that
// draws by script after a delay, error statuses, a redirect loop, a page that never
// ends, and a sign-in form whose cookie opens a members' page. With `tls` it serves
// the same over TLS with a self-signed certificate no browser trusts.
class PageServer : public QObject
{
    Q_OBJECT

public:
    explicit PageServer(bool tls = false);
    ~PageServer() override;

    QUrl url(const QString& path) const;
    int hits(const QString& path) const { return m_hits.value(path); }

    // Colours the pages are painted in, for checks on the drawn pictures.
    static constexpr QRgb plainColour = 0xff2a7a4a;
    static constexpr QRgb delayedColour = 0xff1f4fa0;
    static constexpr QRgb membersColour = 0xff2a7a4a;
    static constexpr QRgb strangersColour = 0xffb00020;

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& method, const QByteArray& path, const QByteArray& cookie);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls;
    QHash<QString, int> m_hits;
    QList<QPointer<QTcpSocket>> m_hanging;
};

} // namespace korvel::testing
