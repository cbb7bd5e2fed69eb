/*
 * Tests the card renderer's JPEG quality ladder and its upscaling step. The fake encoder lets a
 * test see both the order of attempts and which attempt's bytes were returned. A second test runs
 * the real encoder on a four-colour image and decodes the output. A third checks that any picture,
 * including one with transparency, becomes an opaque 3840 by 2160 image over black.
 */
#include "TessiroKorvel/cards/CardRenderer.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <map>

using namespace korvel;

namespace {

// An encoder that answers each quality with a byte count of its own (0 means it fails),
// filled with that quality so the test can tell which rung's bytes came back.
struct FakeEncoder
{
    // Keys are matched exactly, so the renderer's qualities must equal these double literals for a
    // size to be found.
    std::map<double, int> sizes;
    std::vector<double> asked;

    JpegEncoder fn()
    {
        // The lambda captures this, so it must not outlive the FakeEncoder that made it.
        return [this](const QImage&, double quality) {
            asked.push_back(quality);
            // A quality missing from the table yields an empty array, which the renderer treats as
            // a failed attempt.
            const int size = sizes.count(quality) ? sizes.at(quality) : 0;
            // The fill byte is the quality in hundredths, so 0.92 fills with 92, which the loop
            // below compares with the first byte.
            return QByteArray(size, char(int(quality * 100)));
        };
    }
};

QImage solid(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

} // namespace

TEST(CardRendererTest, LadderStopsAtTheFirstRungUnderTheCap)
{
    struct Row
    {
        const char* name;
        std::map<double, int> sizes;
        std::optional<double> quality;
        std::vector<double> asked;
    };
    const int cap = maxCardJPEGBytes;
    // The rows trace seven rungs from 0.92 down to 0.50. A size equal to the cap is accepted and
    // an empty result is skipped. If every rung is over the cap, the 0.50 result is still
    // returned. Only when every rung fails is there no result, and all seven are tried first.
    const Row rows[] = {
        { "exactly the cap fits", { { 0.92, cap } }, 0.92, { 0.92 } },
        { "one byte over moves on", { { 0.92, cap + 1 }, { 0.86, cap } }, 0.86, { 0.92, 0.86 } },
        { "third rung", { { 0.92, cap + 5 }, { 0.86, cap + 3 }, { 0.80, 1000 } }, 0.80, { 0.92, 0.86, 0.80 } },
        { "failed rung is skipped", { { 0.92, 0 }, { 0.86, 2000 } }, 0.86, { 0.92, 0.86 } },
        { "all over: the last quality whatever its size",
            { { 0.92, cap + 1 }, { 0.86, cap + 1 }, { 0.80, cap + 1 }, { 0.72, cap + 1 }, { 0.64, cap + 1 },
                { 0.56, cap + 1 }, { 0.50, cap + 9 } },
            0.50, { 0.92, 0.86, 0.80, 0.72, 0.64, 0.56, 0.50 } },
        { "every attempt fails", {}, std::nullopt, { 0.92, 0.86, 0.80, 0.72, 0.64, 0.56, 0.50 } },
    };
    const QImage image = solid(QSize(8, 8), Qt::red);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh encoder per row keeps the asked list to this row's calls.
        FakeEncoder encoder { row.sizes, {} };
        const std::optional<EncodedCard> out = encodeCardJPEG(image, encoder.fn());
        EXPECT_EQ(encoder.asked, row.asked);
        // ASSERT ends the test on a mismatch, so the dereferences below run only when a result was
        // both expected and returned.
        ASSERT_EQ(out.has_value(), row.quality.has_value());
        if (!out)
            continue;
        EXPECT_EQ(out->quality, *row.quality);
        // The bytes are those of the rung that is reported.
        EXPECT_EQ(out->jpeg.size(), row.sizes.at(*row.quality));
        EXPECT_EQ(out->jpeg.at(0), char(int(*row.quality * 100)));
    }
}

