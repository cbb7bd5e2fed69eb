#include "TessiroKorvel/cards/layout/FontTable.h"
#include "TessiroKorvel/cards/layout/GlyphCache.h"
#include "TessiroKorvel/cards/layout/Image.h"
#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Symbol.h"
#include "TessiroKorvel/cards/layout/Text.h"

#include <QColor>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <thread>

using namespace korvel::layout;

namespace {

QColor at(const QImage& img, double x, double y)
{
    return QColor(img.pixel(int(x), int(y)));
}

int brightness(const QColor& c)
{
    return (c.red() + c.green() + c.blue()) / 3;
}

// A white board of `size` points with `content` centred on it.
QImage board(const View& content, QSizeF size, double scale)
{
    return render(ZStack({ Fill(Qt::white), content }), size, scale);
}

} // namespace

TEST(RenderTest, ShadowsAreNotClippedByTheirNodesFrame)
{
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        // A 60 × 60 white square, its shadow 10 points down, inside a frame of its own size.
        const View square = Fill(Qt::white).frame(60, 60).shadow(withOpacity(Qt::black, 0.45), 10, 0, 10).frame(60, 60);
        const QImage img = board(ZStack({ Fill(QColor(0xee, 0xee, 0xee)), square }), QSizeF(200, 200), scale);
        EXPECT_EQ(img.size(), QSize(int(200 * scale), int(200 * scale)));
        // The square's own pixels are white, the shadow darkens the board below its frame
        // (y 130…), and far away the board is untouched.
        EXPECT_EQ(brightness(at(img, 100 * scale, 100 * scale)), 255);
        EXPECT_LT(brightness(at(img, 100 * scale, 135 * scale)), 0xee - 20);
        EXPECT_EQ(brightness(at(img, 100 * scale, 195 * scale)), 0xee);
        EXPECT_EQ(brightness(at(img, 5 * scale, 100 * scale)), 0xee);
    }
    // A clear shadow, as on paper cards, draws nothing.
    const QImage plain = board(Fill(Qt::white).frame(60, 60).shadow(Qt::transparent, 0), QSizeF(100, 100), 1);
    for (int y = 0; y < 100; y += 7)
        EXPECT_EQ(brightness(at(plain, 50, y)), 255);
}

// An opaque rectangle's shadow is worked out rather than blurred from a layer; it must
// look like the blurred shadow of the same rectangle drawn a shade short of opaque, at
// the preview and the card scale.
TEST(RenderTest, OpaqueRectangleShadowMatchesTheBlurredOne)
{
    const QColor wood(0x6B, 0x44, 0x29);
    QColor nearly = wood;
    nearly.setAlpha(254);
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        const auto draw = [scale](const QColor& fill) {
            // Inside a clipped frame, as on a card.
            const View frame
                = Rectangle().fill(fill).shadow(withOpacity(Qt::black, 0.25), 16, 8, 12).frame(200, 150).offset(-60, 0);
            return board(frame.frame(400, 300).clipped(), QSizeF(400, 300), scale);
        };
        const QImage worked = draw(wood);
        const QImage blurred = draw(nearly);
        int worst = 0;
        for (int y = 0; y < worked.height(); ++y)
            for (int x = 0; x < worked.width(); ++x) {
                const QRgb a = worked.pixel(x, y), b = blurred.pixel(x, y);
                worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b)) });
            }
        EXPECT_LE(worst, 4);
        // The shadow shows below and right of the rectangle (x 40…240, y 75…225), fading out.
        const auto px = [&](double x, double y) { return at(worked, x * scale, y * scale); };
        EXPECT_EQ(px(140, 150), wood);
        EXPECT_LT(brightness(px(140, 233)), 255 - 20);
        EXPECT_LT(brightness(px(246, 150)), 255 - 20);
        EXPECT_GT(brightness(px(140, 233)), 255 - 70);
        EXPECT_EQ(brightness(px(140, 270)), 255);
        EXPECT_EQ(brightness(px(30, 70)), 255);
    }
}

TEST(RenderTest, GroupShadowFollowsTheTextNotTheFrame)
{
    const View label = Text("Tuesday").font(Font::system(60, Font::Weight::bold)).foreground(Qt::white);
    const QImage img
        = board(label.shadow(Qt::black, 6, 0, 0).frame(400, 100, Alignment::leading()), QSizeF(400, 100), 1);
    // Dark around the letters, white in the empty right part of the frame.
    int dark = 0;
    for (int x = 0; x < 250; ++x)
        dark += brightness(at(img, x, 50)) < 200;
    EXPECT_GT(dark, 20);
    EXPECT_EQ(brightness(at(img, 390, 50)), 255);
}

