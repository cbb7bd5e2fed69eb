/*
 * Tests the picture sources on real files in temporary folders. It covers PictureFolder's listing,
 * counting and random loading; ScaledPicture's decoding of HEIF with orientation;
 * PicturesLibrary's albums under a pictures folder; and PictureSources choosing among folder,
 * album, Immich and none. writePicture and writeText create files along with their folders. heic
 * encodes a known image through libheif with a chosen orientation, so decoding can be checked
 * against the upright picture. PictureSourcesTest wires a manual-clock HTTP client, an in-memory
 * secret store holding the key the fake Immich server accepts, and one wide asset. Its TearDown
 * fails the test if that server recorded any fault.
 */
#include "TessiroKorvel/sources/PictureSources.h"
#include "TessiroKorvel/sources/PictureFolder.h"
#include "TessiroKorvel/sources/PicturesLibrary.h"
#include "TessiroKorvel/sources/ScaledPicture.h"
#include "TessiroKorvel/sources/testing/FakeImmichServer.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RunTask.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <set>

using namespace korvel;
using namespace korvel::testing;

namespace {

// A flat picture of the given size in the format its name asks for.
void writePicture(const QString& path, QSize size, QColor colour = Qt::darkGreen)
{
    // Saves PNG for a .png name and JPEG at quality 90 otherwise. An ASSERT inside a void helper
    // ends only the helper, not the calling test.
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, QFileInfo(path).suffix().toLower() == QLatin1String("png") ? "PNG" : "JPEG", 90))
        << path.toStdString();
}

// Writes raw bytes under any name, for files that must be listed but not decoded, or decoded and
// rejected.
void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Sorts so the comparison doesn't depend on listing order; the sort is case-sensitive, which puts
// "PHOTO.JPG" before "a.jpg".
QStringList relative(const QString& root, const std::vector<QString>& files)
{
    QStringList names;
    for (const QString& file : files)
        names << QDir(root).relativeFilePath(file);
    names.sort();
    return names;
}

// Encoded by libheif with the HEIF rotation and mirroring an iPhone writes.
QByteArray heic(const QImage& picture, heif_orientation orientation)
{
    // Every libheif object is held by a unique_ptr with its own release function, so each early
    // return frees what was made so far; an empty result means encoding failed, and callers assert
    // on that.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), &heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, &heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder.get(), 90);
    heif_image* rawImage = nullptr;
    // One interleaved 8-bit RGB plane of the picture's size; its stride may exceed width × 3, so
    // rows are copied one at a time from the RGB888 conversion.
    heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage);
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, &heif_image_release);
    heif_image_add_plane(image.get(), heif_channel_interleaved, picture.width(), picture.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(
        heif_encoding_options_alloc(), &heif_encoding_options_free);
    // The orientation is stored as metadata only; the pixels stay as given, so a decoder must
    // apply it to get the upright picture back.
    options->image_orientation = orientation;
    if (heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), nullptr).code
        != heif_error_Ok)
        return {};
    QByteArray bytes;
    heif_writer writer {};
    writer.writer_api_version = 1;
    // A lambda with no captures converts to the plain function pointer the writer takes; userdata
    // carries the QByteArray that each chunk is appended to.
    writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
        static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
        return heif_error { heif_error_Ok, heif_suberror_Unspecified, "ok" };
    };
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok)
        return {};
    return bytes;
}