TEST(CardRendererTest, RealEncoderWritesABareJpegAtTheTopRung)
{
    // Four quarters of plain colour, so swapped channels would show.
    const QColor quarters[]
        = { QColor(0xFB, 0xF4, 0xE8), QColor(220, 30, 30), QColor(30, 200, 40), QColor(20, 40, 210) };
    // i % 2 picks the column and i / 2 the row, so i = 3 fills x 1920 to 3839 and y 1080 to 2159.
    QImage image(3840, 2160, QImage::Format_RGB32);
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                image.setPixel(x + (i % 2) * 1920, y + (i / 2) * 1080, quarters[i].rgb());
    const std::optional<EncodedCard> out = encodeCardJPEG(image);
    ASSERT_TRUE(out.has_value());
    // Plain blocks compress well, so the first rung already fits under the cap.
    EXPECT_EQ(out->quality, 0.92);
    EXPECT_LE(out->jpeg.size(), maxCardJPEGBytes);
    ASSERT_GT(out->jpeg.size(), 4);
    // FF D8 is the JPEG start-of-image marker, so nothing may come before it.
    EXPECT_EQ(uchar(out->jpeg[0]), 0xFF);
    EXPECT_EQ(uchar(out->jpeg[1]), 0xD8);
    // No colour profile (APP2) or Exif (APP1) segment.
    EXPECT_FALSE(out->jpeg.contains(QByteArray("ICC_PROFILE")));
    EXPECT_FALSE(out->jpeg.contains(QByteArray("Exif")));
    QBuffer buffer;
    buffer.setData(out->jpeg);
    QImageReader reader(&buffer, "jpeg");
    EXPECT_EQ(reader.size(), QSize(3840, 2160));
    const QImage decoded = reader.read();
    ASSERT_EQ(decoded.size(), QSize(3840, 2160));
    for (int i = 0; i < 4; ++i) {
        // Each sample is the centre of a quarter, 960 and 540 pixels from its edges, away from
        // blur at the borders; 4 levels allow for lossy coding.
        const QRgb px = decoded.pixel(960 + (i % 2) * 1920, 540 + (i / 2) * 1080);
        EXPECT_NEAR(qRed(px), quarters[i].red(), 4) << i;
        EXPECT_NEAR(qGreen(px), quarters[i].green(), 4) << i;
        EXPECT_NEAR(qBlue(px), quarters[i].blue(), 4) << i;
    }
}

TEST(CardRendererTest, UpscaleStretchesAnyPictureOverBlack)
{
    struct Row
    {
        const char* name;
        QImage source;
        QRgb centre;
    };
    // The clear source is premultiplied and the half-red one is not, so both alpha formats are
    // exercised.
    QImage clear(QSize(100, 100), QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    QImage halfRed(QSize(100, 100), QImage::Format_ARGB32);
    halfRed.fill(QColor(255, 0, 0, 128));
    // Half-alpha red over black gives 255 × 128 / 255 = 128 red, and the fully clear source leaves
    // plain black.
    const Row rows[] = {
        { "small square", solid(QSize(10, 10), Qt::green), qRgb(0, 255, 0) },
        { "card size", solid(QSize(3840, 2160), Qt::blue), qRgb(0, 0, 255) },
        { "larger and taller", solid(QSize(4000, 4000), Qt::white), qRgb(255, 255, 255) },
        { "transparent", clear, qRgb(0, 0, 0) },
        { "half-transparent red over black", halfRed, qRgb(128, 0, 0) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QImage> out = upscaleCardImage(row.source);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->size(), QSize(3840, 2160));
        EXPECT_FALSE(out->hasAlphaChannel());
        // Corners and centre all match, so even the square 4000 by 4000 source is stretched over
        // the whole frame rather than fitted.
        for (QPoint at : { QPoint(0, 0), QPoint(1920, 1080), QPoint(3839, 2159) }) {
            const QRgb pixel = out->pixel(at);
            EXPECT_NEAR(qRed(pixel), qRed(row.centre), 1);
            EXPECT_NEAR(qGreen(pixel), qGreen(row.centre), 1);
            EXPECT_NEAR(qBlue(pixel), qBlue(row.centre), 1);
        }
    }
    // A null image yields no result.
    EXPECT_FALSE(upscaleCardImage(QImage()).has_value());
}
