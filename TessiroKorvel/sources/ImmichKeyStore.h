#pragma once

#include "platform/SecretStore.h"

#include <QString>
#include <memory>
#include <optional>

namespace korvel {

// The photo server's key, one secret per server address (the address exactly
// as the settings keep it) in the desktop's secret store, never anywhere else.
// Neither the key nor any store failure text that might hold it is logged.
class ImmichKeyStore
{
public:
    static inline const QString service = QStringLiteral("com.orvantis.Tessiro.korvel.immich");

    explicit ImmichKeyStore(std::shared_ptr<SecretStore> secrets);

    // The key, or none when there is none or it cannot be read.
    std::optional<QString> savedKey(const QString& account) const;
    // Replaces the account's key; none or an empty key removes it. True when
    // the store ends as asked (a removal that failed is no success).
    bool storeKey(const std::optional<QString>& key, const QString& account) const;

private:
    std::shared_ptr<SecretStore> m_secrets;
};

} // namespace korvel
