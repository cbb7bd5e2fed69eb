/*
 * Checks the compositor that places a picture on a fixed canvas inside a coloured bezel, with an
 * optional outline and a QR code. Layout geometry is compared against a table written with the
 * origin at the bottom left. Composed images are then sampled pixel by pixel, and their code is
 * decoded back. Further tests cover the transparent bezel overlay, JPEG output and quality, and
 * loading JPEG and HEIC bytes upright, optionally capped in size. Helpers build flat or
 * two-coloured pictures, compare colours channel by channel within a small tolerance, and encode
 * HEIC through libheif so that orientation can be tested without a sample file.
 */
#include "frametv/Compositor.h"
#include "QRDecode.h"

#include <QBuffer>
#include <QImageWriter>

#include <libheif/heif.h>

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// The geometry below is written as the cases give it: origin bottom-left, y up.
QRectF fromBottomLeft(QRectF r, double canvasHeight)
{
    // Qt's y grows downwards, so the top edge is the canvas height minus the bottom minus the
    // height. For the fitted photo, (653, 130, 2533, 1900) on a 2160-high canvas gets top 2160 −
    // 130 − 1900 = 130.
    return QRectF(r.x(), canvasHeight - r.y() - r.height(), r.width(), r.height());
}

void expectRect(const QRectF& actual, const QRectF& expected)
{
    // The tolerance is tight enough to act as an exact check, yet it lets fractional values such
    // as 3630.08 match despite floating-point rounding.
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

QImage flat(QSize size, QColor colour)
{
    // RGB32 carries no alpha, so the picture is opaque like a real photo.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

BezelOptions options(double border, bool fill)
{
    BezelOptions out;
    out.border = border;
    out.fill = fill;
    return out;
}

int channelDistance(QRgb a, QRgb b)
{
    // The largest per-channel difference; the tests accept 1 to absorb rounding when colours are
    // converted. For example, (255,0,0) against (254,1,0) gives 1.
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
}

QRgb rgbOf(RGB c)
{
    // Turns the test's RGB into a packed QRgb so it can be compared directly with pixels read from
    // the composed image.
    return c.color().rgb();
}

QByteArray encodeHeic(const QImage& picture, heif_orientation orientation)
{
    // Each handle is owned by a unique_ptr with libheif's matching release call, so every early
    // return frees what was made so far.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), &heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    // Without an HEVC encoder the result is empty, and the HEIC tests then stop at their non-empty
    // assertion.
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, &heif_encoder_release);
    // High quality keeps the two colour halves close enough to pass the 40-level tolerance after
    // decoding.
    heif_encoder_set_lossy_quality(encoder.get(), 95);

    heif_image* rawImage = nullptr;
    heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage);
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, &heif_image_release);
    // One interleaved plane with 8 bits per channel holds 3 bytes per pixel.
    heif_image_add_plane(image.get(), heif_channel_interleaved, picture.width(), picture.height(), 8);
    int stride = 0;
    // The stride can be larger than width × 3 because of row padding, so rows are copied one by
    // one at their own offsets.
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // RGB888 matches the interleaved RGB byte order, which makes a plain byte copy of width × 3
    // bytes per row correct.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);

    std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> encoding(
        heif_encoding_options_alloc(), &heif_encoding_options_free);
    // The orientation is written only as metadata; the pixels stay in their stored order, so a
    // loader has to apply it to get the picture upright.
    encoding->image_orientation = orientation;
    if (heif_context_encode_image(context.get(), image.get(), encoder.get(), encoding.get(), nullptr).code
        != heif_error_Ok)
        return {};

    QByteArray bytes;
    // libheif streams the file through this callback, which appends each chunk to the QByteArray
    // passed as userdata.
    heif_writer writer {};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
        static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
        // The message must outlive the call; a string literal does.
        return heif_error { heif_error_Ok, heif_suberror_Unspecified, "ok" };
    };
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok)
        return {};
    return bytes;
}

// Pictures drawn on the full canvas are kept small: the geometry depends on their shape only, and
// scaling a few million pixels under the sanitizers costs seconds. These land exactly where a
// 4000 × 3000 photo and an 8000 × 999 panorama do.
constexpr QSize photo { 400, 300 };
// 969 / 121 ≈ 8.008, the same shape as 8000 / 999, so the layout matches the large panorama.
constexpr QSize panorama { 969, 121 };

