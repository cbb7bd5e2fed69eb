/*
 * Draws real cards from data fetched the way an update run fetches it. Pictures come from a
 * temporary folder, an album subfolder of a temporary library and a FakeImmichServer. Weather and
 * news come from a TestHttpServer serving a fixed forecast, an RSS feed and an Atom feed. Each
 * picture source uses its own flat colour, so the rendered cards can be sampled to tell which
 * source reached them. The weather and news test also checks the laid-out card texts. `keep`
 * writes the drawn images out only when KORVEL_CARD_OUT is set.
 */
#include "TessiroKorvel/cards/CardRenderer.h"
#include "TessiroKorvel/cards/CardView.h"
#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/model/DashSnapshot.h"
#include "TessiroKorvel/sources/PictureSources.h"
#include "TessiroKorvel/sources/Sources.h"
#include "TessiroKorvel/sources/testing/FakeImmichServer.h"
#include "TessiroKorvel/sources/testing/PictureFixtures.h"
#include "TessiroKorvel/sources/testing/TestHttpServer.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RunTask.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

// Thursday 2 May 2024, 09:30 in Denver.
const char* const forecast = R"({"utc_offset_seconds":-21600,
  "current":{"temperature_2m":58.3,"apparent_temperature":55.0,"weather_code":61,"is_day":1,"wind_speed_10m":9.0,
             "relative_humidity_2m":71},
  "daily":{"time":["2024-05-02","2024-05-03","2024-05-04","2024-05-05","2024-05-06","2024-05-07","2024-05-08"],
           "weather_code":[61,3,2,1,0,80,95],
           "temperature_2m_max":[63.0,66.0,71.0,74.0,77.0,69.0,65.0],
           "temperature_2m_min":[44.0,45.0,48.0,50.0,52.0,49.0,47.0],
           "precipitation_probability_max":[70,20,10,0,0,40,60],
           "sunrise":["2024-05-02T05:58"],"sunset":["2024-05-02T19:58"]}})";

// The second item has no link and a CDATA title holding markup and curly quotes. The news card
// must show it as "Council backs “car-free” Sundays downtown", with the markup gone.
const char* const cityFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel><title>Denver Daily</title>
<item><title>Light rail line to the airport reopens after repairs</title>
  <pubDate>Thu, 02 May 2024 15:05:00 GMT</pubDate><link>https://example.org/rail</link></item>
<item><title><![CDATA[Council backs <em>“car-free”</em> Sundays downtown]]></title>
  <pubDate>Thu, 02 May 2024 12:40:00 GMT</pubDate></item>
</channel></rss>)";

// An Atom entry whose title is xhtml with a bold word inside. It is expected on the card as the
// plain sentence.
const char* const worldFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom"><title>World</title>
<entry><title type="xhtml"><div xmlns="http://www.w3.org/1999/xhtml">Spring storms <b>ease</b> across the plains</div></title>
  <updated>2024-05-02T14:55:00Z</updated><link rel="alternate" href="https://example.org/storms"/></entry>
</feed>)";

// Keeps what a test drew in the folder KORVEL_CARD_OUT names, to look at; nothing without it.
void keep(const QString& name, const QImage& image)
{
    const QString folder = qEnvironmentVariable("KORVEL_CARD_OUT");
    if (folder.isEmpty())
        return;
    // The folder is made on demand. A failed save counts as a test failure, not a silent miss.
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(QDir(folder).filePath(name), "PNG"));
}

QStringList texts(CardKind kind, const DashSnapshot& snapshot, const LocalCalendar& calendar)
{
    // When CardView gives no view for a kind the test fails, but it still lays out an empty view
    // so that it can go on.
    const std::optional<layout::View> view = CardView(kind, snapshot, calendar);
    EXPECT_TRUE(view.has_value());
    // Laid out in a 1920x1080 frame with the calendar in its environment. Only the text of each
    // laid-out line is returned.
    const layout::LayoutResult result(
        view.value_or(layout::View()).frame(1920, 1080), QSizeF(1920, 1080), layout::Environment().with(calendar));
    QStringList out;
    for (const auto& line : result.texts())
        out << line.text;
    return out;
}

// A photograph-sized picture: one colour with a white band across its upper third.
QImage photo(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // The band is 40 rows deep starting a third of the way down; for 1200 rows that is rows 400 to
    // 439. The rest of the picture is the given colour.
    for (int y = size.height() / 3; y < size.height() / 3 + 40; ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, Qt::white);
    return image;
}

} // namespace

