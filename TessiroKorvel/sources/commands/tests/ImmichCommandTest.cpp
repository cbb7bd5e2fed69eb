/*
 * Tests ImmichCommand against a FakeImmichServer reached through a real HttpClient driven by a
 * ManualClock, with the key held in an in-memory secret store. The fixture records every printed
 * line and every folder its write test is asked about; that write test creates the folder, or
 * prints an error and refuses. SetUp gives the server a version, a user, two albums and two
 * people, and the report names only the first person. TearDown fails any test after which the
 * server logged a fault. Each test drives `run` to completion with runTask and compares the exit
 * status and printed lines.
 */
#include "TessiroKorvel/sources/commands/ImmichCommand.h"
#include "TessiroKorvel/sources/testing/FakeImmichServer.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RunTask.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

using Misbehaviour = FakeImmichServer::Misbehaviour;

// Encodes a single-colour picture as JPEG bytes at quality 90, for the fake server to hand out as
// an asset's original.
QByteArray jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

class ImmichCommandTest : public ::testing::Test
{
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<HttpClient> http
        = std::make_shared<HttpClient>(clock, HttpClient::Options { 4, 10, [] { return false; } });
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<ImmichPictures> pictures = std::make_shared<ImmichPictures>(http, ImmichKeyStore(secrets));
    FakeImmichServer server;
    QStringList printed;
    QStringList writeTested;
    // Printing appends to `printed`. The write test records the path, then makes the folder,
    // printing the same "can't write" error the command line would when that fails.
    ImmichCommand command { pictures, clock, [this](const QString& line) { printed << line; },
        [this](const QString& path) -> std::optional<QString> {
            writeTested << path;
            if (!QDir().mkpath(path)) {
                printed << QStringLiteral("error: can't write to ") + path;
                return std::nullopt;
            }
            return path;
        } };
    DashSettings settings;
    QTemporaryDir out;

    void SetUp() override
    {
        settings.immichServer = server.url().toString();
        // The key is stored under the server's own address, which is what settings.immichServer
        // holds, so the pictures find it.
        ImmichKeyStore(secrets).storeKey(QStringLiteral("key"), *settings.immichServer);
        server.acceptKey(QStringLiteral("key"));
        server.setVersion(1, 135, 3);
        server.setUser(QStringLiteral("u1"), QStringLiteral("Ada Lovelace"));
        server.addAlbum({ QStringLiteral("al1"), QStringLiteral("Summer"), 12, {} });
        server.addAlbum({ QStringLiteral("al2"), QStringLiteral("Alps"), 3, true });
        server.addPerson({ QStringLiteral("p1"), QStringLiteral("Ann"), false });
        server.addPerson({ QStringLiteral("p2"), QStringLiteral("Secret"), true });
    }
    void TearDown() override { EXPECT_TRUE(server.faults().isEmpty()) << server.faults().join("\n").toStdString(); }

    int run(const QStringList& words) { return runTask(command.run(settings, words)); }
    // The first report line: the address, two spaces, then the version set above, read as
    // "1.135.3".
    QString serverLine() const { return QStringLiteral("server: ") + server.url().toString() + "  Immich 1.135.3"; }
};