// Left half red, right half blue.
QImage twoColours(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // Blue is filled first and the left width / 2 columns are painted red; with an odd width the
    // middle column stays blue.
    image.fill(Qt::blue);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    }
    return image;
}

} // namespace

TEST(CompositorTest, GeometryOfTheFramingCases)
{
    using Place = Compositor::Layout::QRPlace;
    struct Row
    {
        const char* name;
        QSize picture;
        BezelOptions options;
        QSize canvas;
        int border;
        // An empty optional skips the picture or line check for that row.
        std::optional<QRectF> picture_;
        std::optional<QRectF> line;
        double lineWidth;
        Place place;
        QRectF qr;
        int qrSide;
    };
    const Row rows[] = {
        { "4000x3000 fitted", { 4000, 3000 }, options(0.06, false), { 3840, 2160 }, 130, QRectF(653, 130, 2533, 1900),
            QRectF(634.5, 111.5, 2570, 1937), 5, Place::rightBand, { 3421, 130, 184, 184 }, 184 },
        { "8000x999 panorama", { 8000, 999 }, options(0.06, false), { 3840, 2160 }, 130, QRectF(130, 856, 3580, 447),
            QRectF(111.5, 837.5, 3617, 484), 5, Place::bottomBand, { 3526, 336, 184, 184 }, 184 },
        { "4000x3000 filled", { 4000, 3000 }, options(0.06, true), { 3840, 2160 }, 130, QRectF(130, -262.5, 3580, 2685),
            QRectF(111.5, 111.5, 3617, 1937), 5, Place::corner, { 3630.08, 25.92, 184, 184 }, 184 },
        // The small stand-ins the drawing tests use land in the same places.
        { "photo stand-in fitted", photo, options(0.06, false), { 3840, 2160 }, 130, QRectF(653, 130, 2533, 1900),
            QRectF(634.5, 111.5, 2570, 1937), 5, Place::rightBand, { 3421, 130, 184, 184 }, 184 },
        { "panorama stand-in", panorama, options(0.06, false), { 3840, 2160 }, 130, QRectF(130, 856, 3580, 447),
            QRectF(111.5, 837.5, 3617, 484), 5, Place::bottomBand, { 3526, 336, 184, 184 }, 184 },
        { "photo stand-in filled", photo, options(0.06, true), { 3840, 2160 }, 130, QRectF(130, -262.5, 3580, 2685),
            QRectF(111.5, 111.5, 3617, 1937), 5, Place::corner, { 3630.08, 25.92, 184, 184 }, 184 },
        { "filled, border 0.12", { 4000, 3000 }, options(0.12, true), { 3840, 2160 }, 259, std::nullopt, std::nullopt,
            0, Place::corner, { 3618.5, 37.5, 184, 184 }, 184 },
        { "filled, border 0.15", { 4000, 3000 }, options(0.15, true), { 3840, 2160 }, 324, std::nullopt, std::nullopt,
            0, Place::bottomBand, { 3332, 70, 184, 184 }, 184 },
        { "border 0", { 3840, 2160 }, options(0, false), { 3840, 2160 }, 0, QRectF(0, 0, 3840, 2160), std::nullopt, 0,
            Place::corner, { 3630.08, 25.92, 184, 184 }, 184 },
        { "canvas 1080 high", { 1920, 1080 }, options(0.001, false), { 1920, 1080 }, 1, QRectF(2, 1, 1916, 1078),
            QRectF(2 - 2.25, 1 - 2.25, 1916 + 4.5, 1078 + 4.5), 1.5, Place::corner,
            { 1920 - 12.96 - 92, 12.96, 92, 92 }, 92 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double H = row.canvas.height();
        // Every row passes true as the third argument and names its canvas explicitly.
        const Compositor::Layout layout = Compositor::layout(row.picture, row.options, true, row.canvas);
        EXPECT_EQ(layout.border, row.border);
        if (row.picture_)
            expectRect(layout.picture, fromBottomLeft(*row.picture_, H));
        if (row.line) {
            // This ASSERT ends the whole test, not just the current row, when a row expects a line
            // and the layout has none.
            ASSERT_TRUE(layout.lineRect.has_value());
            expectRect(*layout.lineRect, fromBottomLeft(*row.line, H));
            EXPECT_DOUBLE_EQ(layout.lineWidth, row.lineWidth);
        }
        EXPECT_EQ(layout.qrPlace, row.place);
        EXPECT_EQ(layout.qrSide, row.qrSide);
        expectRect(layout.qr, fromBottomLeft(row.qr, H));
    }
}

TEST(CompositorTest, NoLineWithoutBorderOrWhenSwitchedOff)
{
    // A zero border gives no line. With the line switched off, there is no line and also no code
    // place.
    EXPECT_FALSE(Compositor::layout({ 3840, 2160 }, options(0, false), false).lineRect.has_value());
    BezelOptions noLine;
    noLine.line = false;
    EXPECT_FALSE(Compositor::layout({ 4000, 3000 }, noLine, false).lineRect.has_value());
    EXPECT_EQ(Compositor::layout({ 4000, 3000 }, noLine, false).qrPlace, Compositor::Layout::QRPlace::none);
}

TEST(CompositorTest, FittedPictureIsDrawnInItsBezelWithLineAndCode)
{
    const RGB bezel { 0.1, 0.15, 0.3 };
    // Default options give the same fitted geometry as the table's 0.06 row, so the positions
    // below come from that row.
    const QImage framed
        = Compositor::compose(flat(photo, Qt::red), BezelOptions {}, QStringLiteral("https://example.org/p/1"), bezel);
    ASSERT_EQ(framed.size(), QSize(3840, 2160));
    EXPECT_FALSE(framed.hasAlphaChannel());

    const QRgb bezelPx = rgbOf(bezel);
    const QRgb linePx = rgbOf(Compositor::defaultLineColor(bezel));
    // Picture at x 653…3185; the line's outer edge 21 px outside it, 5 px wide: x 632…636.
    EXPECT_LE(channelDistance(framed.pixel(10, 10), bezelPx), 1);
    // The centre must be exactly red; pixels at the picture's edge get a tolerance of 1 for
    // resampling.
    EXPECT_EQ(framed.pixel(2000, 1080), qRgb(255, 0, 0));
    EXPECT_LE(channelDistance(framed.pixel(653, 1080), qRgb(255, 0, 0)), 1);
    EXPECT_LE(channelDistance(framed.pixel(652, 1080), bezelPx), 1);
    // x 634 is inside the stroke covering 632…636; x 630 and x 640 check the bezel on either side
    // of it.
    EXPECT_LE(channelDistance(framed.pixel(634, 1080), linePx), 1);
    EXPECT_LE(channelDistance(framed.pixel(630, 1080), bezelPx), 1);
    EXPECT_LE(channelDistance(framed.pixel(640, 1080), bezelPx), 1);

    // The code sits in the right band, level with the picture's bottom, and reads back.
    const QList<DecodedQR> found = decodeQR(framed);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().text, QStringLiteral("https://example.org/p/1"));
    const QRect codeArea = found.first().corners.boundingRect();
    // 2160 − 130 − 184 = 1846 is the top of the code's square. The decoded corners must fall
    // inside it.
    EXPECT_TRUE(QRectF(3421, 2160 - 130 - 184, 184, 184).contains(codeArea)) << codeArea.x() << "," << codeArea.y();
}

