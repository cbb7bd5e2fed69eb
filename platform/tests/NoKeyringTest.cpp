#include "platform/SecretStore.h"

#include <gtest/gtest.h>

using namespace korvel;

// This binary runs with its session bus pointed at an address where nothing
// listens, as on a system without a keyring.
TEST(NoKeyringTest, SavingFailsWithAClearMessageAndNothingIsKept)
{
    ASSERT_TRUE(qgetenv("DBUS_SESSION_BUS_ADDRESS").contains("korvel-no-bus"));
    SecretServiceStore store("com.example.Test.Secret");
    try {
        store.store("com.example.test", "10.0.0.7", "secret-token");
        FAIL() << "saving without a keyring succeeded";
    } catch (const SecretStoreError& error) {
        EXPECT_TRUE(error.text().contains("keyring")) << error.text().toStdString();
        EXPECT_FALSE(error.text().contains("secret-token"));
    }
    EXPECT_EQ(store.load("com.example.test", "10.0.0.7"), std::nullopt);
}
