/*
 * Tests two layers of the Immich picture source. The first is ScaledPicture::fromBytes, which
 * decodes a JPEG, turns it upright from its orientation tag, scales its longer side down and
 * refuses pictures below a floor. The second is ImmichPictures, which turns DashSettings into a
 * search filter, sorts search results into candidates and downloads a pick from a
 * FakeImmichServer. The fixture connects ImmichPictures to an HttpClient on a ManualClock and to a
 * key store that SetUp fills with the key the fake server accepts. ImmichPictures keeps state
 * across calls, namely the last pick and the ids shown lately, so several tests run picks in
 * sequence to observe that state.
 */
#include "TessiroKorvel/sources/ImmichPictures.h"
#include "TessiroKorvel/sources/ScaledPicture.h"
#include "TessiroKorvel/sources/testing/FakeImmichServer.h"
#include "TessiroKorvel/sources/testing/PictureFixtures.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RunTask.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

using Asset = ImmichClient::Asset;
using Misbehaviour = FakeImmichServer::Misbehaviour;

// Fills the whole picture with one colour, so a pixel probe anywhere sees that colour after JPEG
// compression. For that reason the checks below only need one channel above 200, not exact values.
QByteArray jpeg(int width, int height, QColor colour = Qt::darkGreen)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return jpegBytes(image, 95);
}

// Where a stored pixel is seen once the picture is turned upright.
QPoint shown(int orientation, QPoint s, QSize stored)
{
    const int sw = stored.width();
    const int sh = stored.height();
    // Orientations 5 to 8 swap the axes, so their x comes from s.y() and their stored size is the
    // upright size transposed. Example for 6 with a stored size of 40 × 80: the stored pixel (0,
    // 0) lands at (80 - 1 - 0, 0) = (79, 0), the upright top-right corner. Orientation 1 and any
    // unlisted value leave the pixel where it is.
    switch (orientation) {
    case 2:
        return { sw - 1 - s.x(), s.y() };
    case 3:
        return { sw - 1 - s.x(), sh - 1 - s.y() };
    case 4:
        return { s.x(), sh - 1 - s.y() };
    case 5:
        return { s.y(), s.x() };
    case 6:
        return { sh - 1 - s.y(), s.x() };
    case 7:
        return { sh - 1 - s.y(), sw - 1 - s.x() };
    case 8:
        return { s.y(), sw - 1 - s.x() };
    default:
        return s;
    }
}

TEST(ScaledPictureTest, TurnsEveryOrientationUprightAndScalesTheLongerSide)
{
    // Upright: 80 × 40, red in the top-left quarter, blue elsewhere.
    const QSize upright(80, 40);
    const auto uprightColour = [](QPoint p) { return p.x() < 40 && p.y() < 20 ? QColor(Qt::red) : QColor(Qt::blue); };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QSize stored = orientation >= 5 ? upright.transposed() : upright;
        QImage image(stored, QImage::Format_RGB32);
        // Each stored pixel takes the colour of the upright spot it maps to, so a correct turn
        // reproduces the red top-left quarter.
        for (int y = 0; y < stored.height(); ++y)
            for (int x = 0; x < stored.width(); ++x)
                image.setPixelColor(x, y, uprightColour(shown(orientation, { x, y }, stored)));
        const QByteArray bytes = withOrientation(jpegBytes(image, 95), orientation);

        // A longer-side limit of 1000 is above 80, so the picture keeps its upright size of 80 ×
        // 40. A floor of 0 lets a picture this small through.
        const std::optional<QImage> full = ScaledPicture::fromBytes(bytes, 1000, 0);
        ASSERT_TRUE(full);
        EXPECT_EQ(full->size(), upright);
        EXPECT_GT(full->pixelColor(10, 5).red(), 200);
        EXPECT_GT(full->pixelColor(70, 35).blue(), 200);

        // A limit of 40 halves the longer side from 80 to 40 and the shorter side with it, from 40
        // to 20. The probe points are moved to the same quarters at half scale.
        const std::optional<QImage> small = ScaledPicture::fromBytes(bytes, 40, 0);
        ASSERT_TRUE(small);
        EXPECT_EQ(small->size(), QSize(40, 20));
        EXPECT_GT(small->pixelColor(5, 3).red(), 200);
        EXPECT_GT(small->pixelColor(35, 17).blue(), 200);
    }
}

