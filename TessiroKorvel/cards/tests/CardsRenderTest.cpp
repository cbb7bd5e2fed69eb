/*
 * Renders the basic cards and the glance styles through the card renderer, then checks pixels and
 * JPEG output. A parameterised suite crosses four built-in looks with three image placements. It
 * samples preview pixels where the mat, border or paper must show. Fixed tests render full-size
 * JPEGs and check each against maxCardJPEGBytes, and one of them also checks which month-card rows
 * the layout holds. When KORVEL_CARD_OUT is set, keep() writes each image there for inspection.
 * glanceDeck() and busyAugust() build the settings and events that the later tests draw.
 */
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

// The seven kinds that the look test and the first JPEG test walk, in the same order addPictures
// uses.
const CardKind basicKinds[] = { CardKind::today, CardKind::todo, CardKind::week, CardKind::weather, CardKind::news,
    CardKind::photo, CardKind::month };

// Writes what a test drew into the folder KORVEL_CARD_OUT names, to look at; nothing without it.
void keep(const QString& name, const QByteArray& bytes)
{
    // An unset variable and an empty one both read as empty here, so either skips writing. The
    // folder is created if needed. A file that fails to open records a fatal failure through
    // ASSERT_TRUE, which in this void helper returns from keep only and not from the test.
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
    // Largest difference over the three colour channels, ignoring alpha. For example, (10,20,30)
    // against (12,20,25) gives 5.
    return std::max({ std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()), std::abs(qBlue(a) - b.blue()) });
}

// The parameter is an index into NamedLook::builtIns() paired with an image placement.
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
    // at() throws on an index past the list; the instantiation below only uses 0 to 3.
    const NamedLook& named = NamedLook::builtIns().at(size_t(std::get<0>(GetParam())));
    const ImagePlacement placement = std::get<1>(GetParam());
    DashSnapshot s = sample();
    s.settings.look = named.look;
    s.settings.imagePlacement = placement;
    // Plain shows paper only; behind and alongside need a picture for every basic card.
    if (placement != ImagePlacement::plain)
        addPictures(s);
    // 960 pixels for 1920 points: a point is half a pixel.
    const auto px = [](double points) { return int(points / 2); };
    for (CardKind kind : basicKinds) {
        const QString name
            = named.name + QLatin1Char('-') + placement.rawValueString() + QLatin1Char('-') + kind.rawValueString();
        SCOPED_TRACE(name.toStdString());
        // A 960-pixel-wide preview of a 16:9 card, so the expected height is 540.
        const std::optional<QImage> preview = renderCardPreview(kind, s, 960, calendar);
        ASSERT_TRUE(preview.has_value());
        const QImage& image = *preview;
        ASSERT_EQ(image.size(), QSize(960, 540));
        // Checked here so the PNG is not encoded when keep() would write nothing.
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
            // Points 20 and (1900, 1060) sit inside the 60-point mat at opposite corners. Points
            // 57 and 1863 sit in the 6-point border band just outside the card on the left and
            // right. A tolerance of 2 allows for rounding.
            EXPECT_LE(distance(image.pixel(px(20), px(20)), mat), 2);
            EXPECT_LE(distance(image.pixel(px(1900), px(1060)), mat), 2);
            EXPECT_LE(distance(image.pixel(px(57), px(500)), border), 2);
            EXPECT_LE(distance(image.pixel(px(1863), px(500)), border), 2);
        } else if (placement == ImagePlacement::plain
            || (placement == ImagePlacement::alongside && kind != CardKind::photo)) {
            // The paper shows in the top-right corner.
            const CardLook look = s.lookForCard(kind, calendar);
            const QColor paper = CardPalette::forPaper(look.paper, look.ink, look.type).background;
            // Point (1915, 5) is pixel (957, 2), the top-right corner. The tolerance here is 8,
            // looser than the mat's 2.
            EXPECT_LE(distance(image.pixel(px(1915), px(5)), paper), 8);
        }
    }
}

// 4 looks × 3 placements give 12 instances, each named look_placement from the look name and the
// placement's raw value.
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
    // Index 1 is taken as the grain look. The assertion stops the test if that entry is not grain,
    // so the size check still covers the largest files.
    ASSERT_EQ(evening.look.finish, Finish::grain);
    DashSnapshot s = sample();
    s.settings.look = evening.look;
    for (CardKind kind : basicKinds) {
        SCOPED_TRACE(kind.rawValueString().toStdString());
        const std::optional<RenderedCard> card = renderCard(kind, s, calendar);
        ASSERT_TRUE(card.has_value());
        EXPECT_EQ(card->kind, kind);
        EXPECT_EQ(card->image.size(), QSize(3840, 2160));
        // The cap must hold for every basic card even in the grain look.
        EXPECT_LE(card->jpeg.size(), maxCardJPEGBytes);
        // Exact equality on a double, so the renderer must report 0.92 itself for every basic
        // card.
        EXPECT_EQ(card->quality, 0.92);
        QBuffer buffer;
        buffer.setData(card->jpeg);
        // Reads the size from the JPEG bytes without the decoded image, so a wrong container or
        // size fails here.
        EXPECT_EQ(QImageReader(&buffer, "jpeg").size(), QSize(3840, 2160));
        keep(evening.name + QLatin1Char('-') + kind.rawValueString() + QStringLiteral(".jpg"), card->jpeg);
    }
}