TEST(RenderTest, LinearAndRadialGradients)
{
    const QImage linear = render(Fill(LinearGradient::evenly({ Qt::red, Qt::green, Qt::blue })), QSizeF(10, 100), 1);
    EXPECT_GT(at(linear, 5, 1).red(), 240);
    EXPECT_GT(at(linear, 5, 50).green(), 240);
    EXPECT_GT(at(linear, 5, 98).blue(), 240);
    // Stops as given, with clear at the end: over white the bottom shows the board.
    const QImage fade
        = board(Fill(LinearGradient { { { Qt::black, 0 }, { Qt::transparent, 1 } } }), QSizeF(10, 100), 1);
    EXPECT_LT(brightness(at(fade, 5, 1)), 10);
    EXPECT_GT(brightness(at(fade, 5, 98)), 245);

    RadialGradient g;
    g.stops = { { Qt::yellow, 0 }, { Qt::transparent, 1 } };
    g.startRadius = 20;
    g.endRadius = 50;
    const QImage radial = board(Fill(g), QSizeF(120, 120), 1);
    EXPECT_EQ(at(radial, 60, 60), QColor(Qt::yellow)); // inside the start radius
    EXPECT_EQ(at(radial, 60, 115), QColor(Qt::white)); // beyond the end radius
    EXPECT_GT(at(radial, 60, 95).blue(), at(radial, 60, 82).blue()); // fading between
}

TEST(RenderTest, LargeTextDrawsWhereItIsLaidOutAtEveryScale)
{
    // Card text at scale 2 is far above the size Qt caches glyphs at; it must still show,
    // with the same ink at every scale, inside its frame.
    const View heading = Text("Wednesday")
                             .font(Font::system(132, Font::Weight::semibold, Font::Design::serif))
                             .foreground(Qt::black)
                             .tag("t");
    const LayoutResult layout(ZStack({ Fill(Qt::white), heading }), QSizeF(800, 240));
    const QRectF frame = *layout.frame("t");
    auto ink = [&](double scale, QRectF* box) {
        const QImage img = layout.render(scale);
        double sum = 0;
        QRect found;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const int v = 255 - qGray(img.pixel(x, y));
                sum += v;
                if (v > 128)
                    found |= QRect(x, y, 1, 1);
            }
        *box = QRectF(found.x() / scale, found.y() / scale, found.width() / scale, found.height() / scale);
        return sum / (scale * scale);
    };
    QRectF box1, box2, box3;
    const double one = ink(1, &box1), two = ink(2, &box2), small = ink(0.5, &box3);
    EXPECT_GT(one, 255 * 5000.0);
    EXPECT_NEAR(two / one, 1, 0.03);
    EXPECT_NEAR(small / one, 1, 0.05);
    for (const QRectF& box : { box1, box2, box3 }) {
        EXPECT_TRUE(frame.adjusted(-2, -2, 2, 2).contains(box)) << box.x() << "," << box.y() << " " << box.width();
        EXPECT_GT(box.width(), frame.width() * 0.9);
    }
}

TEST(RenderTest, CachedGlyphsFillOverlappingContoursWhole)
{
    // Courier Prime Bold builds "k" and "m" from contours that overlap; filled by the
    // odd-even rule the overlaps would drop out as holes. The cache must draw the same
    // ink as Qt's own text drawing of the same glyphs.
    const QFont font = FontTable::shared().qfont(Font::named("AmericanTypewriter-Bold", 240));
    QTextLayout text(QStringLiteral("km"), font);
    text.beginLayout();
    QTextLine line = text.createLine();
    line.setLineWidth(1e9);
    text.endLayout();
    const QPointF origin(20, 20);
    auto draw = [&](bool cached) {
        QImage image(QSize(800, 640), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(2, 2); // as cards are drawn
        if (cached) {
            EXPECT_TRUE(detail::drawCachedGlyphs(p, line.glyphRuns(), origin, Qt::black));
        } else {
            p.setPen(Qt::black);
            p.setFont(font);
            p.drawText(origin + QPointF(0, line.ascent()), QStringLiteral("km"));
        }
        return image;
    };
    const QImage cached = draw(true);
    const QImage qt = draw(false);
    int ink = 0, differing = 0;
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x) {
            const int a = qGray(cached.pixel(x, y)), b = qGray(qt.pixel(x, y));
            ink += b < 128;
            differing += std::abs(a - b) > 96;
        }
    EXPECT_GT(ink, 20000);
    // Only antialiased edges may differ by a shade.
    EXPECT_LT(differing, ink / 200) << differing << " of " << ink;
}