TEST(ScaledPictureTest, KeepsToTheFloorAndRefusesGiantsUnread)
{
    // The floor is compared with the longer side before scaling. 1000 × 800 is short of 1200 and
    // is refused. 1200 × 900 just meets the floor and stays whole. 900 × 1200 passes the floor and
    // is then scaled to a longer side of 600, giving 450 × 600. Bytes that are not a picture give
    // no result.
    EXPECT_FALSE(ScaledPicture::fromBytes(jpeg(1000, 800), 3840, 1200));
    EXPECT_EQ(ScaledPicture::fromBytes(jpeg(1200, 900), 3840, 1200)->size(), QSize(1200, 900));
    EXPECT_EQ(ScaledPicture::fromBytes(jpeg(900, 1200), 600, 1200)->size(), QSize(450, 600));
    EXPECT_FALSE(ScaledPicture::fromBytes("not a picture", 3840, 0));

    // A header that claims 20000 × 10000 pixels: refused from the header alone.
    QByteArray giant = jpeg(16, 16);
    // 0xFF 0xC0 is the JPEG baseline start-of-frame marker. In that segment the two bytes at
    // offsets 5 and 6 after the marker hold the height, and the bytes at 7 and 8 hold the width,
    // both big-endian.
    const qsizetype frame = giant.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    giant[frame + 5] = char(10000 >> 8);
    giant[frame + 6] = char(10000 & 0xff);
    giant[frame + 7] = char(20000 >> 8);
    giant[frame + 8] = char(20000 & 0xff);
    EXPECT_FALSE(ScaledPicture::fromBytes(giant, 3840, 0));
}

// Builds a search-result record the way the client returns it. Width and height may be absent, and
// the type defaults to the exact text IMAGE.
Asset asset(const char* id, std::optional<qint64> width, std::optional<qint64> height, const char* type = "IMAGE")
{
    Asset a;
    a.id = QString::fromLatin1(id);
    a.type = QString::fromLatin1(type);
    a.width = width;
    a.height = height;
    return a;
}

class ImmichPicturesTest : public ::testing::Test
{
protected:
    // The manual clock moves only when a test calls advance, so request time-outs fire exactly
    // when a test chooses.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<HttpClient> http
        = std::make_shared<HttpClient>(clock, HttpClient::Options { 4, 10, [] { return false; } });
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    ImmichKeyStore keys { secrets };
    FakeImmichServer server;
    // A pick reads the server address from the settings passed in and looks up that address's key
    // in keys, so both must be filled before any pick can reach the server.
    ImmichPictures pictures { http, keys };
    DashSettings settings;

    void SetUp() override
    {
        settings.imageSource = ImageSourceKind::immich;
        settings.immichServer = server.url().toString();
        settings.immichAll = true;
        server.acceptKey(QStringLiteral("key"));
        // The key is stored under the same address string that settings carries. Any other address
        // finds no key, as the noKey case below shows.
        keys.storeKey(QStringLiteral("key"), *settings.immichServer);
    }
    // The fake server's recorded faults are printed, and the list must be empty after every test.
    void TearDown() override { EXPECT_TRUE(server.faults().isEmpty()) << server.faults().join("\n").toStdString(); }

    void addPhoto(const char* id, int width, int height)
    {
        FakeImmichServer::Asset a;
        a.id = QString::fromLatin1(id);
        a.width = width;
        a.height = height;
        a.original = jpeg(width, height);
        server.addAsset(a);
    }
    QStringList ids(const std::vector<Asset>& assets) const
    {
        QStringList list;
        for (const Asset& a : assets)
            list << a.id;
        return list;
    }
    QStringList lastPick() const
    {
        return QStringList(pictures.immichLastPick().begin(), pictures.immichLastPick().end());
    }
};