// Extensions match in any case and in subfolders. A file named just "jpg", an extension not at the
// end, text files, hidden files and files under hidden folders are left out. The link back to the
// root adds nothing.
TEST(PictureFolderTest, ListsPictureFilesBelowTheFolderButNotHiddenOnes)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* name :
        { "a.jpg", "PHOTO.JPG", "b.JpEg", "c.png", "d.heic", "e.HEIF", "f.tif", "g.tiff", "h.webp", "trip/2024/i.jpg" })
        writeText(root + "/" + name, "not looked at");
    for (const char* name : { "notes.txt", "jpg", "archive.jpg.zip", ".hidden.jpg", ".cache/j.jpg" })
        writeText(root + "/" + name, "x");
    // A link to a folder is not entered: a link back to the top would never end.
    ASSERT_TRUE(QFile::link(root, root + "/loop"));

    EXPECT_EQ(relative(root, PictureFolder::listFolderPictureFiles(root, 5000)),
        QStringList({ "PHOTO.JPG", "a.jpg", "b.JpEg", "c.png", "d.heic", "e.HEIF", "f.tif", "g.tiff", "h.webp",
            "trip/2024/i.jpg" }));
    // The second argument caps how many paths come back.
    EXPECT_EQ(PictureFolder::listFolderPictureFiles(root, 4).size(), 4u);
    EXPECT_TRUE(PictureFolder::listFolderPictureFiles(root + "/missing", 5000).empty());
}

// 5003 files against a cap of 5000. No folder set, or one that can't be read, gives nullopt rather
// than 0.
TEST(PictureFolderTest, CountsUpToTheLimitAndNothingWithoutAReadableFolder)
{
    QTemporaryDir dir;
    for (int i = 0; i < 5003; ++i)
        writeText(dir.filePath(QStringLiteral("p%1.jpg").arg(i)), "");
    DashSettings settings;
    EXPECT_EQ(PictureFolder::countFolderPictures(settings), std::nullopt);
    settings.imageFolder = dir.path();
    EXPECT_EQ(PictureFolder::countFolderPictures(settings), 5000);
    settings.imageFolder = dir.filePath("missing");
    EXPECT_EQ(PictureFolder::countFolderPictures(settings), std::nullopt);
    // A Mac's bookmark is carried along but the path decides.
    settings.imageFolderBookmark = QByteArray("book\0mark", 9);
    settings.imageFolder = dir.path();
    EXPECT_EQ(PictureFolder::countFolderPictures(settings), 5000);
}

// Pictures alternate 1200×900 and 900×1200 with hue i × 36 and come back with their long side at
// 400. Dividing the hue by 30 tells them apart: 36 → 1, 180 → 6, 324 → 10. small.jpg at 1000×800
// falls under the size floor that the 1200×900 ones clear.
TEST(PictureFolderTest, LoadsTheWantedNumberAtRandomAndSkipsWhatIsTooSmall)
{
    QTemporaryDir dir;
    // Ten usable pictures in ten colours, so the choice can be told apart.
    for (int i = 0; i < 10; ++i)
        writePicture(dir.filePath(QStringLiteral("ok%1.jpg").arg(i)), i % 2 ? QSize(1200, 900) : QSize(900, 1200),
            QColor::fromHsv(i * 36, 255, 255));
    writePicture(dir.filePath("small.jpg"), QSize(1000, 800));
    writeText(dir.filePath("broken.jpg"), "not a picture");
    DashSettings settings;
    settings.imageFolder = dir.path();

    std::set<std::vector<int>> choices;
    for (int round = 0; round < 8; ++round) {
        const std::optional<std::vector<QImage>> pictures = PictureFolder::loadFolderPictures(settings, 400, 3);
        ASSERT_TRUE(pictures);
        ASSERT_EQ(pictures->size(), 3u);
        std::vector<int> hues;
        for (const QImage& picture : *pictures) {
            EXPECT_EQ(std::max(picture.width(), picture.height()), 400);
            hues.push_back(picture.pixelColor(10, 10).hsvHue() / 30);
        }
        choices.insert(hues);
    }
    // Eight picks only have to differ at least once, so a chance repeat of one pick doesn't fail
    // the test.
    EXPECT_GT(choices.size(), 1u) << "eight rounds chose the same three pictures in the same order";

    // Of twelve files only the ten usable ones ever come back.
    const std::optional<std::vector<QImage>> all = PictureFolder::loadFolderPictures(settings, 400, 50);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 10u);

    QTemporaryDir onlySmall;
    writePicture(onlySmall.filePath("small.jpg"), QSize(1000, 800));
    settings.imageFolder = onlySmall.path();
    // A readable folder with nothing usable gives an empty list, and a missing folder gives
    // nullopt.
    EXPECT_EQ(PictureFolder::loadFolderPictures(settings, 400, 3), std::vector<QImage>());
    settings.imageFolder = onlySmall.filePath("gone");
    EXPECT_EQ(PictureFolder::loadFolderPictures(settings, 400, 3), std::nullopt);
}