TEST(RenderTest, OpaqueBlurKeepsItsEdgesSolid)
{
    QImage halves(200, 200, QImage::Format_RGB32);
    halves.fill(Qt::black);
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 200; ++x)
            halves.setPixel(x, y, qRgb(255, 255, 255));
    const View pic = Image(halves).resizable().frame(200, 200);
    const QImage opaque = render(ZStack({ Fill(Qt::red), pic.blur(12, true) }), QSizeF(200, 200), 2);
    const QImage soft = render(ZStack({ Fill(Qt::red), pic.blur(12, false) }), QSizeF(200, 200), 2);
    // The seam turns grey either way.
    const QColor seam = at(opaque, 200, 200);
    EXPECT_GT(brightness(seam), 90);
    EXPECT_LT(brightness(seam), 165);
    // At the picture's edge an opaque blur shows no background; a plain one lets it in.
    EXPECT_LT(at(opaque, 1, 200).red(), 20);
    EXPECT_GT(at(soft, 1, 200).red(), 60);
    EXPECT_EQ(at(opaque, 398, 200), QColor(Qt::white));
}

TEST(RenderTest, ClipShapeWithAndWithoutAntialiasing)
{
    auto edgeGreys = [](bool antialiased) {
        const QImage img = board(Fill(Qt::black).frame(80, 80).clipShape(Circle(), antialiased), QSizeF(80, 80), 1);
        EXPECT_EQ(brightness(at(img, 40, 40)), 0);
        EXPECT_EQ(brightness(at(img, 2, 2)), 255);
        int greys = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                const int b = brightness(at(img, x, y));
                greys += b > 20 && b < 235;
            }
        return greys;
    };
    EXPECT_GT(edgeGreys(true), 40);
    EXPECT_EQ(edgeGreys(false), 0);
}

TEST(RenderTest, OpacityMirroringRotationAndBrightness)
{
    const QImage half = board(Fill(Qt::black).opacity(0.5), QSizeF(10, 10), 1);
    EXPECT_NEAR(brightness(at(half, 5, 5)), 128, 2);

    // The red left half, mirrored about the middle, lands on the right.
    const View halves = HStack(VAlign::center, 0, { Fill(Qt::red), Fill(Qt::blue) }).frame(100, 20);
    const QImage mirrored = render(halves.scaleEffect(-1, 1), QSizeF(100, 20), 1);
    EXPECT_EQ(at(mirrored, 10, 10), QColor(Qt::blue));
    EXPECT_EQ(at(mirrored, 90, 10), QColor(Qt::red));
    const QImage turned = render(halves.rotationEffect(180), QSizeF(100, 20), 1);
    EXPECT_EQ(at(turned, 10, 10), QColor(Qt::blue));

    const QImage darker = render(Fill(QColor(128, 128, 128)).brightness(-0.08), QSizeF(10, 10), 1);
    EXPECT_NEAR(at(darker, 5, 5).red(), 128 - 20, 1);
    // Scaling about the centre leaves the corners to the background.
    const QImage shrunk = board(Fill(Qt::black).scaleEffect(0.5), QSizeF(100, 100), 1);
    EXPECT_EQ(brightness(at(shrunk, 10, 10)), 255);
    EXPECT_EQ(brightness(at(shrunk, 50, 50)), 0);
}

TEST(RenderTest, CanvasDrawsInPointsFromItsCorner)
{
    const View canvas = Canvas([](QPainter& p, QSizeF size) {
        EXPECT_EQ(size, QSizeF(40, 30));
        p.fillRect(QRectF(0, 0, 10, 10), Qt::black);
    });
    const QImage img
        = board(HStack(VAlign::top, 0, { Fill(Qt::white).frame(20, 30), canvas.frame(40, 30) }), QSizeF(60, 30), 2);
    EXPECT_EQ(brightness(at(img, 41, 1)), 0); // the canvas starts at 20 points = 40 pixels
    EXPECT_EQ(brightness(at(img, 39, 1)), 255);
    EXPECT_EQ(brightness(at(img, 61, 21)), 255);
}