// The photo card from a picture folder, and a grid card's collage from an album of the
// Pictures folder and from a loopback photo server, each asked for as an update run asks.
TEST(LiveCardsTest, DrawsThePhotoCardAndACollageFromRealPictures)
{
    const LocalCalendar calendar(QStringLiteral("America/Denver"), QStringLiteral("en_US"));
    const QColor folderColour(200, 40, 40);
    const QColor albumColour(40, 160, 60);
    const QColor serverColour(40, 60, 200);
    QTemporaryDir folder;
    QTemporaryDir library;
    // The folder holds one picture, the library's "Summer" album two, and the server two, each
    // source in its own colour.
    ASSERT_TRUE(photo(QSize(1600, 1200), folderColour).save(folder.filePath("garden.jpg"), "JPEG", 90));
    QDir().mkpath(library.filePath("Summer"));
    for (const char* name : { "a.jpg", "b.jpg" })
        ASSERT_TRUE(photo(QSize(1600, 1200), albumColour).save(library.filePath("Summer/") + name, "JPEG", 90));

    auto clock = std::make_shared<ManualClock>();
    auto http = std::make_shared<HttpClient>(clock, HttpClient::Options { 4, 10, [] { return false; } });
    auto secrets = std::make_shared<MemorySecretStore>();
    FakeImmichServer server;
    server.acceptKey(QStringLiteral("key"));
    for (const char* id : { "s1", "s2" }) {
        FakeImmichServer::Asset asset;
        asset.id = QString::fromLatin1(id);
        asset.width = 1600;
        asset.height = 1200;
        asset.original = jpegBytes(photo(QSize(1600, 1200), serverColour));
        server.addAsset(asset);
    }
    // Albums are read as subfolders of the library path: photosAlbumID "Summer" names
    // library/Summer below.
    PictureSources sources(
        std::make_shared<ImmichPictures>(http, ImmichKeyStore(secrets)), PicturesLibrary(library.path()));

    DashSnapshot snapshot;
    snapshot.now = *calendar.date(2024, 5, 2, 9, 30);
    snapshot.settings = DashSettings::defaults();
    DashSettings settings = snapshot.settings;
    settings.imageSource = ImageSourceKind::folder;
    settings.imageFolder = folder.path();
    PictureSources::Loaded fromFolder = runTask(sources.loadSourcePictures(1, settings, 3840));
    // `problem` carries the source's reason when the pictures fall short, and is printed with the
    // failed assertion.
    ASSERT_EQ(fromFolder.pictures.size(), 1u) << fromFolder.problem.value_or("").toStdString();
    snapshot.backgrounds[CardKind::photo] = fromFolder.pictures.front();

    settings.imageSource = ImageSourceKind::photosAlbum;
    settings.photosAlbumID = QStringLiteral("Summer");
    PictureSources::Loaded fromAlbum = runTask(sources.loadSourcePictures(2, settings, 2048));
    settings.imageSource = ImageSourceKind::immich;
    settings.immichServer = server.url().toString();
    settings.immichAll = true;
    // The key is stored for the server's address just before the server load, which is the first
    // request that needs it.
    ImmichKeyStore(secrets).storeKey(QStringLiteral("key"), *settings.immichServer);
    PictureSources::Loaded fromServer = runTask(sources.loadSourcePictures(2, settings, 2048));
    ASSERT_EQ(fromAlbum.pictures.size(), 2u) << fromAlbum.problem.value_or("").toStdString();
    ASSERT_EQ(fromServer.pictures.size(), 2u) << fromServer.problem.value_or("").toStdString();
    EXPECT_TRUE(server.faults().isEmpty()) << server.faults().join("\n").toStdString();

    const CardKind grid = *CardKind::glanceKind(1);
    // The deck holds a single starter card switched to the grid style. The grid kind's collage
    // alternates album and server pictures, four in all.
    DeckCard card = DeckCard::fromStarter(DeckCard::Starter::everything);
    card.style = GlanceStyle::grid;
    snapshot.settings.deck = { card };
    std::vector<QImage>& collage = snapshot.collages[grid];
    collage = { fromAlbum.pictures[0], fromServer.pictures[0], fromAlbum.pictures[1], fromServer.pictures[1] };

    const std::optional<QImage> photoCard = renderCardPreview(CardKind::photo, snapshot, 960, calendar);
    const std::optional<QImage> gridCard = renderCardPreview(grid, snapshot, 960, calendar);
    ASSERT_TRUE(photoCard && gridCard);
    keep(QStringLiteral("live-photo.png"), *photoCard);
    keep(QStringLiteral("live-grid.png"), *gridCard);
    // The number of 8x8 blocks in the photo card is the scale for every threshold. The photo card
    // must be more than half the folder colour, while the grid needs only a twentieth of that for
    // each of its two colours.
    const int samples = (photoCard->width() / 8) * (photoCard->height() / 8);
    EXPECT_GT(samplesNear(*photoCard, folderColour), samples / 2);
    EXPECT_GT(samplesNear(*gridCard, albumColour), samples / 20);
    EXPECT_GT(samplesNear(*gridCard, serverColour), samples / 20);
    // The folder's colour must not reach the grid at all, since the collage was given only album
    // and server pictures.
    EXPECT_EQ(samplesNear(*gridCard, folderColour), 0);
}