TEST_F(ImmichCommandTest, ReportsTheServerAndTheChoice)
{
    settings.immichFavorites = true;
    settings.immichAlbums
        = { { QStringLiteral("al1"), QStringLiteral("Summer") }, { QStringLiteral("al2"), QStringLiteral("Alps") } };
    settings.immichPhotoIDs = { QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z") };
    settings.immichLandscape = false;
    FakeImmichServer::Asset favourite;
    favourite.id = QStringLiteral("f1");
    favourite.favorite = true;
    server.addAsset(favourite);
    // Matching photos comes to 2: f1 as a favourite and x as a picked ID. y and z are not on the
    // server, and "other" matches nothing chosen.
    server.addAsset({ .id = QStringLiteral("x") });
    server.addAsset({ .id = QStringLiteral("other") });

    EXPECT_EQ(run({ "immich" }), 0);
    // The album line is sorted by name, Alps before Summer, while the "chosen" line keeps the
    // settings' order, Summer then Alps.
    EXPECT_EQ(printed,
        QStringList({ serverLine(), "signed in as: Ada Lovelace", "2 album(s) with photos: Alps (3), Summer (12)",
            "1 named people: Ann", "chosen: favorites; albums Summer, Alps; 3 picked photo(s)  landscape first: false",
            "matching photos: 2" }));

    printed.clear();
    // With immichAll set, all three assets match. "list" is not "pick", so no folder is
    // write-tested.
    settings.immichAll = true;
    EXPECT_EQ(run({ "immich", "list" }), 0);
    EXPECT_EQ(printed[4], QStringLiteral("chosen: every photo  landscape first: false"));
    EXPECT_EQ(printed[5], QStringLiteral("matching photos: 3"));
    EXPECT_TRUE(writeTested.isEmpty());
}

TEST_F(ImmichCommandTest, NamesOnlyTheFirst15AlbumsAndGoesOnWithoutUserOrPeople)
{
    // 18 more albums make 20. Zero-padded names keep the name order numeric, and the 15 named are
    // Alps, Summer and Trip 00 through Trip 12.
    for (int i = 0; i < 18; ++i)
        server.addAlbum(
            { QStringLiteral("b%1").arg(i), QStringLiteral("Trip %1").arg(i, 2, 10, QLatin1Char('0')), 1, {} });
    // A refused user request and a failing people request do not stop the report: the user line is
    // left out and people print as "0 named people: ".
    server.misbehave(QStringLiteral("/api/users/me"), { Misbehaviour::Kind::status, 403, "Missing permission" });
    server.misbehave(QStringLiteral("/api/people"), { Misbehaviour::Kind::bareStatus, 500 });
    EXPECT_EQ(run({ "immich" }), 0);
    ASSERT_EQ(printed.size(), 4);
    EXPECT_EQ(printed[0], serverLine());
    EXPECT_TRUE(printed[1].startsWith(QStringLiteral("20 album(s) with photos: Alps (3), Summer (12), Trip 00 (1), ")));
    EXPECT_EQ(printed[1].count(QStringLiteral(" (")), 15);
    EXPECT_TRUE(printed[1].endsWith(QStringLiteral("Trip 12 (1)")));
    EXPECT_EQ(printed[2], QStringLiteral("0 named people: "));
    // With nothing chosen, the report ends after the "chosen" line without a matching-photos line,
    // which is why there are four lines in all.
    EXPECT_EQ(printed[3], QStringLiteral("chosen: nothing yet"));
}

TEST_F(ImmichCommandTest, EndsWithStatus1WithoutServerKeyOrAnswer)
{
    // A key override alone does not help when the settings name no server: the command stops with
    // 1 before any request.
    pictures->setKeyOverride(QStringLiteral("key"));
    DashSettings none;
    EXPECT_EQ(runTask(command.run(none, { "immich" })), 1);
    EXPECT_EQ(printed, QStringList({ "error: no Immich server, or no key for it (sign in in Sources › Pictures)" }));
    EXPECT_TRUE(server.requests().empty());

    struct Row
    {
        const char* path;
        Misbehaviour how;
        QStringList lines;
    };
    settings.immichAll = true;
    // Each row breaks one request. It expects the lines printed up to that point and then the
    // error. The command stops there with 1, so "pick" never reaches its write test.
    const Row rows[] = {
        { "/api/server/version", { Misbehaviour::Kind::bareStatus, 500 }, { "error: The server answered 500." } },
        { "/api/albums", { Misbehaviour::Kind::malformed },
            { serverLine(), "signed in as: Ada Lovelace",
                "error: The server answered in a way Korvel didn't expect. Is it Immich?" } },
        { "/api/search/statistics",
            { Misbehaviour::Kind::status, 403, "Missing required permission: asset.statistics" },
            { serverLine(), "signed in as: Ada Lovelace", "2 album(s) with photos: Alps (3), Summer (12)",
                "1 named people: Ann", "chosen: every photo  landscape first: true",
                "error: Missing required permission: asset.statistics" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        printed.clear();
        server.misbehave(QString::fromLatin1(row.path), row.how);
        // The folder "never" must not be created, which the final check on writeTested confirms.
        EXPECT_EQ(run({ "immich", "pick", out.filePath("never") }), 1);
        EXPECT_EQ(printed, row.lines);
        server.behave(QString::fromLatin1(row.path));
    }
    EXPECT_TRUE(writeTested.isEmpty());
}

TEST_F(ImmichCommandTest, PicksTwoRoundsAndWritesThem)
{
    settings.immichAll = true;
    // Four landscape assets and a count of 2 give two rounds of different pictures, w1 w2 then w3
    // w4. The clock never moves, so each round reports 0.0s.
    for (const char* id : { "w1", "w2", "w3", "w4" }) {
        FakeImmichServer::Asset a;
        a.id = QString::fromLatin1(id);
        a.width = 1600;
        a.height = 1200;
        a.original = jpeg(1600, 1200);
        server.addAsset(a);
    }
    const QString dir = out.filePath(QStringLiteral("picks"));
    EXPECT_EQ(run({ "immich", "pick", dir, "2" }), 0);
    EXPECT_EQ(writeTested, QStringList({ dir }));
    // The first six lines are the report (server, user, albums, people, choice, matching count);
    // the rounds follow.
    const QStringList rounds = printed.mid(6);
    EXPECT_EQ(rounds,
        QStringList({ "round 1: 2 picture(s) in 0.0s: w1 w2", "  1600x1200 -> " + dir + "/immich-1-1.jpg",
            "  1600x1200 -> " + dir + "/immich-1-2.jpg", "round 2: 2 picture(s) in 0.0s: w3 w4",
            "  1600x1200 -> " + dir + "/immich-2-1.jpg", "  1600x1200 -> " + dir + "/immich-2-2.jpg" }));
    // The last written file has the original's full 1600x1200 size.
    EXPECT_EQ(QImage(dir + "/immich-2-2.jpg").size(), QSize(1600, 1200));

    // Anything but a number counts as 3.
    printed.clear();
    EXPECT_EQ(run({ "immich", "pick", dir, "five" }), 0);
    EXPECT_TRUE(printed[6].startsWith(QStringLiteral("round 1: 3 picture(s)")));
}

TEST_F(ImmichCommandTest, RefusesACountOutside1To50)
{
    // Zero, a negative count and 51 are each refused with status 2, before any request reaches the
    // server.
    for (const char* count : { "0", "-3", "51" }) {
        SCOPED_TRACE(count);
        printed.clear();
        EXPECT_EQ(run({ "immich", "pick", out.path(), count }), 2);
        EXPECT_EQ(printed, QStringList({ "error: immich pick DIR N takes 1 to 50 pictures" }));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ImmichCommandTest, PicksWithNothingChosenAndNotesWhy)
{
    // With nothing chosen, "pick" still runs both rounds. Each round is empty and preceded by the
    // note, and the status stays 0. The first four lines are server, user, albums and people.
    EXPECT_EQ(run({ "immich", "pick", out.path() }), 0);
    EXPECT_EQ(printed.mid(4),
        QStringList(
            { "chosen: nothing yet", "note: Immich: choose favorites, albums, people or photos in Sources › Pictures.",
                "round 1: 0 picture(s) in 0.0s: ",
                "note: Immich: choose favorites, albums, people or photos in Sources › Pictures.",
                "round 2: 0 picture(s) in 0.0s: " }));
}

} // namespace