TEST_F(ImmichPicturesTest, BuildsTheFilterFromTheChoices)
{
    const Json base { { "type", { { "eq", "IMAGE" } } }, { "visibility", { { "eq", "timeline" } } } };
    settings.immichFavorites = true;
    settings.immichAlbums = { { QStringLiteral("al1"), QStringLiteral("Alps") } };
    settings.immichPeople
        = { { QStringLiteral("p1"), QStringLiteral("Ann") }, { QStringLiteral("p2"), QStringLiteral("Bo") } };
    settings.immichPhotoIDs = { QStringLiteral("x") };
    // With immichAll set, the favourite, album, people and photo choices are all ignored, and the
    // filter is only the base: images on the timeline.
    EXPECT_EQ(ImmichPictures::immichSearchFilters(settings), base);

    settings.immichAll = false;
    Json expected = base;
    // Without immichAll, each choice becomes one alternative under "or": favourites, all albums in
    // one "any", all people in one "any", and one id equality per photo.
    expected["or"] = Json::array(
        { Json { { "isFavorite", { { "eq", true } } } }, Json { { "albumIds", { { "any", { "al1" } } } } },
            Json { { "personIds", { { "any", { "p1", "p2" } } } } }, Json { { "id", { { "eq", "x" } } } } });
    EXPECT_EQ(ImmichPictures::immichSearchFilters(settings), expected);

    DashSettings nothing;
    // Nothing chosen gives no filter at all. The picker reports that as a problem instead of
    // searching, as the SaysWhatStoppedThePick test shows.
    EXPECT_EQ(ImmichPictures::immichSearchFilters(nothing), std::nullopt);

    nothing.immichPhotoIDs.clear();
    for (int i = 0; i < 250; ++i)
        nothing.immichPhotoIDs.push_back(QStringLiteral("photo%1").arg(i));
    const Json first = *ImmichPictures::immichSearchFilters(nothing);
    const Json second = *ImmichPictures::immichSearchFilters(nothing);
    // The 250 photo ids are cut to 200 alternatives, and two calls give different arrays, so which
    // 200 are kept, or their order, varies between calls.
    EXPECT_EQ(first["or"].size(), 200u);
    EXPECT_NE(first["or"], second["or"]);
}

TEST_F(ImmichPicturesTest, KeepsUsablePhotosLandscapeAndUnseenFirst)
{
    Asset turned = asset("turned", 0, 0);
    // Width and height read 0, so the size comes from the Exif pair, and orientation "6" swaps it
    // to 3000 × 4000, as the last check confirms. That makes this asset a portrait.
    turned.exifInfo = Asset::Exif { 4000, 3000, QStringLiteral("6"), 5'000'000 };
    const std::vector<Asset> reply { asset("narrow", 1199, 800), asset("tall", 800, 1200), turned,
        asset("video", 4000, 3000, "VIDEO"), asset("lower", 4000, 3000, "image"), asset("wide", 4000, 3000),
        asset("wide", 4000, 3000), asset("sizeless", std::nullopt, std::nullopt), asset("square", 2000, 2000) };
    // Dropped are: narrow, whose longer side 1199 is one short of the 1200 that tall meets; video
    // and lower, whose type is not exactly IMAGE; and the second wide. sizeless is kept although
    // its size is unknown. With true, the landscape, square and sizeless assets come first in
    // reply order and the portrait ones follow; false puts the portrait ones first.
    EXPECT_EQ(
        ids(pictures.immichCandidates(reply, true)), QStringList({ "wide", "sizeless", "square", "tall", "turned" }));
    EXPECT_EQ(
        ids(pictures.immichCandidates(reply, false)), QStringList({ "tall", "turned", "wide", "sizeless", "square" }));
    EXPECT_EQ(turned.pixelSize(), QSize(3000, 4000));
}

