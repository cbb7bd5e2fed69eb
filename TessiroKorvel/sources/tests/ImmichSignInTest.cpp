/*
 * Tests ImmichSignIn against a FakeImmichServer. withPassword logs in, creates an API key of its
 * own, ends the login session and saves the key. withKey checks a pasted key and saves it. Keys go
 * through ImmichKeyStore into an in-memory secret store, and ImmichSignIn::apply copies an Outcome
 * into DashSettings. Requests run on an HttpClient driven by a ManualClock, so time-outs fire only
 * when a test advances that clock.
 */
#include "TessiroKorvel/sources/ImmichSignIn.h"
#include "TessiroKorvel/sources/ImmichClient.h"
#include "TessiroKorvel/sources/ImmichKeyStore.h"
#include "TessiroKorvel/sources/testing/FakeImmichServer.h"
#include "platform/Log.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RunTask.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

using Misbehaviour = FakeImmichServer::Misbehaviour;

class ImmichSignInTest : public ::testing::Test
{
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<HttpClient> http
        = std::make_shared<HttpClient>(clock, HttpClient::Options { 4, 10, [] { return false; } });
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    ImmichKeyStore keys { secrets };
    FakeImmichServer server;
    ImmichSignIn signIn { http, keys };
    const QString address = server.url().toString();

    void SetUp() override
    {
        server.addAccount(QStringLiteral("ada@example.org"), QStringLiteral("c0rrect horse"), QStringLiteral("Ada"));
        server.acceptKey(QStringLiteral("pasted-key"));
        // SetUp gives the fake server an account to log into, a key to accept and an album for a
        // key check to read.
        server.addAlbum({ QStringLiteral("a1"), QStringLiteral("Alps"), 3, {} });
    }
    void TearDown() override { EXPECT_TRUE(server.faults().isEmpty()) << server.faults().join("\n").toStdString(); }
};

TEST_F(ImmichSignInTest, WithEmailAndPasswordMakesAKeyOfItsOwnAndSignsTheSessionOut)
{
    LogCapture logs;
    // Debug logging is on during the sign-in, so the secrecy checks below also cover debug lines.
    log::setDebugLogging(true);
    // The surrounding spaces and the /photos path are stripped from the address, and the email
    // loses its space and tab. The password is sent unchanged, as the login body checked below
    // shows.
    const ImmichSignIn::Outcome outcome
        = runTask(signIn.withPassword(QStringLiteral("  ") + address + QStringLiteral("/photos "),
            QStringLiteral(" ada@example.org\t"), QStringLiteral("c0rrect horse")));
    log::setDebugLogging(false);
    ASSERT_TRUE(outcome.signedIn()) << outcome.problem.toStdString();
    EXPECT_EQ(outcome.server, address);
    EXPECT_EQ(outcome.account, QStringLiteral("Ada"));

    ASSERT_EQ(server.createdKeys().size(), 1u);
    const FakeImmichServer::CreatedKey& made = server.createdKeys()[0];
    EXPECT_EQ(made.name, QStringLiteral("Tessiro Korvel"));
    // The created key gets read, view, download and statistics rights on assets, plus read rights
    // on albums, people and the user.
    EXPECT_EQ(made.permissions,
        QStringList({ "asset.read", "asset.view", "asset.download", "asset.statistics", "album.read", "person.read",
            "user.read" }));
    // The login session is ended after the key is made, leaving no session open.
    EXPECT_EQ(server.logouts(), 1);
    EXPECT_EQ(server.openSessions(), 0);
    // The saved secret is the created key, not the session token, and it is the only stored
    // secret.
    EXPECT_EQ(keys.savedKey(address), made.secret);
    EXPECT_EQ(secrets->size(), 1u);
    EXPECT_EQ(server.bodiesOf(QStringLiteral("/api/auth/login"))[0],
        Json({ { "email", "ada@example.org" }, { "password", "c0rrect horse" } }));

    // Neither the key, the session token nor the password shows in any log line.
    QStringList lines = logs.lines("Korvel") + logs.lines("Platform") + logs.problems();
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(made.secret));
        EXPECT_FALSE(line.contains(QStringLiteral("c0rrect horse")));
        EXPECT_FALSE(line.contains(QStringLiteral("session-token")));
    }
}

