#include "CardsFixture.h"

#include "TessiroKorvel/cards/CardColor.h"
#include "TessiroKorvel/cards/CardMarks.h"
#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/cards/CardRenderer.h"

#include <future>

using namespace korvel;
using namespace korvel::testing;

namespace {

class CardViewTest : public ::testing::Test, protected CardsFixture
{
protected:
    static DeckCard deckCard(GlanceStyle style, std::vector<Complication> panel)
    {
        DeckCard card;
        card.style = style;
        card.face.slotList = std::move(panel);
        return card;
    }

    static QImage solid(QColor colour)
    {
        QImage image(1920, 1080, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    static int distance(QRgb a, QColor b)
    {
        return std::max(
            { std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()), std::abs(qBlue(a) - b.blue()) });
    }
};

} // namespace

TEST_F(CardViewTest, DeckPositionsDrawAsTheirBasicCard)
{
    DashSnapshot s = sample();
    DeckCard paperToday = deckCard(GlanceStyle::paper, { Complication::today });
    paperToday.look = CardLook();
    paperToday.look->paper = Paper::night;
    s.settings.deck = {
        paperToday,
        deckCard(GlanceStyle::photo, { Complication::forecast }),
        deckCard(GlanceStyle::alongside, { Complication::week }),
        deckCard(GlanceStyle::full, { Complication::today }),
        deckCard(GlanceStyle::paper, { Complication::comingUp }),
        deckCard(GlanceStyle::paper, { Complication::today, Complication::week }),
        deckCard(GlanceStyle::picture, { Complication::todo }),
        deckCard(GlanceStyle::web, { Complication::today }),
    };
    for (CardKind kind : CardKind::glanceKinds())
        s.backgrounds[kind] = solid(Qt::red);

    // A paper card with a single today slot is the Today card in its own look, without its picture.
    const layout::LayoutResult today = layoutCard(CardKind::glance1, s);
    EXPECT_EQ(today.count("today.heading"), 1);
    EXPECT_EQ(today.frame("card.content")->width(), 1920);
    EXPECT_EQ(cardScene(CardKind::glance1, s, calendar).value().scheme, layout::ColorScheme::dark);
    const std::optional<QImage> night = renderCardPreview(CardKind::glance1, s, 480, calendar);
    ASSERT_TRUE(night.has_value());
    EXPECT_LE(distance(night->pixel(470, 5), colorFromHex(u"#15171E")), 3);

    // A photo card with a single forecast slot is the Weather card over the glance kind's picture.
    const std::optional<QImage> weather = renderCardPreview(CardKind::glance2, s, 480, calendar);
    ASSERT_TRUE(weather.has_value());
    EXPECT_GT(qRed(weather->pixel(470, 5)), 80);
    EXPECT_EQ(layoutCard(CardKind::glance2, s).count("weather.now"), 1);

    // Alongside: the Week card on the narrow side.
    const layout::LayoutResult week = layoutCard(CardKind::glance3, s);
    EXPECT_EQ(week.count("week.heading"), 1);
    EXPECT_EQ(week.frame("card.content")->width(), 1200);

    // Full style, a coming-up slot or two slots: the all-in-one card with its panel.
    for (CardKind kind : { CardKind::glance4, CardKind::glance5, CardKind::glance6 }) {
        SCOPED_TRACE(kind.rawValueString().toStdString());
        const layout::LayoutResult glance = layoutCard(kind, s);
        EXPECT_EQ(glance.count("glance.panel"), 1);
        EXPECT_EQ(glance.count("card.content"), 0);
    }

    // A picture card is the Photo card whatever its face.
    EXPECT_EQ(layoutCard(CardKind::glance7, s).count("photo.bottom"), 1);

    // A web card is its picture alone, with no frame.
    const layout::LayoutResult web = layoutCard(CardKind::glance8, s);
    EXPECT_EQ(web.count("card.content"), 0);

    // Past the end of the deck: the all-in-one card again, frosted over its picture.
    EXPECT_EQ(layoutCard(CardKind::glance9, s).count("glance.panel"), 1);
}

TEST_F(CardViewTest, PictureKindsFillABlackCard)
{
    DashSnapshot s = sample();
    s.settings.look.finish = Finish::mat;
    QImage tall(100, 400, QImage::Format_RGB32);
    tall.fill(Qt::green);
    s.backgrounds[CardKind::picture2] = tall;

    const std::optional<QImage> missing = renderCardPreview(CardKind::picture4, s, 480, calendar);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->size(), QSize(480, 270));
    for (QPoint at : { QPoint(0, 0), QPoint(240, 135), QPoint(479, 269) })
        EXPECT_EQ(missing->pixel(at), qRgb(0, 0, 0));