TEST(CompositorTest, FilledPictureIsCroppedToTheInsideAndCodeSitsOnAWhiteCard)
{
    const RGB bezel { 0.5, 0.5, 0.5 };
    const QImage framed
        = Compositor::compose(flat(photo, Qt::green), options(0.06, true), QStringLiteral("corner"), bezel);
    ASSERT_FALSE(framed.isNull());
    const QRgb bezelPx = rgbOf(bezel);
    // The borders are 130 px: row 125 lies in the top bezel, row 135 inside the cropped picture,
    // and row 2040 below 2030 in the bottom bezel.
    EXPECT_LE(channelDistance(framed.pixel(2000, 125), bezelPx), 1); // above the inside: cropped
    EXPECT_EQ(framed.pixel(2000, 135), qRgb(0, 255, 0));
    EXPECT_LE(channelDistance(framed.pixel(2000, 2040), bezelPx), 1);

    // The white card lies at x 3630.08…3814.08, y 1950.08…2134.08 from the top.
    const QList<DecodedQR> found = decodeQR(framed);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().text, QStringLiteral("corner"));
    // Just inside the card's top-left corner, in its white margin.
    EXPECT_EQ(framed.pixel(3632, 1952), qRgb(255, 255, 255));
    // Its shadow darkens the bezel beside it.
    EXPECT_LT(qGray(framed.pixel(3626, 2040)), qGray(bezelPx) - 5);
    EXPECT_LE(channelDistance(framed.pixel(3560, 2040), bezelPx), 1);
}

