/*
 * Checks encodeJPEG by decoding its output with Qt's JPEG reader: colours survive from several
 * pixel formats, a higher quality gives a larger file, and a null picture or a non-finite quality
 * gives nothing.
 */
#include "imaging/JpegEncoder.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <limits>

using namespace korvel;

namespace {

// Forces the JPEG reader on an in-memory buffer; a failed read gives a null image, whose size then
// fails the check.
QImage decode(const QByteArray& jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    return QImageReader(&buffer, "jpeg").read();
}

} // namespace

TEST(JpegEncoderTest, WritesABareJpegInTheRightColoursFromAnyPixelFormat)
{
    // Four quarters of plain colour, so swapped channels would show.
    const QColor quarters[]
        = { QColor(0xFB, 0xF4, 0xE8), QColor(220, 30, 30), QColor(30, 200, 40), QColor(20, 40, 210) };
    QImage source(64, 64, QImage::Format_RGB32);
    // Quarter i sits in column i % 2 and row i / 2, so quarter 3 covers x 32…63 and y 32…63.
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                source.setPixel(x + (i % 2) * 32, y + (i / 2) * 32, quarters[i].rgb());
    // The alpha and 24-bit formats go through the encoder's conversion to RGB32; the source is
    // opaque, so the alpha formats must still give the same colours.
    for (QImage::Format format :
        { QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888, QImage::Format_RGBA8888 }) {
        SCOPED_TRACE(int(format));
        const QByteArray jpeg = encodeJPEG(source.convertToFormat(format), 0.92);
        ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF\xE0")); // the image starts with its JFIF header
        EXPECT_FALSE(jpeg.contains(QByteArray("ICC_PROFILE")));
        EXPECT_FALSE(jpeg.contains(QByteArray("Exif")));
        const QImage decoded = decode(jpeg);
        ASSERT_EQ(decoded.size(), QSize(64, 64));
        for (int i = 0; i < 4; ++i) {
            // Each sample is a quarter's centre, 16 pixels from any edge, away from the colour
            // bleeding that 4:2:0 subsampling causes at borders; 4 levels allow for rounding.
            const QRgb px = decoded.pixel(16 + (i % 2) * 32, 16 + (i / 2) * 32);
            EXPECT_NEAR(qRed(px), quarters[i].red(), 4) << i;
            EXPECT_NEAR(qGreen(px), quarters[i].green(), 4) << i;
            EXPECT_NEAR(qBlue(px), quarters[i].blue(), 4) << i;
        }
    }
}

TEST(JpegEncoderTest, QualityChangesTheEncoding)
{
    // A busy pattern, so that lowering the quality visibly shrinks the output.
    QImage noisy(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            noisy.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x + y) % 256));
    const QByteArray high = encodeJPEG(noisy, 0.92);
    const QByteArray low = encodeJPEG(noisy, 0.5);
    ASSERT_FALSE(high.isEmpty());
    ASSERT_FALSE(low.isEmpty());
    EXPECT_GT(high.size(), low.size());
    // Out-of-range qualities are held to the encoder's own range rather than refused.
    EXPECT_FALSE(encodeJPEG(noisy, 0).isEmpty());
    EXPECT_FALSE(encodeJPEG(noisy, 7).isEmpty());
}

TEST(JpegEncoderTest, GivesNothingForNoPictureOrNoQuality)
{
    QImage one(8, 8, QImage::Format_RGB32);
    one.fill(Qt::white);
    EXPECT_TRUE(encodeJPEG(QImage(), 0.9).isEmpty());
    EXPECT_TRUE(encodeJPEG(one, std::numeric_limits<double>::quiet_NaN()).isEmpty());
    EXPECT_TRUE(encodeJPEG(one, std::numeric_limits<double>::infinity()).isEmpty());
}
