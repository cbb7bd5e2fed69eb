#include "CardsFixture.h"

#include "TessiroKorvel/model/NamedLook.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

const CardKind basicKinds[] = { CardKind::today, CardKind::todo, CardKind::week, CardKind::weather, CardKind::news,
    CardKind::photo, CardKind::month };

class CardFitTest : public ::testing::TestWithParam<CardType::Case>, protected CardsFixture
{
};

} // namespace

// The fullest card of every kind, in this type at the regular and big sizes and in its
// built-in looks, on paper and beside its picture, plain and matted, keeps every line of
// text inside its margins: nothing runs past the bottom margin onto the footer or past the
// card's edge into the mat, and the heading is not pushed above the top margin.
TEST_P(CardFitTest, FullestCardsStayInsideTheirMargins)
{
    const CardType type = GetParam();
    const DashSnapshot full = fullest();
    // The regular and big sizes of this type, plain and matted, on the house paper, and the
    // built-in looks in this type that lay out otherwise (grain lays out as plain paper).
    std::vector<CardLook> looks;
    for (CardSize size : { CardSize::regular, CardSize::big })
        for (Finish finish : { Finish::none, Finish::mat }) {
            CardLook look;
            look.type = type;
            look.size = size;
            look.finish = finish;
            looks.push_back(look);
        }
    for (const NamedLook& named : NamedLook::builtIns()) {
        const Finish finish = named.look.finish == Finish::mat ? Finish::mat : Finish::none;
        const bool covered = std::any_of(looks.begin(), looks.end(),
            [&](const CardLook& l) { return l.size == named.look.size && l.finish == finish; });
        if (named.look.type == type && !covered)
            looks.push_back(named.look);
    }
    for (const CardLook& look : looks)
        for (bool alongside : { false, true }) {
            DashSnapshot s = full;
            s.settings.look = look;
            s.settings.imagePlacement = alongside ? ImagePlacement::alongside : ImagePlacement::plain;
            if (alongside)
                addPictures(s);
            for (CardKind kind : basicKinds) {
                const std::string name = kind.rawValueString().toStdString() + " "
                    + CardSize(look.size).rawValueString().toStdString() + " "
                    + Finish(look.finish).rawValueString().toStdString() + (alongside ? " alongside" : "");
                SCOPED_TRACE(name);
                const layout::LayoutResult result = layoutCard(kind, s);
                // The card is 1080 high, or laid out 1024 high in the mat (its top 28 points
                // down); the content has the card's width, or its narrow side beside the picture.
                const bool matted = look.finish == Finish::mat;
                const bool compact = alongside && kind != CardKind::photo;
                const QRectF content(compact ? 720 : 0, matted ? 28 : 0, compact ? 1200 : 1920, matted ? 1024 : 1080);
                const double base = compact ? 84 : 100;
                const double side = compact ? 84 : 120;
                // The month card keeps narrower bands above and below its grid.
                const bool month = kind == CardKind::month;
                const double top = base * (month ? 0.8 : 1);
                const double bottom = base * (month ? 0.55 : 0.6);
                const QRectF inside = content.adjusted(side, top, -side, -bottom);
                ASSERT_EQ(result.count("footer"), 1);
                EXPECT_LE(result.frame("footer")->bottom(), inside.bottom() + 0.5)
                    << name << ": the footer ends " << result.frame("footer")->bottom() - inside.bottom()
                    << " points past the bottom margin";
                for (const layout::LayoutResult::TextLine& line : result.texts()) {
                    SCOPED_TRACE(line.text.toStdString());
                    EXPECT_GE(line.frame.top(), inside.top() - 0.5);
                    EXPECT_LE(line.frame.bottom(), inside.bottom() + 0.5);
                    EXPECT_GE(line.frame.left(), inside.left() - 0.5);
                    EXPECT_LE(line.frame.right(), inside.right() + 0.5);
                }
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Types, CardFitTest,
    ::testing::Values(CardType::classic, CardType::rounded, CardType::playful, CardType::poster, CardType::typewriter),
    [](const ::testing::TestParamInfo<CardType::Case>& info) {
        return CardType(info.param).rawValueString().toStdString();
    });

namespace {

class GlanceFitTest : public ::testing::TestWithParam<CardType::Case>, protected CardsFixture
{
};

} // namespace

// The fullest all-in-one card in this type, at the regular and big sizes and in each of its
// layouts (the frosted panel on either side, full, alongside, the grid beside its mosaic and
// the wall's print, each unmirrored and mirrored), keeps every line of text inside its
// panel's padding.
TEST_P(GlanceFitTest, FullestPanelsStayInsideTheirPadding)
{
    using C = Complication;
    const CardType type = GetParam();
    struct Layout
    {
        GlanceStyle style;
        int variant;
        QRectF content; // the panel's content area on the card
    };
    const Layout layouts[] = {
        { GlanceStyle::frosted, 0, QRectF(104, 98, 736, 884) },
        { GlanceStyle::frosted, 1, QRectF(1080, 98, 736, 884) },
        { GlanceStyle::full, 2, QRectF(100, 78, 1720, 938) },
        { GlanceStyle::alongside, 3, QRectF(790, 60, 1060, 960) },
        { GlanceStyle::grid, 4, QRectF(60, 56, 700, 968) },
        { GlanceStyle::grid, 5, QRectF(1160, 56, 700, 968) },
        { GlanceStyle::wall, 6, QRectF(116, 74, 716, 830) },
        { GlanceStyle::wall, 7, QRectF(1088, 74, 716, 830) },
    };
    const std::vector<std::vector<Complication>> faces {
        { C::today, C::todo, C::news, C::countdowns },
        { C::comingUp, C::month },
        { C::week, C::forecast, C::todo },
    };
    DashSnapshot full = fullest();
    addPictures(full);
    for (CardKind kind : CardKind::glanceKinds()) {
        full.backgrounds[kind] = full.backgrounds[CardKind::today];
        for (CardKind basic : { CardKind::today, CardKind::todo, CardKind::week })
            full.collages[kind].push_back(full.backgrounds[basic]);
    }
    for (CardSize size : { CardSize::regular, CardSize::big })
        for (const std::vector<Complication>& slotList : faces) {
            DashSnapshot s = full;
            s.settings.look.type = type;
            s.settings.look.size = size;
            s.settings.deck.clear();
            for (const Layout& layout : layouts) {
                DeckCard card;
                card.style = layout.style;
                card.face.slotList = slotList;
                card.face.corner = C::weather;
                card.face.footLeft = C::countdown;
                card.face.footRight = C::updated;
                s.settings.deck.push_back(card);
            }
            for (const Layout& layout : layouts) {
                const CardKind kind = CardKind::glanceKinds()[size_t(layout.variant)];
                const std::string name = GlanceStyle(layout.style).rawValueString().toStdString() + " "
                    + kind.rawValueString().toStdString() + " " + CardSize(size).rawValueString().toStdString() + " "
                    + C(slotList.front()).rawValueString().toStdString();
                SCOPED_TRACE(name);
                const layout::LayoutResult result = layoutCard(kind, s);
                ASSERT_EQ(result.count("glance.panel"), 1);
                if (layout.style == GlanceStyle::grid)
                    EXPECT_EQ(result.count("glance.tile"), 3);
                if (layout.style == GlanceStyle::wall)
                    EXPECT_EQ(result.count("wall.print"), 1);
                ASSERT_GE(result.texts().size(), 10u);
                for (const layout::LayoutResult::TextLine& line : result.texts()) {
                    SCOPED_TRACE(line.text.toStdString());
                    EXPECT_GE(line.frame.top(), layout.content.top() - 0.5);
                    EXPECT_LE(line.frame.bottom(), layout.content.bottom() + 0.5);
                    EXPECT_GE(line.frame.left(), layout.content.left() - 0.5);
                    EXPECT_LE(line.frame.right(), layout.content.right() + 0.5);
                }
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Types, GlanceFitTest,
    ::testing::Values(CardType::classic, CardType::rounded, CardType::playful, CardType::poster, CardType::typewriter),
    [](const ::testing::TestParamInfo<CardType::Case>& info) {
        return CardType(info.param).rawValueString().toStdString();
    });