// WebP and TIFF files are listed as pictures, and Qt's image format plugins decode them.
TEST(PictureFolderTest, DecodesWebpAndTiffPictures)
{
    QTemporaryDir dir;
    struct Row
    {
        const char* name;
        const char* format;
        int hue;
    };
    const Row rows[] = { { "a.webp", "WEBP", 0 }, { "b.tiff", "TIFF", 120 }, { "c.TIF", "TIFF", 240 } };
    for (const Row& row : rows) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(row.hue, 255, 230));
        ASSERT_TRUE(image.save(dir.filePath(QString::fromLatin1(row.name)), row.format, 90))
            << row.name << " not written: Qt's image format plugins (qt6-image-formats-plugins) are missing";
    }
    DashSettings settings;
    settings.imageFolder = dir.path();
    const std::optional<std::vector<QImage>> pictures = PictureFolder::loadFolderPictures(settings, 800, 3);
    ASSERT_TRUE(pictures);
    ASSERT_EQ(pictures->size(), 3u);
    std::set<int> hues;
    for (const QImage& picture : *pictures) {
        // 1600×1200 scaled to a long side of 800 gives 800×600.
        EXPECT_EQ(picture.size(), QSize(800, 600));
        // Adding 30 and rounding down to a multiple of 60 snaps a hue shifted by lossy encoding
        // back to 0, 120 or 240; 350 gives (350 + 30) % 360 = 20, then 20 / 60 × 60 = 0.
        hues.insert((picture.pixelColor(400, 300).hsvHue() + 30) % 360 / 60 * 60);
    }
    EXPECT_EQ(hues, (std::set<int> { 0, 120, 240 }));
}

TEST(PictureFolderTest, ReadsAFolderNamedFromTheHomeFolder)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    writePicture(home.filePath("Family/one.jpg"), QSize(1600, 1200));
    DashSettings settings;
    settings.imageFolder = QStringLiteral("~/Family");
    const std::optional<int> count = PictureFolder::countFolderPictures(settings);
    const std::optional<std::vector<QImage>> pictures = PictureFolder::loadFolderPictures(settings, 800, 1);
    // HOME is restored before any assertion can end the test, so a failure doesn't leave it
    // pointing at the temporary folder.
    qputenv("HOME", oldHome);
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(pictures);
    ASSERT_EQ(pictures->size(), 1u);
    EXPECT_EQ(pictures->front().size(), QSize(800, 600));
}

