#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace korvel {

// Why a secret could not be stored or removed, as a sentence for the user.
class SecretStoreError : public std::exception
{
public:
    explicit SecretStoreError(QString text)
        : m_text(std::move(text))
        , m_what(m_text.toStdString())
    {
    }
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_text.isEmpty() ? "" : m_what.c_str(); }

private:
    QString m_text;
    std::string m_what;
};

// Secrets kept under a service name and an account, one item per pair.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // The secret, or none when there is none or it cannot be read.
    virtual std::optional<QByteArray> load(const QString& service, const QString& account) = 0;
    // Adds or replaces the pair's item in one step; throws SecretStoreError.
    virtual void store(const QString& service, const QString& account, const QByteArray& secret) = 0;
    // Removes the pair's item (nothing to remove is fine); throws SecretStoreError.
    virtual void remove(const QString& service, const QString& account) = 0;
};

// The desktop keyring over the Secret Service (libsecret). Nothing is ever
// written anywhere else: when no keyring runs, storing fails.
class SecretServiceStore final : public SecretStore
{
public:
    // Items are kept under the program's schema `schemaName` ("org.example.Program.Secret"),
    // so they never mix with another program's items of the same service and account.
    explicit SecretServiceStore(QByteArray schemaName);

    std::optional<QByteArray> load(const QString& service, const QString& account) override;
    void store(const QString& service, const QString& account, const QByteArray& secret) override;
    void remove(const QString& service, const QString& account) override;

private:
    QByteArray m_schemaName;
};

} // namespace korvel
