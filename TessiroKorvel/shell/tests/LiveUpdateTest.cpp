#include "TessiroKorvel/app/UpdateRun.h"
#include "TessiroKorvel/app/tests/AppHarness.h"
#include "TessiroKorvel/shell/LiveSources.h"
#include "TessiroKorvel/sources/testing/FakeImmichServer.h"
#include "TessiroKorvel/sources/testing/PictureFixtures.h"

#include <QBuffer>
#include <QFile>

namespace korvel::testing {
namespace {

using vantrel::testing::FakeFrameTv;

enum class Source { folder, album, server };

struct SourceRow
{
    const char* name;
    Source source;
};

void PrintTo(const SourceRow& row, std::ostream* out)
{
    *out << row.name;
}

std::string rowName(const ::testing::TestParamInfo<SourceRow>& info)
{
    return info.param.name;
}

// Three solid colours for each source, far enough apart to tell after JPEG and drawing.
const QColor folderColours[] = { QColor(220, 40, 40), QColor(230, 150, 20), QColor(200, 40, 160) };
const QColor albumColours[] = { QColor(40, 170, 60), QColor(20, 160, 160), QColor(140, 200, 40) };
const QColor serverColours[] = { QColor(40, 60, 210), QColor(110, 40, 200), QColor(30, 130, 230) };
// The other album of the Pictures folder, never chosen.
const QColor otherAlbumColour(120, 80, 40);

QByteArray solidJpeg(QColor colour, QSize size = QSize(1600, 1200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG", 90));
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Keeps the card in the folder KORVEL_CARD_OUT names, to look at; nothing without it.
void keep(const QString& name, const QImage& card)
{
    const QString folder = qEnvironmentVariable("KORVEL_CARD_OUT");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    EXPECT_TRUE(card.save(QDir(folder).filePath(name), "PNG"));
}

class LiveUpdateTest : public ::testing::TestWithParam<SourceRow>
{
};

// A whole update over the program's real sources, with the picture source each row names,
// hangs on a Frame a picture card and a collage drawn from that source's pictures.
TEST_P(LiveUpdateTest, DrawsThePictureCardAndTheCollageFromTheChosenSource)
{
    const SourceRow row = GetParam();
    AppHarness harness;
    Household house;
    FakeFrameTv& tv = harness.addTv("02:00:00:fa:4e:21");
    const QUuid screenID = house.addFrame(QStringLiteral("Hall"), tv.host()).id;
    DeckCard picture = DeckCard::fromStarter(DeckCard::Starter::picture);
    DeckCard collage = picture;
    collage.style = GlanceStyle::grid;
    house.settings.deck = { picture, collage };

    // Every source holds pictures, so a card drawn from the wrong one shows.
    QTemporaryDir folder;
    for (int i = 0; i < 3; ++i)
        writeFile(folder.filePath(QStringLiteral("photo%1.jpg").arg(i)), solidJpeg(folderColours[i]));
    QTemporaryDir pictures;
    for (int i = 0; i < 3; ++i)
        writeFile(pictures.filePath(QStringLiteral("Summer/day%1.jpg").arg(i)), solidJpeg(albumColours[i]));
    writeFile(pictures.filePath(QStringLiteral("Winter/snow.jpg")), solidJpeg(otherAlbumColour));
    // The desktop's Pictures folder, as the user's folder settings name it.
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"),
        QByteArray("XDG_PICTURES_DIR=\"") + QFile::encodeName(pictures.path()) + "\"\n");
    ASSERT_EQ(PicturesLibrary::userPicturesFolder(), pictures.path());
    FakeImmichServer server;
    server.acceptKey(QStringLiteral("key"));
    for (int i = 0; i < 3; ++i) {
        FakeImmichServer::Asset asset;
        asset.id = QStringLiteral("asset-%1").arg(i);
        asset.width = 1600;
        asset.height = 1200;
        asset.original = solidJpeg(serverColours[i]);
        server.addAsset(asset);
    }

    house.settings.imageFolder = folder.path();
    house.settings.photosAlbumID = QStringLiteral("Summer");
    house.settings.immichServer = server.url().toString();
    house.settings.immichAll = true;
    const QColor* wanted = nullptr;
    switch (row.source) {
    case Source::folder:
        house.settings.imageSource = ImageSourceKind::folder;
        wanted = folderColours;
        break;
    case Source::album:
        house.settings.imageSource = ImageSourceKind::photosAlbum;
        wanted = albumColours;
        break;
    case Source::server:
        house.settings.imageSource = ImageSourceKind::immich;
        wanted = serverColours;
        break;
    }
    ImmichKeyStore(harness.secrets).storeKey(QStringLiteral("key"), *house.settings.immichServer);
    harness.immichKeys[*house.settings.immichServer] = QStringLiteral("key");

    // The weather and news are not asked for: no place and no feeds are chosen.
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:9"));
    auto sources = std::make_shared<Sources>(harness.clock, harness.calendar,
        Sources::Services { nowhere, Geocoder::Services { nowhere, nowhere, QStringLiteral("en") } },
        HttpClient::Options { 4, 10, [] { return false; } }, [](QObject*) { return nullptr; });
    auto livePictures = std::make_shared<PictureSources>(
        std::make_shared<ImmichPictures>(sources->http(), ImmichKeyStore(harness.secrets)),
        PicturesLibrary(PicturesLibrary::userPicturesFolder()));
    const SnapshotSources live = liveSnapshotSources(sources, livePictures, nullptr, nullptr);
    harness.makeRunner = [live](AppModel& model) { return std::make_unique<UpdateRun>(model, live); };
    // Only the slideshow's read-back waits; the cards go up without pauses between them.
    harness.isPause = [](std::chrono::milliseconds left) { return left == 1000ms || left == 2500ms; };
    AppModel& model = harness.make(house.settings);
    UploadPacing quick;
    quick.betweenPhotos = quick.betweenGroups = quick.recoveryRest = 0ms;
    model.setPacing(quick);

    ASSERT_TRUE(harness.run(model.update(QStringLiteral("Update now"))))
        << harness.errorLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(model.previewNotes().isEmpty()) << model.previewNotes().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(server.faults().isEmpty()) << server.faults().join(QLatin1Char('\n')).toStdString();
    std::set<QString> downloads;
    for (const HttpRequest& request : server.requests())
        if (request.path().endsWith(QLatin1String("/original")))
            downloads.insert(request.path());
    EXPECT_EQ(downloads.size(), row.source == Source::server ? 3u : 0u);

    // What hangs on the TV is what was drawn: the picture card, then the collage.
    const FrameState frame = harness.stateOnDisk().frameState(screenID);
    ASSERT_EQ(frame.currentSet.size(), 2u);
    ASSERT_EQ(model.previews().size(), 2u);
    std::vector<QImage> onTv;
    for (std::size_t i = 0; i < 2; ++i) {
        const FakeFrameTv::Picture* hung = tv.picture(frame.currentSet[i]);
        ASSERT_TRUE(hung);
        EXPECT_EQ(hung->data, model.previews()[i].jpeg);
        onTv.push_back(QImage::fromData(hung->data, "JPEG"));
        ASSERT_FALSE(onTv.back().isNull());
        keep(QStringLiteral("live-update-%1-%2.png").arg(QLatin1String(row.name)).arg(i), onTv.back());
        EXPECT_EQ(onTv.back().size(), QSize(3840, 2160));
    }
    const QImage& pictureCard = onTv[0];
    const QImage& collageCard = onTv[1];
    // The picture card darkens towards its foot under the date, through colours of its own;
    // its upper part shows the picture as it is.
    const QRect upper(0, 0, 3840, 864);
    const int upperSamples = (3840 / 8) * (864 / 8);
    const QRect whole(0, 0, 3840, 2160);
    const int samples = (3840 / 8) * (2160 / 8);

    // The picture card is one of the source's pictures; the collage holds all three; no
    // other source's picture is on either.
    int best = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        best = std::max(best, samplesNear(pictureCard, wanted[i], upper));
        EXPECT_GT(samplesNear(collageCard, wanted[i], whole), samples / 30);
    }
    EXPECT_GT(best, upperSamples * 9 / 10);
    std::vector<QColor> others { otherAlbumColour };
    for (const QColor* set : { folderColours, albumColours, serverColours })
        if (set != wanted)
            others.insert(others.end(), set, set + 3);
    for (const QColor& other : others) {
        SCOPED_TRACE(other.name().toStdString());
        EXPECT_LT(samplesNear(pictureCard, other, upper), upperSamples / 200);
        EXPECT_LT(samplesNear(collageCard, other, whole), samples / 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, LiveUpdateTest,
    ::testing::Values(SourceRow { "Folder", Source::folder }, SourceRow { "PicturesAlbum", Source::album },
        SourceRow { "PhotoServer", Source::server }),
    rowName);

} // namespace
} // namespace korvel::testing