// The weather and news cards drawn from what loopback servers standing in for the
// forecast service and two feeds answered, gathered as an update run gathers them.
TEST(LiveCardsTest, DrawsTheWeatherAndNewsCardsFromLiveData)
{
    const LocalCalendar calendar(QStringLiteral("America/Denver"), QStringLiteral("en_US"));
    auto clock = std::make_shared<ManualClock>();
    TestHttpServer server;
    // One server stands in for the forecast service and the geocoder, and serves both feeds at
    // their own paths.
    server.serve(QStringLiteral("/v1/forecast"), 200, forecast, "application/json");
    server.serve(QStringLiteral("/city.rss"), 200, cityFeed, "application/rss+xml");
    server.serve(QStringLiteral("/world.atom"), 200, worldFeed, "application/atom+xml");
    Sources sources(clock, calendar,
        Sources::Services { server.url(), Geocoder::Services { server.url(), server.url(), QStringLiteral("en") } },
        HttpClient::Options { 4, 10, [] { return false; } }, [](QObject*) { return nullptr; });

    DashSettings settings = DashSettings::defaults();
    // Denver's coordinates, reported in Fahrenheit so the card shows the forecast's numbers as
    // they are.
    settings.setPlace(WeatherPlace { QStringLiteral("Denver"), QStringLiteral("Colorado"), 39.7392, -104.9903 });
    settings.tempUnit = TempUnit::fahrenheit;
    settings.newsFeeds = {
        NewsFeed { QUuid::createUuid(), QStringLiteral("Denver Daily"),
            server.url(QStringLiteral("/city.rss")).toString(), true },
        NewsFeed {
            QUuid::createUuid(), QStringLiteral("World"), server.url(QStringLiteral("/world.atom")).toString(), true },
    };

    DashSnapshot snapshot;
    // 09:30 in Denver is 15:30 UTC, at the -21600 s offset the forecast gives. So the items at
    // 15:05, 14:55 and 12:40 UTC all fall earlier that morning.
    snapshot.now = *calendar.date(2024, 5, 2, 9, 30);
    snapshot.settings = settings;
    const Sources::SnapshotWeather weather = runTask(sources.snapshotWeather(settings, true));
    const Sources::SnapshotNews news = runTask(sources.snapshotNews(settings));
    snapshot.weather = weather.report;
    snapshot.headlines = news.headlines;
    snapshot.notes = weather.notes;
    snapshot.notes.insert(snapshot.notes.end(), news.notes.begin(), news.notes.end());
    // The weather and news notes are joined as one list. An empty list means neither gathering
    // reported a problem.
    EXPECT_TRUE(snapshot.notes.empty());
    ASSERT_TRUE(snapshot.weather.has_value());
    // fromApple must be false: the report came from the loopback forecast server.
    EXPECT_FALSE(snapshot.weather->fromApple);

    const QStringList weatherCard = texts(CardKind::weather, snapshot, calendar);
    // 58 is the current 58.3 rounded, and "Light rain" is the text for code 61. "63° / 44°" is the
    // first day's high and low. Thu and Mon are 2 and 6 May, the first and fifth forecast days.
    // "Open-Meteo" is expected as the card's text for where the report came from.
    for (const char* text : { "Denver", "58", "Light rain", "Thu", "63\u00B0 / 44\u00B0", "Mon", "Open-Meteo" }) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(weatherCard.contains(QString::fromUtf8(text)));
    }
    const QStringList newsCard = texts(CardKind::news, snapshot, calendar);
    // All three titles are expected as plain text: the RSS title without its markup, and the Atom
    // xhtml title flattened.
    for (const char* text : { "Light rail line to the airport reopens after repairs",
             "Spring storms ease across the plains", "Council backs \u201Ccar-free\u201D Sundays downtown" }) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(newsCard.contains(QString::fromUtf8(text)));
    }

    for (const CardKind kind : { CardKind::weather, CardKind::news }) {
        // Each card is drawn 1920 wide and kept under a name built from the kind's raw value.
        const std::optional<QImage> preview = renderCardPreview(kind, snapshot, 1920, calendar);
        ASSERT_TRUE(preview.has_value());
        keep(QStringLiteral("live-") + kind.rawValueString() + QStringLiteral(".png"), *preview);
    }
}
