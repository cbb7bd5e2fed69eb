#include "TessiroKorvel/shell/ProgramServices.h"
#include "platform/testing/PrivateKeyring.h"

#include <gtest/gtest.h>
// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

using namespace korvel;

namespace {

// The keyring items matching all `attributes`, straight from the Secret Service.
int itemCount(const std::vector<std::pair<const char*, QByteArray>>& attributes)
{
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    for (const auto& [name, value] : attributes)
        g_hash_table_insert(table, const_cast<char*>(name), const_cast<char*>(value.constData()));
    GError* error = nullptr;
    GList* items = secret_service_search_sync(nullptr, nullptr, table, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(table);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return -1;
    }
    const int count = int(g_list_length(items));
    g_list_free_full(items, g_object_unref);
    return count;
}

} // namespace

// Tokens saved by earlier versions are found only under exactly these names.
TEST(ProgramServicesKeyringTest, TokensStayUnderTheProgramsSchemaAndService)
{
    ASSERT_TRUE(korvel::testing::privateKeyringRuns());
    const ProgramServices services;
    ASSERT_EQ(services.tokens()->save(QStringLiteral("11112222"), QStringLiteral("192.168.1.20")), std::nullopt);
    EXPECT_EQ(itemCount({ { "xdg:schema", "com.orvantis.Tessiro.korvel.Secret" },
                  { "service", "com.orvantis.Tessiro.korvel.tv-token" }, { "account", "192.168.1.20" } }),
        1);
    EXPECT_EQ(services.secrets()->load(
                  QStringLiteral("com.orvantis.Tessiro.korvel.tv-token"), QStringLiteral("192.168.1.20")),
        QByteArray("11112222"));
}