    // Filled, not fitted: a tall picture covers the whole card, and the mat plays no part.
    const std::optional<QImage> filled = renderCardPreview(CardKind::picture2, s, 480, calendar);
    ASSERT_TRUE(filled.has_value());
    for (QPoint at : { QPoint(1, 1), QPoint(240, 135), QPoint(478, 268) })
        EXPECT_EQ(filled->pixel(at), qRgb(0, 255, 0));

    // The month card is drawn in its frame like the other basic cards.
    EXPECT_TRUE(renderCard(CardKind::month, s, calendar).has_value());
}

TEST_F(CardViewTest, PreviewDrawsTheSameViewAtAnyWidth)
{
    const DashSnapshot s = sample();
    const std::optional<QImage> small = renderCardPreview(CardKind::today, s, 960, calendar);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->size(), QSize(960, 540));
    const std::optional<QImage> full = renderCardPreview(CardKind::today, s, 3840, calendar);
    const std::optional<RenderedCard> card = renderCard(CardKind::today, s, calendar);
    ASSERT_TRUE(full.has_value());
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(full->size(), QSize(3840, 2160));
    EXPECT_EQ(full->convertToFormat(QImage::Format_RGB32), card->image.convertToFormat(QImage::Format_RGB32));
    EXPECT_FALSE(renderCardPreview(CardKind::today, s, 0, calendar).has_value());
    EXPECT_FALSE(renderCardPreview(CardKind::today, s, std::nan(""), calendar).has_value());
}

TEST_F(CardViewTest, CardsDrawnInParallelMatchCardsDrawnInTurn)
{
    DashSnapshot s = sample();
    s.settings.look.finish = Finish::grain;
    s.settings.imagePlacement = ImagePlacement::behind;
    addPictures(s);
    const QList<CardKind> kinds { CardKind::today, CardKind::todo, CardKind::week, CardKind::weather, CardKind::news,
        CardKind::photo };
    std::vector<QByteArray> inTurn;
    for (CardKind kind : kinds)
        inTurn.push_back(renderCard(kind, s, calendar).value().jpeg);
    // On threads of their own, as a deck is drawn.
    std::vector<std::future<std::optional<RenderedCard>>> drawing;
    for (CardKind kind : kinds)
        drawing.push_back(std::async(std::launch::async, [&s, this, kind] { return renderCard(kind, s, calendar); }));
    for (size_t i = 0; i < inTurn.size(); ++i) {
        SCOPED_TRACE(kinds[qsizetype(i)].rawValueString().toStdString());
        const std::optional<RenderedCard> card = drawing[i].get();
        ASSERT_TRUE(card.has_value());
        EXPECT_EQ(card->jpeg, inTurn[i]);
    }
}

TEST_F(CardViewTest, DotsAndRulesTakeThePalettesColours)
{
    struct Row
    {
        const char* name;
        QString hex;
        QColor centre;
    };
    for (const Row& row : { Row { "readable", QStringLiteral("#4A7FB5"), QColor(0x4A, 0x7F, 0xB5) },
             Row { "unreadable", QStringLiteral("blue"), QColor(0x88, 0x88, 0x88) } }) {
        SCOPED_TRACE(row.name);
        const layout::View dot = Dot(row.hex, 26).tag("dot");
        const layout::LayoutResult result(dot, QSizeF(40, 40));
        EXPECT_EQ(result.frame("dot")->size(), QSizeF(26, 26));
        const QImage image = result.render(4, Qt::black);
        EXPECT_LE(distance(image.pixel(80, 80), row.centre), 1);
        // The ring: white at 0.35 over the dot's edge.
        const QRgb ring = image.pixel(80, 80 - 52 + 1);
        EXPECT_GT(qRed(ring), row.centre.red());
    }

    const CardPalette night = CardPalette::forPaper(Paper::night, Ink::teal, CardType::classic);
    const layout::LayoutResult rule(Rule().tag("rule").environment(night), QSizeF(200, 20), layout::Environment());
    EXPECT_EQ(rule.frame("rule")->height(), 3);
    EXPECT_EQ(rule.frame("rule")->width(), 200);
    // White at 0.14 over black.
    const QRgb line = rule.render(1, Qt::black).pixel(100, int(rule.frame("rule")->center().y()));
    EXPECT_NEAR(qRed(line), 36, 2);
}
