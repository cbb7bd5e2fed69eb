/*
 * Keeps secrets in the desktop keyring through libsecret's synchronous password calls. Each method
 * turns the service and account into UTF-8, builds a schema from the stored name, and passes the
 * two attributes as a nullptr-ended list of name and value pairs. The GError and SecretValue that
 * libsecret hands back are wrapped in unique_ptrs, so they are freed on every path, the throwing
 * ones included. A failed load is logged and returns no value, while a failed store or remove
 * throws SecretStoreError with a sentence for the user.
 */
#include "SecretStore.h"

#include "Log.h"

// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")
#include <memory>

namespace korvel {
namespace {

// The calls below are synchronous and read the schema only while they run,
// so a schema made for each call is enough.
SecretSchema schemaNamed(const QByteArray& name)
{
    // The attribute list ends with a nullptr-named entry, which is where libsecret stops reading.
    // With no flags set, items are also matched on the schema's name. The name points into the
    // caller's QByteArray, so that array must outlive every call made with the schema.
    return SecretSchema {
        name.constData(),
        SECRET_SCHEMA_NONE,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
}

// Lets a GError be released when the pointer leaves scope, including when keyringError's exception
// is thrown.
struct ErrorFree
{
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref
{
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// A call can report failure without filling in a GError, so null falls back to a fixed text.
QString errorText(const GError* error)
{
    return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
}

// `what` is a verb phrase: "save the secret" gives "The keyring could not save the secret (…)".
SecretStoreError keyringError(const char* what, const GError* error)
{
    return SecretStoreError(QStringLiteral("The keyring could not %1 (%2). Make sure a keyring such as GNOME Keyring "
                                           "is running and unlocked, then try again.")
                                .arg(QLatin1String(what), errorText(error)));
}

} // namespace

SecretServiceStore::SecretServiceStore(QByteArray schemaName)
    : m_schemaName(std::move(schemaName))
{
}

std::optional<QByteArray> SecretServiceStore::load(const QString& service, const QString& account)
{
    GError* raw = nullptr;
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    const SecretSchema schema = schemaNamed(m_schemaName);
    // A null result means either no matching item or an error, and only `raw` tells the two apart.
    ValuePtr value(secret_password_lookup_binary_sync(
        &schema, nullptr, &raw, "service", serviceUtf8.constData(), "account", accountUtf8.constData(), nullptr));
    ErrorPtr error(raw);
    // A read error is treated as no secret, so callers handle it the same way as a missing item.
    if (error) {
        qCWarning(lcPlatform) << "Keyring read failed:" << errorText(error.get());
        return std::nullopt;
    }
    if (!value)
        return std::nullopt;
    gsize length = 0;
    // The bytes belong to `value`, so QByteArray copies them before `value` is unreferenced at the
    // end of scope.
    const gchar* bytes = secret_value_get(value.get(), &length);
    return QByteArray(bytes, qsizetype(length));
}

void SecretServiceStore::store(const QString& service, const QString& account, const QByteArray& secret)
{
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    // This is the label the keyring shows. For example, service "mail" and account "box1" give
    // "mail box1".
    const QByteArray label = (service + QLatin1Char(' ') + account).toUtf8();
    ValuePtr value(secret_value_new(secret.constData(), secret.size(), "application/octet-stream"));
    GError* raw = nullptr;
    // Replaces an item with the same attributes, so there is never a moment without one.
    const SecretSchema schema = schemaNamed(m_schemaName);
    const gboolean stored = secret_password_store_binary_sync(&schema, SECRET_COLLECTION_DEFAULT, label.constData(),
        value.get(), nullptr, &raw, "service", serviceUtf8.constData(), "account", accountUtf8.constData(), nullptr);
    ErrorPtr error(raw);
    // `error` may be null here, in which case the message says "unknown error".
    if (!stored)
        throw keyringError("save the secret", error.get());
}

void SecretServiceStore::remove(const QString& service, const QString& account)
{
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    GError* raw = nullptr;
    const SecretSchema schema = schemaNamed(m_schemaName);
    // The boolean result, false when nothing matched, is ignored, so only a GError counts as a
    // failure. Removing a missing item therefore succeeds.
    secret_password_clear_sync(
        &schema, nullptr, &raw, "service", serviceUtf8.constData(), "account", accountUtf8.constData(), nullptr);
    ErrorPtr error(raw);
    if (error)
        throw keyringError("remove the secret", error.get());
}

} // namespace korvel
