/*
 * Checks SecretServiceStore against a running Secret Service: saving, replacing, loading and
 * removing secrets keyed by a service and an account under a schema name. The fixture refuses to
 * run unless the private keyring is up. itemCount asks libsecret directly, so a store that left
 * duplicate items behind would show up even when load returns the right value.
 */
#include "platform/SecretStore.h"
#include "platform/testing/PrivateKeyring.h"

#include <gtest/gtest.h>
// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

using namespace korvel;

namespace {

// These run against a private GNOME Keyring started by with-keyring.sh; outside
// it they fail rather than touch the user's own keyring.
class SecretServiceStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(korvel::testing::privateKeyringRuns()); }

    // Counts the items under a service and account straight from the Secret Service.
    static int itemCount(const QString& service, const QString& account)
    {
        // The table borrows its keys and values and has no free functions, so s and a must stay
        // alive until the unref below.
        GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
        const QByteArray s = service.toUtf8();
        const QByteArray a = account.toUtf8();
        g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(s.constData()));
        g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(a.constData()));
        GError* error = nullptr;
        // SECRET_SEARCH_ALL returns every match instead of only the first, which is what makes the
        // count meaningful; a null service means the default one.
        GList* items = secret_service_search_sync(nullptr, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &error);
        g_hash_table_unref(attributes);
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return -1;
        }
        const int count = int(g_list_length(items));
        // Each returned item holds a reference that must be dropped along with the list.
        g_list_free_full(items, g_object_unref);
        return count;
    }

    SecretServiceStore store { "com.example.Test.Secret" };
};

TEST_F(SecretServiceStoreTest, StoresReplacesAndRemovesOneItem)
{
    const QString service = QStringLiteral("com.example.test");
    EXPECT_EQ(store.load(service, "10.0.0.7"), std::nullopt);
    store.store(service, "10.0.0.7", "first");
    store.store(service, "10.0.0.7", "second");
    EXPECT_EQ(store.load(service, "10.0.0.7"), QByteArray("second"));
    // Storing twice under the same key replaces the secret, leaving one item, not two.
    EXPECT_EQ(itemCount(service, "10.0.0.7"), 1);
    // Accounts and services match exactly; a longer account string or another service finds
    // nothing.
    EXPECT_EQ(store.load(service, "remote:10.0.0.7"), std::nullopt);
    EXPECT_EQ(store.load("com.example.other", "10.0.0.7"), std::nullopt);
    store.remove(service, "10.0.0.7");
    EXPECT_EQ(store.load(service, "10.0.0.7"), std::nullopt);
    EXPECT_EQ(itemCount(service, "10.0.0.7"), 0);
    // Removing a key that was never stored must not throw.
    store.remove(service, "never stored");
}

TEST_F(SecretServiceStoreTest, KeepsArbitraryBytes)
{
    // The explicit length makes the array keep all eight bytes instead of stopping at a
    // terminator.
    const QByteArray bytes("\xff\x00\xfe tail", 8);
    store.store("com.example.test", "bytes", bytes);
    EXPECT_EQ(store.load("com.example.test", "bytes"), bytes);
}

TEST_F(SecretServiceStoreTest, SchemaNameKeepsProgramsApart)
{
    // The same service and account under another schema name is a separate item: neither store
    // reads or removes the other's secret.
    SecretServiceStore other("com.example.Other.Secret");
    store.store("com.example.test", "10.0.0.7", "ours");
    EXPECT_EQ(other.load("com.example.test", "10.0.0.7"), std::nullopt);
    other.store("com.example.test", "10.0.0.7", "theirs");
    EXPECT_EQ(store.load("com.example.test", "10.0.0.7"), QByteArray("ours"));
    other.remove("com.example.test", "10.0.0.7");
    EXPECT_EQ(store.load("com.example.test", "10.0.0.7"), QByteArray("ours"));
}

} // namespace