TEST_F(ImmichSignInTest, AFailedKeyCreationStillSignsOutAndStoresNothing)
{
    // The key request is refused with the server's message, which becomes the problem unchanged.
    server.misbehave(
        QStringLiteral("/api/api-keys"), { Misbehaviour::Kind::status, 403, "Missing required permission" });
    const ImmichSignIn::Outcome outcome
        = runTask(signIn.withPassword(address, QStringLiteral("ada@example.org"), QStringLiteral("c0rrect horse")));
    EXPECT_EQ(outcome.problem, QStringLiteral("Missing required permission"));
    // The session is logged out even after the failure, and no secret is stored.
    EXPECT_EQ(server.logouts(), 1);
    EXPECT_EQ(server.openSessions(), 0);
    EXPECT_EQ(secrets->size(), 0u);
}

TEST_F(ImmichSignInTest, NeverShowsThePasswordEvenWhenTheServerQuotesIt)
{
    server.misbehave(QStringLiteral("/api/auth/login"),
        { Misbehaviour::Kind::status, 400, "Wrong password wr0ng horse for ada@example.org" });
    const ImmichSignIn::Outcome outcome
        = runTask(signIn.withPassword(address, QStringLiteral("ada@example.org"), QStringLiteral("wr0ng horse")));
    EXPECT_FALSE(outcome.signedIn());
    // The server's message is kept, but the password text it quoted is removed.
    EXPECT_FALSE(outcome.problem.contains(QStringLiteral("wr0ng horse")));
    EXPECT_TRUE(outcome.problem.startsWith(QStringLiteral("Wrong password ")));

    server.behave(QStringLiteral("/api/auth/login"));
    const ImmichSignIn::Outcome refused
        = runTask(signIn.withPassword(address, QStringLiteral("ada@example.org"), QStringLiteral("wr0ng horse")));
    // With its normal behaviour the fake server rejects the wrong password, and no key is created.
    EXPECT_EQ(refused.problem, QStringLiteral("Incorrect email or password"));
    EXPECT_EQ(server.createdKeys().size(), 0u);
}

TEST_F(ImmichSignInTest, WithAPastedKeyProvesItAndNamesItsAccount)
{
    // Whitespace and the newline around the pasted key are trimmed before the key is used and
    // saved.
    const ImmichSignIn::Outcome outcome = runTask(signIn.withKey(address, QStringLiteral(" pasted-key\n")));
    ASSERT_TRUE(outcome.signedIn()) << outcome.problem.toStdString();
    EXPECT_EQ(outcome.account, QStringLiteral("Ada"));
    EXPECT_EQ(keys.savedKey(address), QStringLiteral("pasted-key"));
    // The key is proven with one album request.
    EXPECT_EQ(server.http().requestCount(QStringLiteral("/api/albums")), 1);

    // A key that may not read the user still signs in.
    server.misbehave(QStringLiteral("/api/users/me"), { Misbehaviour::Kind::status, 403, "Missing permission" });
    // When the user can't be read, the account becomes the text "an API key". Saving again for the
    // same server replaces the entry, so one secret remains.
    const ImmichSignIn::Outcome anonymous = runTask(signIn.withKey(address, QStringLiteral("pasted-key")));
    EXPECT_EQ(anonymous.account, QStringLiteral("an API key"));
    EXPECT_EQ(secrets->size(), 1u);

    const ImmichSignIn::Outcome wrong = runTask(signIn.withKey(address, QStringLiteral("typo-key")));
    // A rejected key leaves the key saved earlier in place.
    EXPECT_EQ(wrong.problem, QStringLiteral("Invalid API key"));
    EXPECT_EQ(keys.savedKey(address), QStringLiteral("pasted-key"));
}

TEST_F(ImmichSignInTest, EndsWithTheSentenceOfWhatStoppedIt)
{
    // An ftp address is refused before any request is made.
    EXPECT_EQ(runTask(signIn.withKey(QStringLiteral("ftp://192.0.2.1"), QStringLiteral("k"))).problem,
        QStringLiteral("That doesn't look like a server address."));

    // A bare 404 from the ping is read as no Immich server at that address.
    server.misbehave(QStringLiteral("/api/server/ping"), { Misbehaviour::Kind::bareStatus, 404 });
    EXPECT_EQ(runTask(signIn.withKey(address, QStringLiteral("pasted-key"))).problem,
        QStringLiteral("No Immich server answered at that address."));
    server.behave(QStringLiteral("/api/server/ping"));

    secrets->failWith(QStringLiteral("no keyring"));
    const ImmichSignIn::Outcome unsaved = runTask(signIn.withKey(address, QStringLiteral("pasted-key")));
    EXPECT_EQ(unsaved.problem, QStringLiteral("Couldn't save the key in the keychain."));
    DashSettings settings;
    // apply with a failed outcome leaves the server unset.
    ImmichSignIn::apply(settings, unsaved);
    EXPECT_EQ(settings.immichServer, std::nullopt);
}

