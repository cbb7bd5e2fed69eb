#include "TessiroKorvel/sources/ImmichKeyStore.h"

#include <QStringDecoder>

namespace korvel {

ImmichKeyStore::ImmichKeyStore(std::shared_ptr<SecretStore> secrets)
    : m_secrets(std::move(secrets))
{
}

std::optional<QString> ImmichKeyStore::savedKey(const QString& account) const
{
    const std::optional<QByteArray> data = m_secrets->load(service, account);
    if (!data || data->isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString key = decoder(*data);
    if (decoder.hasError())
        return std::nullopt;
    return key;
}

bool ImmichKeyStore::storeKey(const std::optional<QString>& key, const QString& account) const
{
    bool removed = true;
    try {
        m_secrets->remove(service, account);
    } catch (const SecretStoreError&) {
        removed = false; // when a key follows, storing it replaces the old one anyway
    }
    if (!key || key->isEmpty())
        return removed; // a sign-out that left the key behind must not say it is gone
    try {
        m_secrets->store(service, account, key->toUtf8());
        return true;
    } catch (const SecretStoreError&) {
        return false;
    }
}

} // namespace korvel
