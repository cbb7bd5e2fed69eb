/*
 * Keeps each token as UTF-8 bytes in the secret store under the service and account. load decodes
 * strictly and treats undecodable bytes like a missing item; save stores or removes, turning a
 * store error into a returned message.
 */
#include "Keychain.h"

#include "frametv/VantrelLog.h"

#include <QStringDecoder>

namespace vantrel {

Keychain::Keychain(std::shared_ptr<korvel::SecretStore> store, QString service)
    : m_store(std::move(store))
    , m_service(std::move(service))
{
}

std::optional<QString> Keychain::load(const QString& account) const
{
    const auto bytes = m_store->load(m_service, account);
    if (!bytes)
        return std::nullopt;
    // Stateless: the item is decoded as one whole piece.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> Keychain::save(const std::optional<QString>& value, const QString& account)
{
    // Only korvel::SecretStoreError is caught; other exceptions pass through.
    try {
        if (value)
            m_store->store(m_service, account, value->toUtf8());
        else
            m_store->remove(m_service, account);
        return std::nullopt;
    } catch (const korvel::SecretStoreError& error) {
        qCWarning(lcVantrel).noquote() << "Could not save a TV token:" << error.text();
        return error.text();
    }
}

} // namespace vantrel