TEST_F(ImmichSignInTest, ASlowServerEndsTheSignInWithTheTimeOutSentence)
{
    server.misbehave(QStringLiteral("/api/server/ping"), { Misbehaviour::Kind::silent });
    auto outcome = watch(signIn.withKey(address, QStringLiteral("pasted-key")));
    ASSERT_TRUE(runUntil([&] { return server.http().requestCount(QStringLiteral("/api/server/ping")) == 1; }));
    // Once the ping has gone out, advancing 5 seconds is enough to end the sign-in with the
    // time-out sentence.
    clock->advance(5s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value->problem, QStringLiteral("The server didn't answer in time."));
}

TEST_F(ImmichSignInTest, ANewServerClearsTheEarlierChoices)
{
    DashSettings settings;
    settings.immichServer = QStringLiteral("http://old.example:2283");
    settings.immichAll = true;
    settings.immichFavorites = true;
    settings.immichAlbums = { { QStringLiteral("a"), QStringLiteral("Alps") } };
    settings.immichPeople = { { QStringLiteral("p"), QStringLiteral("Ann") } };
    settings.immichPhotoIDs = { QStringLiteral("x") };
    DashSettings same = settings;

    // A different server clears the all and favourites flags and the album, people and photo
    // choices. Applying the same server keeps all of them.
    ImmichSignIn::apply(settings, { address, QStringLiteral("Ada"), {} });
    EXPECT_EQ(settings.immichServer, address);
    EXPECT_EQ(settings.immichAccount, QStringLiteral("Ada"));
    EXPECT_FALSE(settings.immichAll || settings.immichFavorites);
    EXPECT_TRUE(settings.immichAlbums.empty() && settings.immichPeople.empty() && settings.immichPhotoIDs.empty());

    ImmichSignIn::apply(same, { *same.immichServer, QStringLiteral("Ada"), {} });
    EXPECT_TRUE(same.immichAll && same.immichFavorites);
    EXPECT_EQ(same.immichAlbums.size(), 1u);
}

TEST(ImmichKeyStoreTest, KeepsOneKeyPerServerAndRemovesItWithAnEmptyOne)
{
    auto secrets = std::make_shared<MemorySecretStore>();
    const ImmichKeyStore keys(secrets);
    const QString server = QStringLiteral("http://192.168.1.20:2283");
    // A second key for the same server replaces the first, so two servers leave two entries.
    EXPECT_TRUE(keys.storeKey(QStringLiteral("first"), server));
    EXPECT_TRUE(keys.storeKey(QStringLiteral("second"), server));
    EXPECT_TRUE(keys.storeKey(QStringLiteral("other"), QStringLiteral("https://photos.example.org")));
    EXPECT_EQ(secrets->size(), 2u);
    EXPECT_EQ(keys.savedKey(server), QStringLiteral("second"));
    EXPECT_EQ(secrets->load(ImmichKeyStore::service, server), "second");

    // An empty key removes the entry. Removing with nullopt when nothing is saved still reports
    // success.
    EXPECT_TRUE(keys.storeKey(QString(), server));
    EXPECT_EQ(keys.savedKey(server), std::nullopt);
    EXPECT_TRUE(keys.storeKey(std::nullopt, server));

    // Bytes stored directly that savedKey can't take as a key read back as nullopt.
    secrets->store(ImmichKeyStore::service, server, QByteArray("\xff\xfe bad", 6));
    EXPECT_EQ(keys.savedKey(server), std::nullopt);

    // Once the store fails, both saving and removing return false.
    secrets->failWith(QStringLiteral("locked"));
    EXPECT_FALSE(keys.storeKey(QStringLiteral("third"), server));
    // A removal that failed is not reported as done.
    EXPECT_FALSE(keys.storeKey(std::nullopt, server));
}

} // namespace
