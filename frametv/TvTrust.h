#pragma once

#include "frametv/FrameError.h"
#include "frametv/PinStore.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <functional>
#include <memory>
#include <optional>

class QSslSocket;
class QWebSocket;

namespace vantrel {

// TLS settings for connections to a TV only: old protocol versions and weak
// keys allowed (older Frames need them), and no trusted authorities, so that
// every certificate is decided by TvTrust.
QSslConfiguration tvTlsConfiguration();

QByteArray certificateFingerprint(const QSslCertificate& certificate);

// Trust on first use for one connection to a TV: a certificate is taken when
// it matches the host's pin, or when the host has none yet; commit() pins it
// once the connection has proved itself. A mismatch ends the handshake before
// anything (the token included) is sent.
class TvTrust
{
public:
    TvTrust(QString host, std::shared_ptr<PinStore> pins);

    // Installs the TV settings and the check on a WebSocket about to open;
    // `reject` receives the error to report when the certificate is refused.
    static std::shared_ptr<TvTrust> attach(QWebSocket& socket, QString host, std::shared_ptr<PinStore> pins,
        std::function<void(const FrameError&)> reject);

    // Throws FrameError when the pin store cannot tell (unreadable, or a damaged pin).
    bool accept(const QSslCertificate& certificate);
    void commit();

private:
    QString m_host;
    std::shared_ptr<PinStore> m_pins;
    std::optional<QByteArray> m_firstSeen;
};

} // namespace vantrel
