#include "TessiroKorvel/cards/layout/Image.h"
#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Symbol.h"
#include "TessiroKorvel/cards/layout/Text.h"

#include <QDir>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace korvel::layout;

namespace {

QImage photo(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor("#3b6e8f"));
    g.setColorAt(0.6, QColor("#d9a55b"));
    g.setColorAt(1, QColor("#5b3a29"));
    p.fillRect(img.rect(), g);
    p.setBrush(QColor("#f4e4c1"));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.7, h * 0.3), h * 0.12, h * 0.12);
    return img;
}

// A card in the manner of the Today card over a photo: a heading, event rows with dots
// and shadows, weather symbols, a footer pushed to the bottom.
View sampleCard()
{
    const QColor ink = Qt::white, secondary = withOpacity(Qt::white, 0.82);
    const QColor shadow = withOpacity(Qt::black, 0.45);
    std::vector<View> rows;
    const char* titles[] = {"Dentist appointment with the whole family before school", "Swim class",
        "Dinner at Grandma's", "Soccer practice", "Book club"};
    for (int i = 0; i < 4; ++i) {
        rows.push_back(
            HStack(VAlign::center, 34,
                {Text(QString("%1:%2").arg(9 + i).arg(i * 15 % 60, 2, 10, QChar('0')))
                        .font(Font::system(50, Font::Weight::medium).monospacedDigit())
                        .foreground(secondary)
                        .lineLimit(1)
                        .frame(270, std::nullopt, Alignment::trailing()),
                    Circle().fill(QColor("#FF8B7E")).overlay(Circle().stroke(withOpacity(Qt::white, 0.35), 2)).frame(26, 26),
                    Text(titles[i]).font(Font::system(62, Font::Weight::medium)).foreground(ink).lineLimit(1)})
                .shadow(shadow, 10, 0, 3)
                .tag("line"));
    }
    rows.push_back(Text("+ 3 more").font(Font::system(46)).foreground(secondary).padding(Edge::leading, 364).shadow(shadow, 10, 0, 3));
    std::vector<View> weather;
    for (const char* n : {"sun.max.fill", "cloud.sun.fill", "cloud.rain.fill", "cloud.bolt.rain.fill", "moon.stars.fill"})
        weather.push_back(Symbol(n, 60).palette({QColor("#F1F3F6"), QColor("#FFD27F")}));
    const View content = VStack(HAlign::leading, 0,
        {HStack(VAlign::top,
             {VStack(HAlign::leading, 4,
                  {Text("Wednesday").font(Font::system(132, Font::Weight::semibold, Font::Design::serif)).foreground(ink),
                      Text("December 16").font(Font::system(52)).foreground(secondary)})
                     .shadow(shadow, 10, 0, 3),
                 Spacer(40), HStack(VAlign::center, 12, weather).tag("badge").padding(Edge::top, 14)}),
            Rectangle().fill(withOpacity(Qt::white, 0.30)).frame(std::nullopt, 3).padding(Edge::top, 40).padding(Edge::bottom, 46),
            VStack(HAlign::leading, 30, rows), Spacer(0),
            HStack(VAlign::lastTextBaseline,
                {Text("12 days until Spring break").font(Font::system(38, Font::Weight::medium)).foreground(ink),
                    Spacer(24), Text("Updated 7:30").font(Font::system(30)).foreground(secondary)})
                .tag("footer")})
                              .padding(EdgeInsets {100, 120, 60, 120});
    return ZStack({Fill(Qt::black), Image(photo(1600, 1200)).resizable().scaledToFill().frame(1920, 1080).clipped(),
                      Fill(withOpacity(Qt::black, 0.42)),
                      Fill(LinearGradient::evenly({withOpacity(Qt::black, 0.28), Qt::transparent, withOpacity(Qt::black, 0.3)})),
                      content})
        .frame(1920, 1080)
        .clipped();
}

} // namespace

TEST(SampleRenderTest, DrawsACardHeadlessToPng)
{
    const LayoutResult layout(sampleCard(), QSizeF(1920, 1080));
    // Geometry first: four lines, the badge under the top margin, the footer at the bottom.
    ASSERT_EQ(layout.count("line"), 4);
    EXPECT_NEAR(layout.frame("badge")->top(), 100 + 14, 1e-6);
    EXPECT_NEAR(layout.frame("badge")->right(), 1920 - 120, 1e-6);
    EXPECT_NEAR(layout.frame("footer")->bottom(), 1080 - 60, 1e-6);
    EXPECT_TRUE(layout.textsWithin(layout.frames("line")[0]).back().text.endsWith(QChar(0x2026)));

    // KORVEL_SAMPLE_DIR keeps the picture for a person to look at; otherwise it goes
    // to the test's own cache folder, which is removed afterwards.
    const QString dir = qEnvironmentVariable("KORVEL_SAMPLE_DIR", qEnvironmentVariable("XDG_CACHE_HOME", QDir::tempPath()));
    const QString file = dir + QStringLiteral("/sample-card.png");
    ASSERT_TRUE(layout.render(1100.0 / 1920).save(file));
    QImageReader reader(file);
    const QImage back = reader.read();
    ASSERT_FALSE(back.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(back.size(), QSize(1100, 619));
    EXPECT_FALSE(back.hasAlphaChannel());
    // Not a blank picture: the heading's white stands out from the darkened photo.
    int bright = 0;
    for (int x = 60; x < 500; ++x)
        bright += qGray(back.pixel(x, 90)) > 230;
    EXPECT_GT(bright, 30);
}
