/*
 * Tests a token store that keeps one string token per account under a service name, run on two
 * stores through the parameterised fixture. Each Keychain writes through a shared SecretStore, so
 * a test can also read or plant raw bytes beneath it. Saving a token replaces the old one, saving
 * nullopt removes it, and save returns nullopt on success or the store's failure text otherwise.
 * Stored bytes that are not valid UTF-8 load as no token.
 */
#include "frametv/Keychain.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/PrivateKeyring.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

const QString testService = QStringLiteral("com.example.test-tv-token");

// The token store against an in-memory keyring, and against a real GNOME
// Keyring on a private bus that with-keyring.sh starts.
class KeychainTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // A true parameter selects the keyring; the ASSERT in SetUp stops the test before it runs
        // if the private keyring is not up, rather than testing against nothing.
        if (GetParam()) {
            ASSERT_TRUE(korvel::testing::privateKeyringRuns());
            store = std::make_shared<korvel::SecretServiceStore>("com.example.Test.Secret");
        } else {
            store = std::make_shared<korvel::MemorySecretStore>();
        }
    }

    // Shared with each Keychain under test so the tests can reach the raw store directly.
    std::shared_ptr<korvel::SecretStore> store;
};

TEST_P(KeychainTest, KeepsOneTokenPerAccount)
{
    Keychain keychain(store, testService);
    EXPECT_EQ(keychain.save(QStringLiteral("11112222"), "192.168.1.20"), std::nullopt);
    EXPECT_EQ(keychain.load("192.168.1.20"), QStringLiteral("11112222"));
    EXPECT_EQ(keychain.load("remote:192.168.1.20"), std::nullopt);

    keychain.save(QStringLiteral("33334444"), "192.168.1.20");
    EXPECT_EQ(keychain.load("192.168.1.20"), QStringLiteral("33334444"));

    // Saving nullopt deletes the entry, and deleting an account that was never saved still reports
    // no failure.
    keychain.save(std::nullopt, "192.168.1.20");
    EXPECT_EQ(keychain.load("192.168.1.20"), std::nullopt);
    EXPECT_EQ(keychain.save(std::nullopt, "never-saved"), std::nullopt);
}

TEST_P(KeychainTest, ServiceNameSeparatesTokens)
{
    Keychain first(store, testService);
    Keychain second(store, QStringLiteral("com.example.other-tv-token"));
    EXPECT_EQ(second.service(), QStringLiteral("com.example.other-tv-token"));
    // The same store under two service names holds two separate entries for one account, and the
    // raw store shows the first one's UTF-8 bytes unchanged.
    first.save(QStringLiteral("old"), "10.0.0.7");
    EXPECT_EQ(second.load("10.0.0.7"), std::nullopt);
    second.save(QStringLiteral("new"), "10.0.0.7");
    EXPECT_EQ(first.load("10.0.0.7"), QStringLiteral("old"));
    EXPECT_EQ(store->load(testService, "10.0.0.7"), QByteArray("old"));
}

TEST_P(KeychainTest, BytesThatAreNotUtf8ReadAsNoToken)
{
    store->store(testService, "10.0.0.7", QByteArray("\xff\xfe\x80", 3));
    EXPECT_EQ(Keychain(store, testService).load("10.0.0.7"), std::nullopt);
}

// false runs on the memory store and true on the keyring, and the lambda gives the two runs
// readable names.
INSTANTIATE_TEST_SUITE_P(Stores, KeychainTest, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "Keyring" : "Memory"; });

TEST(KeychainFailureTest, FailedSaveIsReportedWithoutTheToken)
{
    auto store = std::make_shared<korvel::MemorySecretStore>();
    Keychain keychain(store, testService);
    keychain.save(QStringLiteral("kept"), "10.0.0.7");
    // failWith makes the memory store's later writes fail with this message, which save must hand
    // back as its failure text.
    store->failWith(QStringLiteral("No keyring is running."));
    const auto failure = keychain.save(QStringLiteral("secret-55667788"), "10.0.0.7");
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "No keyring is running.");
    // Nothing half-done: the old token is still there.
    EXPECT_EQ(keychain.load("10.0.0.7"), QStringLiteral("kept"));
}

} // namespace