// Red sits top-left only in the upright picture, so red at (16, 8) and blue at (112, 8) and (16,
// 56) catch a missing turn or mirror.
TEST(ScaledPictureTest, TurnsHeifPicturesUprightThroughLibheif)
{
    // Upright: 128 × 64, red in the top-left quarter, blue elsewhere.
    QImage upright(128, 64, QImage::Format_RGB32);
    upright.fill(Qt::blue);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            upright.setPixelColor(x, y, Qt::red);
    // Stored the way a camera holds it, with the turn that makes it upright again.
    const QImage storedTurned = upright.transformed(QTransform().rotate(-90)); // 64 × 128
    // Rotating by -90 stores 64×128 pixels; the rotate_90_cw tag says how to turn them back to
    // 128×64.
    const QByteArray turned = heic(storedTurned, heif_orientation_rotate_90_cw);
    const QByteArray mirrored = heic(upright.mirrored(true, false), heif_orientation_flip_horizontally);
    ASSERT_FALSE(turned.isEmpty());
    ASSERT_FALSE(mirrored.isEmpty());

    for (const QByteArray& bytes : { turned, mirrored }) {
        const std::optional<QImage> full = ScaledPicture::fromBytes(bytes, 1000, 0);
        ASSERT_TRUE(full);
        EXPECT_EQ(full->size(), QSize(128, 64));
        EXPECT_GT(full->pixelColor(16, 8).red(), 200);
        EXPECT_GT(full->pixelColor(112, 8).blue(), 200);
        EXPECT_GT(full->pixelColor(16, 56).blue(), 200);

        // The second argument caps the long side: 64 gives 64×32, still red at the top left.
        const std::optional<QImage> small = ScaledPicture::fromBytes(bytes, 64, 0);
        ASSERT_TRUE(small);
        EXPECT_EQ(small->size(), QSize(64, 32));
        EXPECT_GT(small->pixelColor(8, 4).red(), 200);
    }
    // The floor reads the size from the header, upright, without decoding.
    EXPECT_FALSE(ScaledPicture::fromBytes(turned, 1000, 129));
    EXPECT_TRUE(ScaledPicture::fromBytes(turned, 1000, 128));

    QTemporaryDir dir;
    QFile file(dir.filePath("IMG_0001.HEIC"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(turned);
    file.close();
    const std::optional<QImage> fromFile = ScaledPicture::fromFile(file.fileName(), 1000, 0);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->size(), QSize(128, 64));
    // Half of the file can't be decoded and gives no picture.
    EXPECT_FALSE(ScaledPicture::fromBytes(turned.left(turned.size() / 2), 1000, 0));
}

// A library root holding beach with two pictures, Alps with one in a subfolder, city with one
// small PNG, videos with no picture, a hidden .thumbnails folder, and a loose picture at the top.
class PicturesLibraryTest : public ::testing::Test
{
protected:
    QTemporaryDir pictures;
    PicturesLibrary library { pictures.path() };

    void SetUp() override
    {
        writePicture(pictures.filePath("beach/a.jpg"), QSize(1600, 1200));
        writePicture(pictures.filePath("beach/b.jpg"), QSize(1600, 1200));
        writePicture(pictures.filePath("Alps/2023/c.jpg"), QSize(1200, 1600));
        writePicture(pictures.filePath("city/d.png"), QSize(640, 480)); // an album keeps small ones
        writeText(pictures.filePath("videos/clip.mp4"), "not a picture");
        writeText(pictures.filePath(".thumbnails/e.jpg"), "hidden");
        writePicture(pictures.filePath("loose.jpg"), QSize(1600, 1200));
    }
};

// Albums are top-level folders with pictures, counted with their subfolders, in name order, each
// with the folder name as both id and title. videos, the hidden folder and the loose file make no
// album, and a missing root gives no access and nothing at all.
TEST_F(PicturesLibraryTest, OffersTheFoldersWithPicturesAsAlbumsByTitle)
{
    EXPECT_TRUE(library.hasAccess());
    const std::vector<PicturesLibrary::Album> expected { { "Alps", "Alps", 1 }, { "beach", "beach", 2 },
        { "city", "city", 1 } };
    EXPECT_EQ(library.albums(), expected);

    const PicturesLibrary missing(pictures.filePath("nowhere"));
    EXPECT_FALSE(missing.hasAccess());
    EXPECT_TRUE(missing.albums().empty());
    EXPECT_TRUE(missing.pictures("beach", 3).empty());
}

// pictures returns at most the wanted number; city's 640×480 comes back although folder loading
// drops pictures that small.
TEST_F(PicturesLibraryTest, GivesAnAlbumsPicturesAtRandomAndNothingOutsideTheFolder)
{
    const std::vector<QImage> two = library.pictures("beach", 5);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].size(), QSize(1600, 1200));
    ASSERT_EQ(library.pictures("city", 1).size(), 1u);
    EXPECT_EQ(library.pictures("beach", 1).size(), 1u);
    EXPECT_TRUE(library.pictures("videos", 3).empty());

    // Names from a hand-edited settings file that would leave the Pictures folder.
    QTemporaryDir outside;
    writePicture(outside.filePath("secret/x.jpg"), QSize(1600, 1200));
    const QString climbing = QDir(pictures.path()).relativeFilePath(outside.filePath("secret"));
    // A relative climb, an absolute path, "..", ".", empty, the hidden folder and a path that
    // climbs back out; each must give nothing.
    for (const QString& id : { climbing, outside.filePath("secret"), QStringLiteral(".."), QStringLiteral("."),
             QStringLiteral(""), QStringLiteral(".thumbnails"), QStringLiteral("beach/../..") }) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(library.pictures(id, 3).empty());
    }
}