namespace {

// A deck with every glance style, each card with its own mix of slots, corner and feet.
DashSettings glanceDeck(DashSettings settings)
{
    using C = Complication;
    // corner, left and right fill the face's corner, footLeft and footRight.
    struct Card
    {
        GlanceStyle style;
        std::vector<Complication> slotList;
        Complication corner, left, right;
    };
    // Eight entries covering every style. Two cards leave one foot as C::none, and one card has no
    // corner-side foot other than none.
    const Card cards[] = {
        { GlanceStyle::frosted, { C::comingUp, C::todo, C::forecast }, C::weather, C::countdown, C::updated },
        { GlanceStyle::frosted, { C::today, C::month }, C::sun, C::weather, C::updated },
        { GlanceStyle::paper, { C::today, C::week, C::todo, C::news }, C::nextEvent, C::sun, C::todoCount },
        { GlanceStyle::photo, { C::comingUp, C::countdowns, C::forecast }, C::countdown, C::nextEvent, C::updated },
        { GlanceStyle::full, { C::month, C::todo, C::news }, C::todoCount, C::countdown, C::updated },
        { GlanceStyle::alongside, { C::comingUp, C::todo }, C::weather, C::countdown, C::updated },
        { GlanceStyle::grid, { C::today, C::forecast }, C::weather, C::none, C::updated },
        { GlanceStyle::wall, { C::comingUp, C::todo, C::month }, C::sun, C::countdown, C::none },
    };
    // Replaces whatever deck the defaults carried.
    settings.deck.clear();
    for (const Card& c : cards) {
        DeckCard card;
        card.style = c.style;
        card.face.slotList = c.slotList;
        card.face.corner = c.corner;
        card.face.footLeft = c.left;
        card.face.footRight = c.right;
        settings.deck.push_back(card);
    }
    return settings;
}

} // namespace

