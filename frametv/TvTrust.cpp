/*
 * Keeps trust on first use for a TV's TLS certificate. tvTlsConfiguration empties the CA list so
 * the handshake raises sslErrors, and the handler that attach installs compares the leaf's SHA-256
 * fingerprint with the PinStore entry for the host. accept holds a first-seen fingerprint only in
 * memory; commit must be called later, once the connection has proved itself, to store that pin.
 * Each TvTrust serves one connection and is shared by the handler and the caller through
 * shared_ptr.
 */
#include "TvTrust.h"

#include "frametv/VantrelLog.h"

#include <QCryptographicHash>
#include <QSslSocket>
#include <QWebSocket>

namespace vantrel {

QSslConfiguration tvTlsConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::AnyProtocol);
    configuration.setBackendConfigurationOption("MinProtocol", QByteArrayLiteral("TLSv1"));
    configuration.setBackendConfigurationOption("CipherString", QByteArrayLiteral("DEFAULT:@SECLEVEL=0"));
    // With no CA certificates and VerifyPeer, verification cannot succeed on its own, so each
    // certificate reaches the sslErrors handler below.
    configuration.setCaCertificates({});
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

QByteArray certificateFingerprint(const QSslCertificate& certificate)
{
    return QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256);
}

TvTrust::TvTrust(QString host, std::shared_ptr<PinStore> pins)
    : m_host(std::move(host))
    , m_pins(std::move(pins))
{
}

bool TvTrust::accept(const QSslCertificate& certificate)
{
    if (certificate.isNull())
        return false;
    const QByteArray fingerprint = certificateFingerprint(certificate);
    const auto pinned = m_pins->pin(m_host);
    // No pin yet: the fingerprint is only remembered in m_firstSeen, so a connection that never
    // reaches commit leaves the host unpinned.
    if (!pinned) {
        m_firstSeen = fingerprint;
        return true;
    }
    return *pinned == fingerprint;
}

void TvTrust::commit()
{
    // std::exchange clears m_firstSeen, so a second commit writes nothing; a failed setPin only
    // logs a warning.
    if (auto fingerprint = std::exchange(m_firstSeen, std::nullopt)) {
        if (!m_pins->setPin(m_host, *fingerprint))
            qCWarning(lcVantrel)
                << "Could not keep the TV's certificate fingerprint; it will be trusted afresh next time";
    }
}

std::shared_ptr<TvTrust> TvTrust::attach(
    QWebSocket& socket, QString host, std::shared_ptr<PinStore> pins, std::function<void(const FrameError&)> reject)
{
    // The lambda holds the trust by value, so it lives at least as long as the signal connection
    // on the socket.
    auto trust = std::make_shared<TvTrust>(host, std::move(pins));
    socket.setSslConfiguration(tvTlsConfiguration());
    QObject::connect(&socket, &QWebSocket::sslErrors, &socket,
        [&socket, trust, host, reject = std::move(reject)](const QList<QSslError>& errors) {
            // The WebSocket's own TLS socket knows the leaf certificate; the
            // errors only carry the certificate each error was found at.
            QSslCertificate leaf;
            // The leaf comes from the QSslSocket child of the QWebSocket when one is found;
            // otherwise a HostNameMismatch error may supply it, and failing both the null
            // certificate is refused by accept.
            if (auto* tls = socket.findChild<QSslSocket*>())
                leaf = tls->peerCertificate();
            for (const QSslError& error : errors) {
                if (leaf.isNull() && error.error() == QSslError::HostNameMismatch)
                    leaf = error.certificate();
            }
            std::optional<FrameError> unreadable;
            bool accepted = false;
            try {
                accepted = trust->accept(leaf);
            } catch (const FrameError& error) {
                unreadable = error; // the pin store can't tell: refuse
            }
            if (unreadable) {
                reject(*unreadable);
                return;
            }
            // ignoreSslErrors has to be called from within this handler for the handshake to go
            // on; returning without it lets the handshake fail.
            if (accepted) {
                socket.ignoreSslErrors();
                return;
            }
            qCWarning(lcVantrel) << "Refused a TV certificate that does not match its pin";
            reject(FrameError::connectionFailed(
                QStringLiteral("the TV at %1 presented a different certificate from the one it had when "
                               "it was added; if the TV was reset or replaced, remove it and add it again")
                    .arg(host)));
        });
    return trust;
}

} // namespace vantrel
