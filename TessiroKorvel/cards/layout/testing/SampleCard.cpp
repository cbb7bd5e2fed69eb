/*
 * Builds a fixed test card at 1920 × 1080 and a synthetic photo to put behind it. samplePhoto
 * paints a deterministic gradient image, optionally with a dense pattern of coloured ellipses.
 * sampleCard stacks black, the photo, two darkening fills, optional grain and the text content in
 * one ZStack, tagging the rows, badge and footer so their frames can be read back after layout.
 * Every value is derived from constants or loop indices, so the same options give the same output.
 */
#include "TessiroKorvel/cards/layout/testing/SampleCard.h"

#include "TessiroKorvel/cards/layout/Image.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Specks.h"
#include "TessiroKorvel/cards/layout/Symbol.h"
#include "TessiroKorvel/cards/layout/Text.h"

#include <QPainter>

#include <algorithm>

namespace korvel::testing {

using namespace layout;

namespace {

// The paper grain of a basic card: the seeded speckle, 10,913 dots on 1920 × 1080.
void grain(QPainter& p, QSizeF size)
{
    // Area divided by 190, with the fraction dropped by the cast.
    const long long n = static_cast<long long>(size.width() * size.height() / 190);
    quint64 state = 0 + 11400714819323198485ull;
    // Each call advances the fixed-seed state and maps its high bits to [0, 0.999999] in steps of
    // one millionth, so the pattern repeats exactly for a given size.
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double((state >> 33) % 1000000) / 1000000.0;
    };
    const QColor white = withOpacity(Qt::white, 0.1), black = withOpacity(Qt::black, 0.05);
    std::vector<Speck> specks;
    specks.reserve(size_t(n));
    // Three draws per speck, in the order x, y, colour; reordering them changes the whole pattern.
    for (long long i = 0; i < n; ++i) {
        const double x = next() * size.width(), y = next() * size.height();
        specks.push_back({ QRectF(x, y, 2.2, 2.2), next() > 0.5 ? white : black });
    }
    fillSpecks(p, specks);
}

} // namespace

QImage samplePhoto(int w, int h, bool textured)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor("#3b6e8f"));
    g.setColorAt(0.6, QColor("#d9a55b"));
    g.setColorAt(1, QColor("#5b3a29"));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    if (textured) {
        // Positions, radii and colours come only from i, so the texture is the same on every run;
        // the radii span 6 to 28 horizontally and 6 to 22 vertically.
        for (int i = 0; i < 4000; ++i) {
            p.setBrush(QColor::fromHsv((i * 37) % 360, 90, 60 + (i * 53) % 180));
            p.drawEllipse(QPointF((i * 7919) % w, (i * 104729) % h), 6 + i % 23, 6 + i % 17);
        }
    }
    p.setBrush(QColor("#f4e4c1"));
    p.drawEllipse(QPointF(w * 0.7, h * 0.3), h * 0.12, h * 0.12);
    return img;
}

View sampleCard(const SampleCardOptions& options)
{
    const QColor ink = Qt::white, secondary = withOpacity(Qt::white, 0.82);
    const QColor shadow = withOpacity(Qt::black, 0.45);
    const char* titles[] = { "Dentist appointment with the whole family before school", "Swim class",
        "Dinner at Grandma's", "Soccer practice", "Book club", "Call the plumber about the kitchen tap" };
    std::vector<View> rows;
    // The row count is clamped to 1…6, matching the six titles.
    for (int i = 0; i < std::clamp(options.rows, 1, 6); ++i) {
        // The second argument yields times such as "10:15" for i = 1 and "13:00" for i = 4, since
        // 4 × 15 % 60 is 0.
        rows.push_back(HStack(VAlign::center, 34,
            { Text(QString("%1:%2").arg(9 + i).arg(i * 15 % 60, 2, 10, QChar('0')))
                    .font(Font::system(50, Font::Weight::medium).monospacedDigit())
                    .foreground(secondary)
                    .lineLimit(1)
                    .frame(270, std::nullopt, Alignment::trailing()),
                Circle()
                    .fill(QColor("#FF8B7E"))
                    .overlay(Circle().stroke(withOpacity(Qt::white, 0.35), 2))
                    .frame(26, 26),
                Text(titles[i]).font(Font::system(62, Font::Weight::medium)).foreground(ink).lineLimit(1) })
                           .shadow(shadow, 10, 0, 3)
                           .tag("line"));
    }
    // The leading inset 364 is the time column (270), spacing (34), dot (26) and spacing (34)
    // added up, so this line starts under the titles.
    rows.push_back(Text("+ 3 more")
                       .font(Font::system(46))
                       .foreground(secondary)
                       .padding(Edge::leading, 364)
                       .shadow(shadow, 10, 0, 3));
    std::vector<View> weather;
    for (const char* n :
        { "sun.max.fill", "cloud.sun.fill", "cloud.rain.fill", "cloud.bolt.rain.fill", "moon.stars.fill" })
        weather.push_back(Symbol(n, 60).palette({ QColor("#F1F3F6"), QColor("#FFD27F") }));
    // Spacer(0) between the rows and the footer takes the spare height, pushing the footer to the
    // bottom of the padded area.
    const View content = VStack(HAlign::leading, 0,
        { HStack(VAlign::top,
              { VStack(HAlign::leading, 4,
                    { Text("Wednesday")
                            .font(Font::system(132, Font::Weight::semibold, Font::Design::serif))
                            .foreground(ink),
                        Text("December 16").font(Font::system(52)).foreground(secondary) })
                      .shadow(shadow, 10, 0, 3),
                  Spacer(40), HStack(VAlign::center, 12, weather).tag("badge").padding(Edge::top, 14) }),
            Rectangle()
                .fill(withOpacity(Qt::white, 0.30))
                .frame(std::nullopt, 3)
                .padding(Edge::top, 40)
                .padding(Edge::bottom, 46),
            VStack(HAlign::leading, 30, rows), Spacer(0),
            HStack(VAlign::lastTextBaseline,
                { Text("12 days until Spring break").font(Font::system(38, Font::Weight::medium)).foreground(ink),
                    Spacer(24), Text("Updated 7:30").font(Font::system(30)).foreground(secondary) })
                .tag("footer") })
                             .padding(EdgeInsets { 100, 120, 60, 120 });
    // Back to front: black, the photo cropped to the card, a uniform darkening, then a three-stop
    // gradient.
    std::vector<View> layers { Fill(Qt::black),
        Image(options.photo).resizable().scaledToFill().frame(1920, 1080).clipped(), Fill(withOpacity(Qt::black, 0.42)),
        Fill(LinearGradient::evenly({ withOpacity(Qt::black, 0.28), Qt::transparent, withOpacity(Qt::black, 0.3) })) };
    if (options.grain)
        layers.push_back(Canvas(grain));
    layers.push_back(content);
    // The outer frame and clip keep the card at exactly 1920 × 1080 whatever the layers would
    // take.
    return ZStack(std::move(layers)).frame(1920, 1080).clipped();
}

} // namespace korvel::testing
