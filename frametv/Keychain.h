#pragma once

#include "platform/SecretStore.h"

#include <QString>
#include <memory>
#include <optional>

namespace vantrel {

// The TV tokens, one keyring item per account (the TV's host for the art
// channel, "remote:" plus the host for the remote channel), under the
// program's own service name. There is no default: a forgotten name would
// keep tokens where the program never looks for them.
class Keychain
{
public:
    Keychain(std::shared_ptr<korvel::SecretStore> store, QString service);

    QString service() const { return m_service; }

    // The token, or none when there is none, it cannot be read, or it is not UTF-8.
    std::optional<QString> load(const QString& account) const;
    // Replaces the account's token in one step; none removes it. On failure the
    // reason is logged (never the token) and returned as a sentence.
    std::optional<QString> save(const std::optional<QString>& value, const QString& account);

private:
    std::shared_ptr<korvel::SecretStore> m_store;
    QString m_service;
};

} // namespace vantrel