// Every all-in-one card of the deck and the month card, with and without pictures, as the
// TVs get them: full-size JPEGs under the cap.
TEST_F(CardsJpegTest, EveryGlanceStyleAndTheMonthAreFullSizeJpegsUnderTheCap)
{
    // Each pass takes a fresh sample, so pictures from the first pass do not reach the plain one.
    for (bool withPictures : { true, false }) {
        DashSnapshot s = sample();
        s.settings = glanceDeck(s.settings);
        if (withPictures)
            for (size_t i = 0; i < CardKind::glanceKinds().size(); ++i) {
                const CardKind kind = CardKind::glanceKinds()[i];
                // The background uses seed i and the collage uses seeds i to i+5, so neighbouring
                // kinds share some pictures. Odd seeds pass true as the second argument.
                s.backgrounds[kind] = *drawSamplePicture(int(i), false);
                for (int seed = 0; seed < 6; ++seed)
                    s.collages[kind].push_back(*drawSamplePicture(int(i) + seed, seed % 2 == 1));
            }
        // The first nine glance kinds plus the month card; this needs glanceKinds() to hold at
        // least nine entries.
        std::vector<CardKind> kinds(CardKind::glanceKinds().begin(), CardKind::glanceKinds().begin() + 9);
        kinds.push_back(CardKind::month);
        for (CardKind kind : kinds) {
            // Pictured runs keep the bare kind name, and plain runs add -plain so their files do
            // not overwrite each other.
            const QString name = kind.rawValueString() + (withPictures ? QString() : QStringLiteral("-plain"));
            SCOPED_TRACE(name.toStdString());
            const std::optional<RenderedCard> card = renderCard(kind, s, calendar);
            ASSERT_TRUE(card.has_value());
            EXPECT_EQ(card->image.size(), QSize(3840, 2160));
            EXPECT_LE(card->jpeg.size(), maxCardJPEGBytes);
            keep(name + QStringLiteral(".jpg"), card->jpeg);
            if (!qEnvironmentVariableIsEmpty("KORVEL_CARD_OUT")) {
                QBuffer png;
                png.open(QIODevice::WriteOnly);
                // Halved to 1920×1080 before the PNG copy is saved.
                card->image.scaled(1920, 1080, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(&png, "PNG");
                keep(name + QStringLiteral(".png"), png.data());
            }
        }
    }
}

namespace {

// August 2026 takes six weeks; a holiday runs past both ends of the month and four
// people are away on overlapping nights.
DashSnapshot busyAugust(const CardsFixture& f, bool detailed)
{
    const LocalCalendar& cal = f.calendar;
    // Moves now to mid-month and clears the timed events, so only monthEvents carries the busy
    // month.
    DashSnapshot s = f.sample();
    s.now = *cal.date(2026, 8, 12, 10);
    s.events.clear();
    // Every event gets the same location. Colours, categories and calendars come in as Latin-1 and
    // titles as UTF-8.
    const auto event = [&](const char* id, const char* title, Moment start, Moment end, bool allDay, const char* color,
                           const char* category, const char* calendar) {
        DashEvent e;
        e.id = QString::fromLatin1(id);
        e.title = QString::fromUtf8(title);
        e.start = start;
        e.end = end;
        e.isAllDay = allDay;
        e.colorHex = QString::fromLatin1(color);
        e.category = QString::fromLatin1(category);
        e.calendar = QString::fromLatin1(calendar);
        e.location = QStringLiteral("Pine Ridge");
        return e;
    };
    // The hour defaults to midnight, so all-day events start and end on day boundaries.
    const auto day = [&](int month, int d, int hour = 0) { return *cal.date(2026, month, d, hour); };
    // Four events have a category (camp1, camp2, work, mom), matching the four nights.row rows the
    // plain layout must show. The trip starts before the month and ends after it.
    s.monthEvents = {
        event("trip", "Grandparents visit", day(7, 25), day(9, 6), true, "#8E5B8C", "", "Family"),
        event("camp1", "Nora at summer camp", day(8, 9), day(8, 15), true, "#3F7D45", "summer camp", "Nora"),
        event("camp2", "Eli scout campout", day(8, 13, 17), day(8, 16, 12), false, "#E0544C", "campout", "Eli"),
        event("work", "Dad's conference trip", day(8, 12, 7), day(8, 14, 21), false, "#4A7FB5", "overnight", "Work"),
        event("mom", "Mom's hiking trek", day(8, 14, 6), day(8, 17, 18), false, "#D3A13F", "trek", "Mom"),
        event("fair", "County fair", day(8, 19), day(8, 24), true, "#C46B45", "", "Family"),
        event("school", "First day of school", day(8, 31, 8), day(8, 31, 15), false, "#5F8DA8", "", "School"),
        event("dentist", "Dentist", day(8, 12, 9), day(8, 12, 10), false, "#5F8DA8", "", "Family"),
        event("piano", "Piano lesson", day(8, 12, 16), day(8, 12, 17), false, "#8EA585", "", "Nora"),
    };
    CardSetup setup;
    setup.detailed = detailed;
    // insert_or_assign replaces any month setup the defaults already hold.
    s.settings.cardSetups.insert_or_assign(QStringLiteral("month"), setup);
    return s;
}

} // namespace

// The month card in a six-week month with long events and overlapping nights away, plain
// and detailed, at the regular and big sizes.
TEST_F(CardsJpegTest, BusyMonthIsAFullSizeJpegUnderTheCap)
{
    // Four runs: plain and detailed, each at the regular and big sizes.
    for (bool detailed : { false, true })
        for (CardSize size : { CardSize::regular, CardSize::big }) {
            DashSnapshot s = busyAugust(*this, detailed);
            s.settings.look.size = size;
            const QString name = QStringLiteral("month-august") + (detailed ? QStringLiteral("-detailed") : QString())
                + QLatin1Char('-') + CardSize(size).rawValueString();
            SCOPED_TRACE(name.toStdString());
            const layout::LayoutResult layout = layoutCard(CardKind::month, s);
            // The plain layout lists one row per night away and no legend; the detailed layout
            // swaps those rows for a single legend.
            EXPECT_EQ(layout.count("nights.row"), detailed ? 0 : 4);
            EXPECT_EQ(layout.count("month.legend"), detailed ? 1 : 0);
            const std::optional<RenderedCard> card = renderCard(CardKind::month, s, calendar);
            ASSERT_TRUE(card.has_value());
            EXPECT_LE(card->jpeg.size(), maxCardJPEGBytes);
            keep(name + QStringLiteral(".jpg"), card->jpeg);
            if (!qEnvironmentVariableIsEmpty("KORVEL_CARD_OUT")) {
                QBuffer png;
                png.open(QIODevice::WriteOnly);
                card->image.scaled(1920, 1080, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(&png, "PNG");
                keep(name + QStringLiteral(".png"), png.data());
            }
        }
}