TEST(RenderTest, StrokesInsideAndAcrossTheOutline)
{
    // A 6-point border drawn inside a 40-point circle stays within it.
    const QImage ring = board(Circle().strokeBorder(Qt::black, 6).frame(40, 40), QSizeF(40, 40), 1);
    EXPECT_EQ(brightness(at(ring, 20, 3)), 0);
    EXPECT_EQ(brightness(at(ring, 20, 20)), 255);
    const QImage centred = board(Rectangle().stroke(Qt::black, 10).frame(20, 20), QSizeF(40, 40), 1);
    EXPECT_EQ(brightness(at(centred, 12, 20)), 0); // 5 points outside the 20-point square
    // Dashes leave gaps along the line.
    StrokeStyle dashed;
    dashed.lineWidth = 4;
    dashed.dash = { 10, 10 };
    const QImage dashes = board(Rectangle().stroke(Qt::black, dashed).frame(100, 20), QSizeF(100, 20), 1);
    int gaps = 0;
    for (int x = 5; x < 95; ++x)
        gaps += brightness(at(dashes, x, 0)) > 200;
    EXPECT_GT(gaps, 25);
}

TEST(RenderTest, PictureDrawnWithNearestNeighbourKeepsHardEdges)
{
    QImage checker(2, 1, QImage::Format_RGB32);
    checker.setPixel(0, 0, qRgb(0, 0, 0));
    checker.setPixel(1, 0, qRgb(255, 255, 255));
    const QImage sharp = render(Image(checker).resizable().interpolation(Interpolation::none), QSizeF(100, 10), 1);
    const QImage smooth = render(Image(checker).resizable(), QSizeF(100, 10), 1);
    EXPECT_EQ(brightness(at(sharp, 45, 5)), 0);
    EXPECT_GT(brightness(at(smooth, 45, 5)), 50);
}

TEST(RenderTest, WeatherSymbolLayersTakeThePaletteColours)
{
    const QColor cloud(0x8E, 0x99, 0xA6), sun(0xF5, 0xB3, 0x35);
    const QImage img = board(Symbol("cloud.sun.fill", 100).palette({ cloud, sun, sun }), QSizeF(100, 100), 1);
    EXPECT_EQ(at(img, 30, 78), cloud); // the cloud's body
    EXPECT_EQ(at(img, 64, 10), sun); // the sun's top ray
    EXPECT_EQ(at(img, 2, 2), QColor(Qt::white));
    // An icon from the icon set is tinted with one colour.
    const QImage icon = board(Symbol("calendar", 64).foreground(Qt::red), QSizeF(64, 64), 1);
    int red = 0, other = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QColor c = at(icon, x, y);
            if (c == QColor(Qt::red))
                ++red;
            else if (c.green() != c.blue() || c.red() < c.green())
                ++other; // neither red, white nor a blend of the two
        }
    EXPECT_GT(red, 200);
    EXPECT_EQ(other, 0);
}

TEST(RenderTest, SeparateTreesRenderInParallelAsTheyDoAlone)
{
    auto tree = [](int i) {
        std::vector<View> rows;
        for (int r = 0; r < 6; ++r)
            rows.push_back(HStack(VAlign::center, 20,
                { Circle().fill(Qt::red).frame(20, 20),
                    Text(QString("Row %1 of card %2").arg(r).arg(i)).font(Font::system(40)).lineLimit(1) })
                               .shadow(withOpacity(Qt::black, 0.45), 10, 0, 3));
        return ZStack({ Fill(QColor("#FBF4E8")), VStack(HAlign::leading, 20, rows).padding(40),
            Symbol("cloud.bolt.rain.fill", 80)
                .palette({ Qt::gray, Qt::yellow })
                .frame(FlexFrame {
                    .maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topTrailing() }) });
    };
    const int n = 4;
    std::vector<QImage> alone(n), together(n);
    for (int i = 0; i < n; ++i)
        alone[i] = render(tree(i), QSizeF(960, 540), 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] { together[i] = render(tree(i), QSizeF(960, 540), 1); });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(alone[i], together[i]) << "card " << i;
    EXPECT_NE(alone[0], alone[1]);
}

TEST(RenderTest, PreviewScaleGivesThePreviewSize)
{
    const LayoutResult r(Fill(Qt::blue), QSizeF(1920, 1080));
    EXPECT_EQ(r.render(1100.0 / 1920).size(), QSize(1100, 619));
    EXPECT_EQ(r.render(2).size(), QSize(3840, 2160));
    // Opaque output: the background shows where nothing is drawn.
    const QImage img = render(Fill(Qt::transparent), QSizeF(10, 10), 1, {}, QColor(0, 0, 0, 0));
    EXPECT_EQ(qAlpha(img.pixel(5, 5)), 255);
}
