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