TEST(CompositorTest, BandCodeUsesTheLineColourMadeToStandOut)
{
    // A white line on a light bezel would vanish; the code gets a contrasting value instead.
    BezelOptions light;
    // White is set explicitly as the line colour, against a light grey bezel.
    light.lineColor = RGB { 1, 1, 1 };
    const RGB bezel { 0.85, 0.85, 0.85 };
    const QImage framed = Compositor::compose(flat(panorama, Qt::black), light, QStringLiteral("band"), bezel);
    const RGB ink = Compositor::contrastingColor(RGB { 1, 1, 1 }, bezel);
    // The line keeps the given colour.
    EXPECT_EQ(framed.pixel(1000, 2160 - 837 - 3), qRgb(255, 255, 255));
    // The layout is recomputed only to find the code's square, which the scan below searches.
    const Compositor::Layout layout = Compositor::layout(panorama, light, true);
    bool sawInk = false;
    // The scan stops at the first pixel within 1 of the contrasting colour; the flag also ends the
    // outer loop.
    for (int y = int(layout.qr.top()); y < int(layout.qr.bottom()) && !sawInk; ++y) {
        for (int x = int(layout.qr.left()); x < int(layout.qr.right()); ++x) {
            if (channelDistance(framed.pixel(x, y), rgbOf(ink)) <= 1) {
                sawInk = true;
                break;
            }
        }
    }
    EXPECT_TRUE(sawInk);
    const QList<DecodedQR> found = decodeQR(framed);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().text, QStringLiteral("band"));
}

TEST(CompositorTest, CodeThatCannotBeMadeIsLeftOut)
{
    // A quarter-size canvas is enough to compare whole pictures; a short text does get a code there.
    const QSize canvas { 960, 540 };
    const RGB bezel { 0.2, 0.2, 0.2 };
    const QImage picture = flat(photo, Qt::red);
    // 5000 lowercase letters exceed the byte-mode capacity of even the largest QR version, so no
    // code can be made. The picture must then equal the one composed with no text.
    const QImage withCode = Compositor::compose(picture, BezelOptions {}, QString(5000, u'x'), bezel, canvas);
    const QImage without = Compositor::compose(picture, BezelOptions {}, std::nullopt, bezel, canvas);
    ASSERT_FALSE(withCode.isNull());
    EXPECT_EQ(withCode, without);
    // A one-character text does change the picture, which shows that the equality above is not
    // trivially true.
    EXPECT_NE(Compositor::compose(picture, BezelOptions {}, QStringLiteral("x"), bezel, canvas), without);
}

TEST(CompositorTest, OverlayLeavesATransparentWindow)
{
    const RGB bezel { 0.3, 0.2, 0.1 };
    // Returns the overlay image together with the rectangle left transparent for the picture.
    const auto [overlay, window]
        = Compositor::bezelOverlay(flat(panorama, Qt::red), BezelOptions {}, QStringLiteral("o"), bezel);
    ASSERT_FALSE(overlay.isNull());
    // The panorama's bottom-left y of 856 with height 447 gives a top of 2160 − 856 − 447 = 857.
    expectRect(window, QRectF(130, 857, 3580, 447));
    EXPECT_EQ(qAlpha(overlay.pixel(1000, 1000)), 0);
    EXPECT_EQ(qAlpha(overlay.pixel(10, 10)), 255);
    EXPECT_LE(channelDistance(overlay.pixel(10, 10), rgbOf(bezel)), 1);

    // Without a border nothing is filled: outside the window stays transparent too.
    const auto [bare, bareWindow]
        = Compositor::bezelOverlay(flat(panorama, Qt::red), options(0, false), std::nullopt, bezel);
    // With no border the panorama spans the full 3840 width at about 479.5 high, given as 480 and
    // centred at (2160 − 480) / 2 = 840.
    expectRect(bareWindow, QRectF(0, 840, 3840, 480));
    EXPECT_EQ(qAlpha(bare.pixel(10, 10)), 0);

    // A null picture yields a null overlay and an all-zero window.
    const auto [none, zero] = Compositor::bezelOverlay(QImage(), BezelOptions {}, std::nullopt, bezel);
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(zero, QRectF(0, 0, 0, 0));
}

