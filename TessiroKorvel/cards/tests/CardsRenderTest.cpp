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

// Writes what a test drew into the folder KORVEL_CARD_OUT names, to look at; nothing without it.
void keep(const QString& name, const QByteArray& bytes)
{
    const QByteArray folder = qgetenv("KORVEL_CARD_OUT");
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    QFile file(QDir(QString::fromLocal8Bit(folder)).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

int distance(QRgb a, QColor b)
{
    return std::max({ std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()), std::abs(qBlue(a) - b.blue()) });
}

class CardsRenderTest : public ::testing::TestWithParam<std::tuple<int, ImagePlacement::Case>>, protected CardsFixture
{
};

class CardsJpegTest : public ::testing::Test, protected CardsFixture
{
};

} // namespace

// Every basic card in each built-in look, on paper and with its picture behind and
// alongside, drawn at preview scale: each draws, and the mat frames the card or the paper
// shows. What the look and placement change is the layout, the same at every scale.
TEST_P(CardsRenderTest, DrawsEveryBasicCardInTheLook)
{
    const NamedLook& named = NamedLook::builtIns().at(size_t(std::get<0>(GetParam())));
    const ImagePlacement placement = std::get<1>(GetParam());
    DashSnapshot s = sample();
    s.settings.look = named.look;
    s.settings.imagePlacement = placement;
    if (placement != ImagePlacement::plain)
        addPictures(s);
    // 960 pixels for 1920 points: a point is half a pixel.
    const auto px = [](double points) { return int(points / 2); };
    for (CardKind kind : basicKinds) {
        const QString name
            = named.name + QLatin1Char('-') + placement.rawValueString() + QLatin1Char('-') + kind.rawValueString();
        SCOPED_TRACE(name.toStdString());
        const std::optional<QImage> preview = renderCardPreview(kind, s, 960, calendar);
        ASSERT_TRUE(preview.has_value());
        const QImage& image = *preview;
        ASSERT_EQ(image.size(), QSize(960, 540));
        if (!qEnvironmentVariableIsEmpty("KORVEL_CARD_OUT")) {
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            image.save(&png, "PNG");
            keep(name + QStringLiteral(".png"), png.data());
        }

        if (named.look.finish == Finish::mat) {
            // 60 points of mat, a 6-point border, then the card from (60, 60) to (1860, 1020).
            const bool dark = named.look.paper.isDark();
            const QColor mat = colorFromHex(dark ? u"#101114" : u"#FBFAF6");
            const QColor border = colorFromHex(dark ? u"#33363D" : u"#E2DCCF");
            EXPECT_LE(distance(image.pixel(px(20), px(20)), mat), 2);
            EXPECT_LE(distance(image.pixel(px(1900), px(1060)), mat), 2);
            EXPECT_LE(distance(image.pixel(px(57), px(500)), border), 2);
            EXPECT_LE(distance(image.pixel(px(1863), px(500)), border), 2);
        } else if (placement == ImagePlacement::plain
            || (placement == ImagePlacement::alongside && kind != CardKind::photo)) {
            // The paper shows in the top-right corner.
            const CardLook look = s.lookForCard(kind, calendar);
            const QColor paper = CardPalette::forPaper(look.paper, look.ink, look.type).background;
            EXPECT_LE(distance(image.pixel(px(1915), px(5)), paper), 8);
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

// Every basic card as the TVs get it, in the look whose grain gives the largest files:
// a full-size JPEG at the top rung, under the cap.
TEST_F(CardsJpegTest, EveryBasicCardIsAFullSizeJpegUnderTheCap)
{
    const NamedLook& evening = NamedLook::builtIns().at(1);
    ASSERT_EQ(evening.look.finish, Finish::grain);
    DashSnapshot s = sample();
    s.settings.look = evening.look;
    for (CardKind kind : basicKinds) {
        SCOPED_TRACE(kind.rawValueString().toStdString());
        const std::optional<RenderedCard> card = renderCard(kind, s, calendar);
        ASSERT_TRUE(card.has_value());
        EXPECT_EQ(card->kind, kind);
        EXPECT_EQ(card->image.size(), QSize(3840, 2160));
        EXPECT_LE(card->jpeg.size(), maxCardJPEGBytes);
        EXPECT_EQ(card->quality, 0.92);
        QBuffer buffer;
        buffer.setData(card->jpeg);
        EXPECT_EQ(QImageReader(&buffer, "jpeg").size(), QSize(3840, 2160));
        keep(evening.name + QLatin1Char('-') + kind.rawValueString() + QStringLiteral(".jpg"), card->jpeg);
    }
}
