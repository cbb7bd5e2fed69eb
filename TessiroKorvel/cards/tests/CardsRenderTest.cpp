#include "CardsFixture.h"

#include "TessiroKorvel/cards/CardColor.h"
#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/cards/CardRenderer.h"
#include "TessiroKorvel/model/NamedLook.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <algorithm>

using namespace korvel;
using namespace korvel::testing;

namespace {

const CardKind basicKinds[]
    = { CardKind::today, CardKind::todo, CardKind::week, CardKind::weather, CardKind::news, CardKind::photo };

class CardsRenderTest : public ::testing::TestWithParam<std::tuple<int, ImagePlacement::Case>>, protected CardsFixture
{
protected:
    static void keep(const RenderedCard& card, const QString& name)
    {
        const QByteArray folder = qgetenv("KORVEL_CARD_OUT");
        if (folder.isEmpty())
            return;
        QDir().mkpath(QString::fromLocal8Bit(folder));
        QFile file(QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".jpg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(card.jpeg);
    }

    static int distance(QRgb a, QColor b)
    {
        return std::max(
            { std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()), std::abs(qBlue(a) - b.blue()) });
    }
};

} // namespace

// Every basic card in each built-in look, on paper and with its picture behind and
// alongside: each comes out a full-size JPEG under the cap, and the mat frames the card.
TEST_P(CardsRenderTest, DrawsEveryBasicCardInTheLook)
{
    const NamedLook& named = NamedLook::builtIns().at(size_t(std::get<0>(GetParam())));
    const ImagePlacement placement = std::get<1>(GetParam());
    {
        DashSnapshot s = sample();
        s.settings.look = named.look;
        s.settings.imagePlacement = placement;
        if (placement != ImagePlacement::plain)
            addPictures(s);
        for (CardKind kind : basicKinds) {
            const QString name
                = named.name + QLatin1Char('-') + placement.rawValueString() + QLatin1Char('-') + kind.rawValueString();
            SCOPED_TRACE(name.toStdString());
            const std::optional<RenderedCard> card = renderCard(kind, s, calendar);
            ASSERT_TRUE(card.has_value());
            EXPECT_EQ(card->kind, kind);
            EXPECT_EQ(card->image.size(), QSize(3840, 2160));
            EXPECT_LE(card->jpeg.size(), maxCardJPEGBytes);
            EXPECT_EQ(card->quality, 0.92);
            QBuffer buffer;
            buffer.setData(card->jpeg);
            EXPECT_EQ(QImageReader(&buffer, "jpeg").size(), QSize(3840, 2160));
            keep(*card, name);

            const QImage& image = card->image;
            if (named.look.finish == Finish::mat) {
                // 60 points of mat, a 6-point border, then the card from (60, 60) to (1860, 1020).
                const bool dark = named.look.paper.isDark();
                const QColor mat = colorFromHex(dark ? u"#101114" : u"#FBFAF6");
                const QColor border = colorFromHex(dark ? u"#33363D" : u"#E2DCCF");
                EXPECT_LE(distance(image.pixel(40, 40), mat), 2);
                EXPECT_LE(distance(image.pixel(3800, 2120), mat), 2);
                EXPECT_LE(distance(image.pixel(114, 1000), border), 2);
                EXPECT_LE(distance(image.pixel(3726, 1000), border), 2);
            } else if (placement == ImagePlacement::plain
                || (placement == ImagePlacement::alongside && kind != CardKind::photo)) {
                // The paper shows in the top-right corner.
                const CardLook look = s.lookForCard(kind, calendar);
                const QColor paper = CardPalette::forPaper(look.paper, look.ink, look.type).background;
                EXPECT_LE(distance(image.pixel(3830, 10), paper), 8);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltInLooks, CardsRenderTest,
    ::testing::Combine(::testing::Range(0, 4),
        ::testing::Values(ImagePlacement::plain, ImagePlacement::behind, ImagePlacement::alongside)),
    [](const ::testing::TestParamInfo<CardsRenderTest::ParamType>& info) {
        return (NamedLook::builtIns().at(size_t(std::get<0>(info.param))).name + QLatin1Char('_')
            + ImagePlacement(std::get<1>(info.param)).rawValueString())
            .toStdString();
    });