// Writes a user-dirs file under the test's XDG_CONFIG_HOME and checks that userPicturesFolder
// agrees with what xdg-user-dir reports, space in the name included.
TEST(PicturesLibraryFolderTest, FollowsTheDesktopsPicturesFolderLikeXdgUserDir)
{
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    ASSERT_FALSE(config.isEmpty());
    writeText(config + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Family Pictures\"\n");
    QProcess tool;
    tool.start(QStringLiteral("xdg-user-dir"), { QStringLiteral("PICTURES") });
    ASSERT_TRUE(tool.waitForFinished(10000)) << "xdg-user-dir (package xdg-user-dirs) did not run";
    const QString told = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    EXPECT_EQ(told, QDir::homePath() + "/Family Pictures");
    EXPECT_EQ(PicturesLibrary::userPicturesFolder(), told);
}

class PictureSourcesTest : public ::testing::Test
{
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Like LoopbackTest's options, but the offline check always answers false.
    std::shared_ptr<HttpClient> http
        = std::make_shared<HttpClient>(clock, HttpClient::Options { 4, 10, [] { return false; } });
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    FakeImmichServer server;
    QTemporaryDir folder;
    QTemporaryDir library;
    // ImmichPictures and the key stores share one secret store, so keys stored by the test are the
    // ones the client reads.
    PictureSources sources { std::make_shared<ImmichPictures>(http, ImmichKeyStore(secrets)),
        PicturesLibrary(library.path()) };
    DashSettings settings;

    void SetUp() override
    {
        writePicture(folder.filePath("one.jpg"), QSize(1600, 1200));
        writePicture(folder.filePath("two.jpg"), QSize(1200, 1600));
        writePicture(library.filePath("Holidays/three.jpg"), QSize(1600, 1200));
        settings.immichServer = server.url().toString();
        settings.immichAll = true;
        server.acceptKey(QStringLiteral("key"));
        // Stored under the same server URL the settings name, so the client finds this key for it.
        ImmichKeyStore(secrets).storeKey(QStringLiteral("key"), *settings.immichServer);
        FakeImmichServer::Asset photo;
        photo.id = QStringLiteral("wide");
        photo.width = 1600;
        photo.height = 1200;
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        // A 1600×1200 JPEG encoded in memory, so loading it with a cap of 800 must give 800×600.
        photo.original = [&] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", 90);
            return bytes;
        }();
        server.addAsset(photo);
    }
    void TearDown() override { EXPECT_TRUE(server.faults().isEmpty()) << server.faults().join("\n").toStdString(); }

    // largest caps the long side; its default of 2048 exceeds every test picture, so those come
    // back at full size.
    PictureSources::Loaded load(int wanted, int largest = 2048)
    {
        return runTask(sources.loadSourcePictures(wanted, settings, largest));
    }
};