TEST(CompositorTest, FramedJpegIsAFullCanvasPicture)
{
    const QByteArray jpeg = Compositor::framedJPEG(
        flat({ 1200, 800 }, QColor(200, 60, 40)), BezelOptions {}, QStringLiteral("jpeg"), 0.9);
    // Every JPEG begins with the start-of-image marker FF D8.
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(jpeg, "JPEG"));
    EXPECT_EQ(decoded.size(), QSize(3840, 2160));
    // A null picture gives empty bytes rather than an empty canvas.
    EXPECT_TRUE(Compositor::framedJPEG(QImage(), BezelOptions {}, std::nullopt, 0.9).isEmpty());
}

TEST(CompositorTest, JpegQualityChangesTheEncoding)
{
    // A noisy pattern makes the quality setting matter; a flat image could encode to nearly the
    // same size at both settings.
    QImage noisy(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x)
            noisy.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x + y) % 256));
    }
    const QByteArray high = Compositor::jpegData(noisy, 0.92);
    const QByteArray low = Compositor::jpegData(noisy, 0.5);
    ASSERT_FALSE(high.isEmpty());
    ASSERT_FALSE(low.isEmpty());
    // Quality is given as a fraction, so 0.92 must keep more data than 0.5.
    EXPECT_GT(high.size(), low.size());
    EXPECT_TRUE(Compositor::encodeJPEG(QImage(), 0.9).isEmpty());
}

TEST(CompositorTest, LoadsJpegUprightAndScaled)
{
    QByteArray rotated;
    {
        QBuffer buffer(&rotated);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(95);
        // For JPEG the writer stores the rotation as EXIF orientation while the pixels stay 80 ×
        // 40, so the loader has to apply it.
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        ASSERT_TRUE(writer.write(twoColours({ 80, 40 })));
    }
    // Turned a quarter clockwise: the red left half ends up on top.
    const QImage upright = Compositor::loadImage(rotated);
    ASSERT_EQ(upright.size(), QSize(40, 80));
    // The tolerance of 20 absorbs JPEG artefacts; the samples sit well away from the colour
    // boundary.
    EXPECT_LE(channelDistance(upright.pixel(20, 10), qRgb(255, 0, 0)), 20);
    EXPECT_LE(channelDistance(upright.pixel(20, 70), qRgb(0, 0, 255)), 20);

    // The limit caps the longer side while keeping the shape: 40 × 80 at 20 gives 10 × 20. A limit
    // of 500 is larger than the picture, and the picture is not enlarged.
    EXPECT_EQ(Compositor::loadImage(rotated, 20).size(), QSize(10, 20));
    EXPECT_EQ(Compositor::loadImage(rotated, 500).size(), QSize(40, 80));
}

TEST(CompositorTest, LoadsHeicWithItsOrientation)
{
    const QByteArray heic = encodeHeic(twoColours({ 128, 64 }), heif_orientation_rotate_90_cw);
    ASSERT_FALSE(heic.isEmpty());
    const QImage upright = Compositor::loadImage(heic);
    // 128 × 64 turned a quarter becomes 64 × 128, with the red half on top.
    ASSERT_EQ(upright.size(), QSize(64, 128));
    // HEVC's colour subsampling blurs colours more than JPEG does here, hence the wider tolerance
    // of 40.
    EXPECT_LE(channelDistance(upright.pixel(32, 16), qRgb(255, 0, 0)), 40);
    EXPECT_LE(channelDistance(upright.pixel(32, 112), qRgb(0, 0, 255)), 40);
    // A cap of 32 on the longer side of 64 × 128 gives 16 × 32.
    EXPECT_EQ(Compositor::loadImage(heic, 32).size(), QSize(16, 32));
}

TEST(CompositorTest, UnreadableBytesGiveNoPicture)
{
    EXPECT_TRUE(Compositor::loadImage(QByteArray()).isNull());
    EXPECT_TRUE(Compositor::loadImage(QByteArray("not a picture at all")).isNull());
    QByteArray truncatedHeic = encodeHeic(twoColours({ 64, 64 }), heif_orientation_normal);
    // Half a HEIC file must give a null picture, not part of one.
    truncatedHeic.truncate(truncatedHeic.size() / 2);
    EXPECT_TRUE(Compositor::loadImage(truncatedHeic).isNull());
}
