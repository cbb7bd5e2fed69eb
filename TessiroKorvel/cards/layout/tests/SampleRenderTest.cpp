#include "TessiroKorvel/cards/layout/Image.h"
#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Symbol.h"
#include "TessiroKorvel/cards/layout/Text.h"

#include <gtest/gtest.h>
#include <QDebug>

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
}

TEST(SampleRenderTest, Scratch)
{
    const QColor ink("#2A2421"), secondary("#7A6E64");
    std::vector<View> rows;
    const char* titles[] = {"Dentist appointment with a rather long title that will need cutting", "Swim class", "Dinner at Grandma's", "Soccer practice", "Book club", "Call the plumber"};
    for (int i = 0; i < 6; ++i) {
        rows.push_back(HStack(VAlign::center, 34, {
            Text(QString("%1:%2").arg(9 + i).arg(i * 5, 2, 10, QChar('0'))).font(Font::system(50, Font::Weight::medium).monospacedDigit()).foreground(secondary).lineLimit(1).frame(270, std::nullopt, Alignment::trailing()),
            Circle().fill(QColor("#E0544C")).overlay(Circle().stroke(withOpacity(Qt::white, 0.35), 2)).frame(26, 26),
            Text(titles[i]).font(Font::system(62, Font::Weight::medium)).foreground(ink).lineLimit(1),
        }).shadow(withOpacity(Qt::black, 0.45), 10, 0, 3).tag("row"));
    }
    std::vector<View> glyphs;
    for (auto n : {"sun.max.fill", "moon.stars.fill", "moon.fill", "cloud.sun.fill", "cloud.moon.fill", "cloud.fill", "cloud.fog.fill", "cloud.drizzle.fill", "cloud.sleet.fill", "cloud.rain.fill", "cloud.heavyrain.fill", "cloud.snow.fill", "cloud.sun.rain.fill", "cloud.moon.rain.fill", "cloud.bolt.rain.fill", "sunrise.fill", "sunset.fill", "questionmark", "calendar", "checklist", "applelogo"})
        glyphs.push_back(Symbol(n, 70).palette({QColor("#8E99A6"), QColor("#F5B335"), QColor("#3E8ED0")}));
    View card = ZStack({
        Fill(QColor("#FBF4E8")),
        VStack(HAlign::leading, 0, {
            HStack(VAlign::top, {
                VStack(HAlign::leading, 4, {
                    Text("Wednesday").font(Font::system(132, Font::Weight::semibold, Font::Design::serif)).foreground(ink),
                    Text("December 16").font(Font::system(52)).foreground(secondary),
                }),
                Spacer(40),
                Image(photo(800, 600)).resizable().scaledToFill().frame(300, 200).clipShape(RoundedRectangle(24)),
            }),
            Rectangle().fill(withOpacity(ink, 0.13)).frame(std::nullopt, 3).padding(Edge::top, 40).padding(Edge::bottom, 46),
            VStack(HAlign::leading, 30, rows),
            Spacer(0),
            HStack(VAlign::center, 8, glyphs),
        }).padding(EdgeInsets{100, 120, 60, 120}),
    });
    LayoutResult r(card, QSizeF(1920, 1080));
    QImage img = r.render(1100.0 / 1920);
    img.save("/tmp/scratch/sample.png");
    for (auto f : r.frames("row")) qDebug() << f;
    std::vector<View> g1, g2;
    int i = 0;
    for (auto n : {"sun.max.fill", "moon.stars.fill", "moon.fill", "cloud.sun.fill", "cloud.moon.fill", "cloud.fill", "cloud.fog.fill", "cloud.drizzle.fill", "cloud.sleet.fill", "cloud.rain.fill", "cloud.heavyrain.fill", "cloud.snow.fill", "cloud.sun.rain.fill", "cloud.moon.rain.fill", "cloud.bolt.rain.fill", "sunrise.fill", "sunset.fill", "questionmark"})
        (i++ < 9 ? g1 : g2).push_back(Symbol(n, 100).multicolor().background(withOpacity(Qt::black, 0.05)));
    render(VStack(HAlign::leading, 20, {HStack(VAlign::center, 20, g1), HStack(VAlign::center, 20, g2)}).foreground(QColor("#8E99A6")), QSizeF(1100, 260), 1.5, {}, Qt::white).save("/tmp/scratch/glyphs.png");
}