// The folder gives both pictures at full size, or one at 800 when asked for one. The album reads
// Holidays from the library root. Immich gives its single asset and records its id as the last
// pick. none gives nothing and no problem.
TEST_F(PictureSourcesTest, TakesPicturesFromTheChosenSource)
{
    settings.imageSource = ImageSourceKind::folder;
    settings.imageFolder = folder.path();
    PictureSources::Loaded loaded = load(5);
    EXPECT_EQ(loaded.problem, std::nullopt);
    ASSERT_EQ(loaded.pictures.size(), 2u);
    EXPECT_EQ(std::max(loaded.pictures[0].width(), loaded.pictures[0].height()), 1600);
    const QImage one = load(1, 800).pictures.at(0);
    EXPECT_EQ(std::max(one.width(), one.height()), 800);

    settings.imageSource = ImageSourceKind::photosAlbum;
    settings.photosAlbumID = QStringLiteral("Holidays");
    loaded = load(3);
    EXPECT_EQ(loaded.problem, std::nullopt);
    ASSERT_EQ(loaded.pictures.size(), 1u);
    EXPECT_EQ(loaded.pictures[0].size(), QSize(1600, 1200));

    settings.imageSource = ImageSourceKind::immich;
    loaded = load(1, 800);
    EXPECT_EQ(loaded.problem, std::nullopt);
    ASSERT_EQ(loaded.pictures.size(), 1u);
    EXPECT_EQ(loaded.pictures[0].size(), QSize(800, 600));
    EXPECT_EQ(sources.immich()->immichLastPick(), std::vector<QString>({ "wide" }));

    settings.imageSource = ImageSourceKind::none;
    loaded = load(3);
    EXPECT_TRUE(loaded.pictures.empty());
    EXPECT_EQ(loaded.problem, std::nullopt);
}

// Each row sets all three fields, so a previous row's folder or album can't carry over. No folder,
// a vanished folder, an empty folder, no album and a missing album each give their own text.
TEST_F(PictureSourcesTest, SaysWhichSettingsPageMendsAMissingPicture)
{
    struct Row
    {
        ImageSourceKind source;
        std::optional<QString> folder;
        std::optional<QString> album;
        const char* problem;
    };
    QTemporaryDir empty;
    const QString gone = folder.filePath("gone");
    const Row rows[] = {
        { ImageSourceKind::folder, std::nullopt, std::nullopt, "No picture folder chosen in Sources › Pictures." },
        { ImageSourceKind::folder, gone, std::nullopt,
            "Choose the picture folder again in Sources › Pictures, so Korvel may read it." },
        { ImageSourceKind::folder, empty.path(), std::nullopt, "No pictures could be loaded from the chosen folder." },
        { ImageSourceKind::photosAlbum, std::nullopt, std::nullopt, "No Pictures album chosen in Sources › Pictures." },
        { ImageSourceKind::photosAlbum, std::nullopt, QStringLiteral("Gone"),
            "No pictures could be loaded from the chosen album." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.problem);
        settings.imageSource = row.source;
        settings.imageFolder = row.folder;
        settings.photosAlbumID = row.album;
        // A stored bookmark without a path is still no folder.
        settings.imageFolderBookmark = QByteArray("bookmark");
        const PictureSources::Loaded loaded = load(3);
        EXPECT_TRUE(loaded.pictures.empty());
        EXPECT_EQ(loaded.problem, QString::fromUtf8(row.problem));
    }

    settings.imageSource = ImageSourceKind::immich;
    // The later key stored for the same server is the one sent; the server's refusal comes back
    // after an Immich prefix.
    ImmichKeyStore(secrets).storeKey(QStringLiteral("revoked key"), *settings.immichServer);
    EXPECT_EQ(load(3).problem, QStringLiteral("Immich: Invalid API key"));
}

// Zero or a negative count must return at once for every source kind, with no problem and no
// request to the fake server, even with a folder and album set.
TEST_F(PictureSourcesTest, AsksNoSourceForNoPictures)
{
    settings.imageFolder = folder.path();
    settings.photosAlbumID = QStringLiteral("Holidays");
    for (ImageSourceKind source : ImageSourceKind::allCases()) {
        SCOPED_TRACE(source.rawValueString().toStdString());
        settings.imageSource = source;
        for (int wanted : { 0, -2 }) {
            const PictureSources::Loaded loaded = load(wanted);
            EXPECT_TRUE(loaded.pictures.empty());
            EXPECT_EQ(loaded.problem, std::nullopt);
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