TEST_F(ImmichPicturesTest, PicksLandscapeFirstThenWhatWasNotShownLately)
{
    addPhoto("tall1", 900, 1400);
    addPhoto("wide1", 1600, 1200);
    addPhoto("wide2", 1600, 1200);
    addPhoto("small", 800, 600);
    addPhoto("wide3", 1600, 1200);

    // With a screen long side of 800, the 1600 × 1200 originals come back as 800 × 600. small
    // never appears in either pick even though it is unseen, so it is not a candidate. tall1 ranks
    // behind the landscape photos and is never downloaded.
    const ImmichPictures::Pick first = runTask(pictures.pickImmichPictures(2, settings, 800));
    EXPECT_EQ(first.problem, std::nullopt);
    ASSERT_EQ(first.pictures.size(), 2u);
    EXPECT_EQ(first.pictures[0].size(), QSize(800, 600));
    EXPECT_EQ(lastPick(), QStringList({ "wide1", "wide2" }));
    EXPECT_EQ(server.bodiesOf(QStringLiteral("/api/search/random")).back()["size"], 12);

    const ImmichPictures::Pick second = runTask(pictures.pickImmichPictures(3, settings, 800));
    // wide3 was not shown before, so it leads. wide1 and wide2 fill the remaining places even
    // though the first pick showed them. Both searches ask for 12 results, whether 2 or 3 pictures
    // are wanted.
    EXPECT_EQ(lastPick(), QStringList({ "wide3", "wide1", "wide2" }));
    EXPECT_EQ(second.pictures.size(), 3u);
    EXPECT_EQ(server.bodiesOf(QStringLiteral("/api/search/random")).back()["size"], 12);
    // The shown-lately deque keeps one entry per id with the oldest at the front. Showing wide1
    // and wide2 again moved them behind wide3.
    EXPECT_EQ(pictures.immichShownLately(), std::deque<QString>({ "wide3", "wide1", "wide2" }));
    EXPECT_EQ(server.http().requestCount(QStringLiteral("/api/assets/tall1/original")), 0);
}

TEST_F(ImmichPicturesTest, FallsBackFromTheOriginalToTheRenditions)
{
    FakeImmichServer::Asset big;
    big.id = QStringLiteral("big");
    // An Exif file size this large keeps the original from being requested at all. big is
    // therefore taken from its blue full-size rendition, not from the red original.
    big.exifInfo = Json { { "exifImageWidth", 4000 }, { "exifImageHeight", 3000 }, { "fileSizeInByte", 80'000'001 } };
    big.original = jpeg(1600, 1200, Qt::red);
    big.fullsize = jpeg(1600, 1200, Qt::blue);
    server.addAsset(big);
    FakeImmichServer::Asset small;
    small.id = QStringLiteral("small");
    small.original = jpeg(640, 480);
    // small's full-size rendition does not decode, so the picker moves on to the 600 × 450
    // preview, whose size is checked below.
    small.fullsize = "broken";
    small.preview = jpeg(600, 450, Qt::yellow);
    server.addAsset(small);

    const ImmichPictures::Pick pick = runTask(pictures.pickImmichPictures(2, settings, 3840));
    ASSERT_EQ(pick.pictures.size(), 2u);
    EXPECT_EQ(server.http().requestCount(QStringLiteral("/api/assets/big/original")), 0);
    EXPECT_GT(pick.pictures[0].pixelColor(5, 5).blue(), 200);
    EXPECT_EQ(pick.pictures[1].size(), QSize(600, 450));
    EXPECT_EQ(lastPick(), QStringList({ "big", "small" }));
}

