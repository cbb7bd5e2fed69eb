#include "TessiroKorvel/sources/ScaledPicture.h"
#include "TessiroKorvel/sources/testing/PictureFixtures.h"
#include "platform/testing/LogCapture.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

// Red on the left half, blue on the right, green along the bottom quarter.
QImage halves(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            if (y >= size.height() * 3 / 4)
                line[x] = qRgb(0, 200, 0);
            else if (x < size.width() / 2)
                line[x] = qRgb(220, 0, 0);
        }
    }
    return image;
}

// A CMYK JPEG as print software writes it (Qt writes none).
QByteArray cmykJpeg(QSize size)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(std::size_t(size.width()) * 4);
    for (int x = 0; x < size.width(); ++x) {
        const bool left = x < size.width() / 2;
        row[std::size_t(x) * 4 + 0] = left ? 40 : 230;
        row[std::size_t(x) * 4 + 1] = 120;
        row[std::size_t(x) * 4 + 2] = left ? 230 : 40;
        row[std::size_t(x) * 4 + 3] = 200;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

QString decodeLine(QSize stored, QSize decoded, QSize wanted)
{
    const auto size = [](QSize s) { return QStringLiteral("QSize(%1, %2)").arg(s.width()).arg(s.height()); };
    return QStringLiteral("JPEG of ") + size(stored) + QStringLiteral(" decoded at ") + size(decoded)
        + QStringLiteral(" for ") + size(wanted);
}

} // namespace

// A photograph is decoded at the smallest eighth of its size that still covers what the
// cards want, then scaled the rest of the way, with its colours where they were.
TEST(ScaledPictureTest, DecodesAJpegAtTheSmallestEighthThatCoversTheWantedSize)
{
    struct Row
    {
        QSize stored;
        int largest;
        QSize decoded;
        QSize result;
    };
    const QByteArray landscape = jpegBytes(halves(QSize(4000, 3000)));
    const QByteArray portrait = jpegBytes(halves(QSize(3000, 4000)));
    for (const Row& row : {
             Row { QSize(4000, 3000), 2048, QSize(2500, 1875), QSize(2048, 1536) },
             Row { QSize(4000, 3000), 3840, QSize(4000, 3000), QSize(3840, 2880) },
             Row { QSize(4000, 3000), 1000, QSize(1000, 750), QSize(1000, 750) },
             Row { QSize(4000, 3000), 400, QSize(500, 375), QSize(400, 300) },
             Row { QSize(4000, 3000), 5000, QSize(4000, 3000), QSize(4000, 3000) },
             Row { QSize(3000, 4000), 2048, QSize(1875, 2500), QSize(1536, 2048) },
         }) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3")
                         .arg(row.stored.width())
                         .arg(row.stored.height())
                         .arg(row.largest)
                         .toStdString());
        LogCapture log;
        const std::optional<QImage> picture = ScaledPicture::fromBytes(
            row.stored.width() > row.stored.height() ? landscape : portrait, row.largest, 1200);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size(), row.result);
        EXPECT_TRUE(log.lines("Korvel").contains(decodeLine(row.stored, row.decoded, row.result)))
            << log.lines("Korvel").join(QLatin1Char('\n')).toStdString();
        const int w = picture->width();
        const int h = picture->height();
        EXPECT_GT(picture->pixelColor(w / 4, h / 4).red(), 180);
        EXPECT_GT(picture->pixelColor(w * 3 / 4, h / 4).blue(), 180);
        EXPECT_GT(picture->pixelColor(w / 2, h * 7 / 8).green(), 160);
        EXPECT_LT(picture->pixelColor(w / 4, h / 4).blue(), 60);
    }
}

// A camera's portrait, stored on its side with the EXIF flag to turn it, comes out upright
// from the scaled decoding, from bytes and from a file alike.
TEST(ScaledPictureTest, TurnsAScaledJpegUpright)
{
    // Stored 4000 × 3000; turned a quarter clockwise it stands 3000 × 4000, the stored left
    // half (red) on top.
    const QByteArray bytes = withOrientation(jpegBytes(halves(QSize(4000, 3000))), 6);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("portrait.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    for (const std::optional<QImage>& picture :
        { ScaledPicture::fromBytes(bytes, 2048, 1200), ScaledPicture::fromFile(path, 2048, 1200) }) {
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->size(), QSize(1536, 2048));
        EXPECT_GT(picture->pixelColor(768, 512).red(), 180); // the top
        EXPECT_GT(picture->pixelColor(1100, 1536).blue(), 180); // the lower middle
        EXPECT_GT(picture->pixelColor(100, 1536).green(), 160); // the left edge
    }
}

// A JPEG cut short (as a download that broke off) or with a broken header is refused with
// a line saying why, and nothing is drawn from half a picture.
TEST(ScaledPictureTest, RefusesAJpegCutShortOrBroken)
{
    const QByteArray whole = jpegBytes(halves(QSize(1600, 1200)));
    ASSERT_TRUE(ScaledPicture::fromBytes(whole, 2048, 1200));
    QByteArray badTables = whole;
    const qsizetype tables = badTables.indexOf("\xFF\xC4");
    ASSERT_GT(tables, 0);
    badTables[tables + 4] = char(0x7F); // a Huffman table of an unknown class
    struct Row
    {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    for (const Row& row : {
             Row { "cut in the middle", whole.left(whole.size() / 2), "the file ends early" },
             Row { "cut in the header", whole.left(120), "" },
             Row { "cut after the first marker", whole.left(24), "" },
             Row { "a broken table", badTables, "" },
         }) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        EXPECT_FALSE(ScaledPicture::fromBytes(row.bytes, 2048, 0));
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("broken.jpg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.bytes);
        file.close();
        EXPECT_FALSE(ScaledPicture::fromFile(file.fileName(), 2048, 0));
        const QStringList lines = log.lines("Korvel");
        ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
        for (const QString& line : lines) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("JPEG unreadable: "))) << line.toStdString();
            EXPECT_GT(line.size(), 20) << line.toStdString();
            if (*row.reason)
                EXPECT_EQ(line, QStringLiteral("JPEG unreadable: ") + QString::fromLatin1(row.reason));
        }
    }
}

// libjpeg turns no CMYK into RGB: such a JPEG goes through Qt's reader, scaled all the same.
TEST(ScaledPictureTest, DecodesACmykJpegThroughQt)
{
    const QByteArray bytes = cmykJpeg(QSize(1600, 1200));
    ASSERT_TRUE(bytes.startsWith("\xFF\xD8\xFF"));
    const std::optional<QImage> picture = ScaledPicture::fromBytes(bytes, 800, 1200);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(800, 600));
    // The two halves differ in ink, so they differ on screen.
    EXPECT_NE(picture->pixel(200, 300), picture->pixel(600, 300));
}
