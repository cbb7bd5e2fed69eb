#include "CardsFixture.h"

#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/cards/GlanceCard.h"

#include <QDir>

#include <map>

using namespace korvel;
using namespace korvel::testing;

namespace {

// One flat colour, so a blurred copy is the same colour and every layer over it can be
// worked out by hand.
const QColor pictureColor(40, 120, 200);

QImage flatPicture()
{
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(pictureColor);
    return image;
}

QColor over(const QColor& top, double opacity, const QColor& under)
{
    const auto mix = [&](int a, int b) { return int(std::lround(a * opacity + b * (1 - opacity))); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()), mix(top.blue(), under.blue()));
}

int distance(QRgb a, const QColor& b)
{
    return std::max({ std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()), std::abs(qBlue(a) - b.blue()) });
}

// How many pixels of `area` differ from `color` by more than a rounding step.
int speckled(const QImage& image, const QRect& area, const QColor& color)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += distance(image.pixel(x, y), color) > 2 ? 1 : 0;
    return n;
}

// The colour most pixels of `area` have: the paper between the grain's specks.
QColor commonest(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
    })->first);
}

class GlanceFillTest : public ::testing::Test, protected CardsFixture
{
protected:
    struct Drawn
    {
        QImage image;
        CardPalette palette;
    };

    // One glance card at its variant in `style`, drawn a pixel a point; its look is the house look.
    Drawn draw(GlanceStyle style, int variant, CardLook look, bool withPicture, double veil = 0.62) const
    {
        DashSnapshot s = sample();
        s.settings.look = look;
        s.settings.glanceVeil = veil;
        s.settings.deck.clear();
        for (int i = 0; i < 12; ++i) {
            DeckCard card;
            card.style = style;
            card.face.slotList = { Complication::today };
            s.settings.deck.push_back(card);
        }
        const auto data = std::make_shared<const DashSnapshot>(s);
        const std::optional<QImage> picture = withPicture ? std::optional<QImage>(flatPicture()) : std::nullopt;
        const layout::View card = GlanceCard(data, variant, picture, {}, calendar);
        QImage image = layout::render(card, QSizeF(1920, 1080), 1.0, layout::Environment().with(calendar));
        const QByteArray folder = qgetenv("KORVEL_CARD_OUT");
        if (!folder.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(folder));
            image.save(QDir(QString::fromLocal8Bit(folder))
                           .filePath(QStringLiteral("fill-%1-%2-%3.png")
                                         .arg(GlanceStyle(style).rawValueString())
                                         .arg(variant)
                                         .arg(look.paper.rawValueString())));
        }
        return { image, CardPalette::forPaper(look.paper, look.ink, look.type) };
    }
};

} // namespace

// The frosted panel over a picture and on paper, light and dark, on either side: its fill,
// its border, what shows outside it, and grain on the panel alone.
TEST_F(GlanceFillTest, FrostedPanelFillBorderAndGrain)
{
    struct Case
    {
        const char* name;
        int variant;
        Paper paper;
        bool picture;
        bool grain;
    };
    const Case cases[] = {
        { "light over a picture, left", 0, Paper::cream, true, false },
        { "dark over a picture, right", 1, Paper::night, true, false },
        { "light on paper, left", 2, Paper::cream, false, false },
        { "dark on paper, right, grain", 3, Paper::night, false, true },
        { "light over a picture, grain", 4, Paper::cream, true, true },
        { "below the first card: the right side", -1, Paper::cream, true, false },
        { "past the last card: the left side", 12, Paper::cream, true, false },
        { "the last card: the right side", 11, Paper::cream, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardLook look;
        look.paper = c.paper;
        look.finish = c.grain ? Finish::grain : Finish::none;
        const Drawn drawn = draw(GlanceStyle::frosted, c.variant, look, c.picture);
        const QImage& image = drawn.image;
        const CardPalette& p = drawn.palette;
        const bool dark = c.paper.isDark();
        const bool left = c.variant % 2 == 0;
        // The panel runs 840 points from x 52 or 1028, y 52 to 1028; its side padding holds
        // no text, nor does the gap between the panel and the card's far edge.
        const int panelLeft = left ? 52 : 1028;
        const int panelRight = panelLeft + 840;
        const QRect padding(left ? panelLeft + 10 : panelRight - 50, 200, 40, 680);
        const QRect outside(left ? panelRight + 20 : 60, 200, 100, 680);
        const QColor behind = c.picture ? pictureColor : p.background;
        const QColor fill = c.picture ? over(p.background, dark ? 0.70 : 0.82, pictureColor)
                                      : over(p.ink, dark ? 0.06 : 0.04, p.background);

        EXPECT_LE(distance(image.pixel(outside.center()), behind), 2);
        EXPECT_LE(distance(commonest(image, padding).rgb(), fill), 3);
        // The border: 2 points of white along the inside of the edge, only over a picture.
        // (Grain may speck the edge, so the edge is read without it.)
        if (!c.grain) {
            const QColor edge = c.picture ? over(Qt::white, dark ? 0.10 : 0.35, fill) : fill;
            for (int x : { panelLeft, panelLeft + 1, panelRight - 2, panelRight - 1 })
                EXPECT_LE(distance(image.pixel(x, 540), edge), 4) << "x " << x;
            EXPECT_LE(distance(image.pixel(left ? panelLeft + 3 : panelRight - 4, 540), fill), 3);
        }
        // Past the border the card shows what lies behind the panel.
        EXPECT_LE(distance(image.pixel(panelLeft - 2, 540), behind), 2);
        EXPECT_LE(distance(image.pixel(panelRight + 1, 540), behind), 2);

        // Grain speckles the panel with the finish, and never the card around it.
        EXPECT_EQ(speckled(image, outside, behind), 0);
        if (c.grain)
            EXPECT_GT(speckled(image, padding, fill), 100);
        else
            EXPECT_EQ(speckled(image, padding, fill), 0);
    }
}

// The full layout's veil: none shows the picture as it is, all of it hides the picture
// behind the paper, and in between the paper lies over it at the veil's opacity.
TEST_F(GlanceFillTest, FullCardVeilHidesThePictureByItsOpacity)
{
    for (double veil : { 0.0, 0.62, 1.0 }) {
        SCOPED_TRACE(veil);
        const Drawn drawn = draw(GlanceStyle::full, 0, CardLook(), true, veil);
        // The left padding of the full layout is 100 points and holds no text.
        const QColor expected = over(drawn.palette.background, veil, pictureColor);
        for (QPoint at : { QPoint(50, 100), QPoint(50, 540), QPoint(1880, 900) })
            EXPECT_LE(distance(drawn.image.pixel(at), expected), 2) << at.x() << ", " << at.y();
    }
}