TEST_F(ImmichPicturesTest, ForgetsWhatWasShownAfter150OtherPhotos)
{
    const QByteArray strip = jpeg(1200, 8); // long enough for the floor, quick to decode
    const auto name = [](int i) { return QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')); };
    // There are 152 assets. The first pick shows 2 of them, and ten rounds of 15 then show the
    // other 150.
    for (int i = 0; i < 152; ++i) {
        FakeImmichServer::Asset a;
        a.id = name(i);
        a.original = strip;
        server.addAsset(a);
    }
    runTask(pictures.pickImmichPictures(2, settings, 100));
    EXPECT_EQ(lastPick(), QStringList({ "p000", "p001" }));
    settings.immichAll = false;
    // Round r limits the search to p(2+15r) through p(16+15r). For example, round 0 gives p002 to
    // p016, so each round shows 15 ids not shown before.
    for (int round = 0; round < 10; ++round) {
        settings.immichPhotoIDs.clear();
        for (int i = 2 + 15 * round; i < 17 + 15 * round; ++i)
            settings.immichPhotoIDs.push_back(name(i));
        EXPECT_EQ(runTask(pictures.pickImmichPictures(15, settings, 100)).pictures.size(), 15u);
    }
    const auto& lately = pictures.immichShownLately();
    // 150 other ids have been shown since p000 and p001, so the 150-entry history has dropped
    // both, and the oldest survivor p002 sits at the front.
    EXPECT_EQ(lately.size(), 150u);
    EXPECT_EQ(lately.front(), QStringLiteral("p002"));
    EXPECT_EQ(std::count(lately.begin(), lately.end(), QStringLiteral("p000")), 0);
}

TEST_F(ImmichPicturesTest, SaysWhatStoppedThePick)
{
    DashSettings noServer;
    // The first three problems are found from the settings and keys alone, before any request, as
    // the empty request list below confirms.
    EXPECT_EQ(runTask(pictures.pickImmichPictures(3, noServer, 3840)).problem,
        QStringLiteral("Immich: no server chosen in Sources › Pictures."));
    DashSettings noKey = settings;
    noKey.immichServer = QStringLiteral("http://127.0.0.1:9/");
    EXPECT_EQ(runTask(pictures.pickImmichPictures(3, noKey, 3840)).problem,
        QStringLiteral("Immich: sign in again in Sources › Pictures (no key saved for this server)."));
    settings.immichAll = false;
    EXPECT_EQ(runTask(pictures.pickImmichPictures(3, settings, 3840)).problem,
        QStringLiteral("Immich: choose favorites, albums, people or photos in Sources › Pictures."));
    EXPECT_TRUE(server.requests().empty());

    settings.immichAll = true;
    // With a filter and a key the search runs, but the server holds no assets yet.
    EXPECT_EQ(runTask(pictures.pickImmichPictures(3, settings, 3840)).problem,
        QStringLiteral("Immich: no photos match the choices in Sources › Pictures."));
    FakeImmichServer::Asset broken;
    broken.id = QStringLiteral("broken");
    // broken is added with only an id, so the search finds it but nothing usable can be
    // downloaded.
    server.addAsset(broken);
    EXPECT_EQ(runTask(pictures.pickImmichPictures(3, settings, 3840)).problem,
        QStringLiteral("Immich: none of the matching photos could be downloaded."));

    // The command line's key stands in for a missing one.
    pictures.setKeyOverride(QStringLiteral("key"));
    // An override key lets clientFromSettings build a client even for a server that has no saved
    // key.
    EXPECT_TRUE(pictures.clientFromSettings(noKey));
}

TEST_F(ImmichPicturesTest, ASearchThatTimesOutKeepsTheLatestPick)
{
    addPhoto("wide1", 1600, 1200);
    runTask(pictures.pickImmichPictures(1, settings, 100));
    // The first pick succeeded. From now on the search gets no answer.
    server.misbehave(QStringLiteral("/api/search/random"), { Misbehaviour::Kind::silent });
    auto outcome = watch(pictures.pickImmichPictures(1, settings, 100));
    // The test waits until the second search has reached the server before moving time, so the
    // advance falls inside that search's wait. 15 seconds is enough to end it.
    ASSERT_TRUE(runUntil([&] { return server.http().requestCount(QStringLiteral("/api/search/random")) == 2; }));
    clock->advance(15s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_TRUE(outcome->value->pictures.empty());
    EXPECT_EQ(outcome->value->problem, QStringLiteral("Immich: The server didn't answer in time."));
    // The failed pick leaves the previous pick in place.
    EXPECT_EQ(lastPick(), QStringList({ "wide1" }));
}

} // namespace
