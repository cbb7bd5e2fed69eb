/*
 * Keeps secrets in a map keyed by service and account. load() never throws and gives nullopt for
 * an unknown pair. While a failure text is set, store() and remove() throw SecretStoreError with
 * that text before touching the map, and failWith(std::nullopt) ends this.
 */
#pragma once

#include "platform/SecretStore.h"

#include <map>
#include <utility>

namespace korvel {

// A keyring in memory for tests; `failWith` makes every write fail.
class MemorySecretStore final : public SecretStore
{
public:
    std::optional<QByteArray> load(const QString& service, const QString& account) override
    {
        auto it = m_items.find({ service, account });
        if (it == m_items.end())
            return std::nullopt;
        return it->second;
    }
    void store(const QString& service, const QString& account, const QByteArray& secret) override
    {
        if (m_failure)
            throw SecretStoreError(*m_failure);
        m_items[{ service, account }] = secret;
    }
    void remove(const QString& service, const QString& account) override
    {
        if (m_failure)
            throw SecretStoreError(*m_failure);
        // Removing a pair that isn't stored does nothing.
        m_items.erase({ service, account });
    }

    void failWith(std::optional<QString> text) { m_failure = std::move(text); }
    std::size_t size() const { return m_items.size(); }

private:
    std::map<std::pair<QString, QString>, QByteArray> m_items;
    std::optional<QString> m_failure;
};

} // namespace korvel
