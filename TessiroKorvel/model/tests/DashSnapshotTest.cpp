/*
 * Tests what a dashboard snapshot derives from its time, weather and settings. The cases cover
 * whether it is evening, which look each card gets by day and after dark, the countdown lines
 * still ahead, and the adapted copy used to draw a deck card as a basic card. Times are built in a
 * Berlin calendar on June 2026 days, and the settings start from the defaults.
 */
#include "TessiroKorvel/model/DashSnapshot.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

const LocalCalendar berlin(QStringLiteral("Europe/Berlin"), QStringLiteral("en_US"));

Moment at(int day, int hour, int minute = 0)
{
    return *berlin.date(2026, 6, day, hour, minute); // June 2026, Monday the 8th
}

DashSnapshot snapshotAt(Moment now)
{
    DashSnapshot snapshot;
    snapshot.now = now;
    snapshot.settings = DashSettings::defaults();
    return snapshot;
}

WeatherReport reportWithSun(std::optional<Moment> sunrise, std::optional<Moment> sunset)
{
    WeatherReport report;
    report.sunrise = sunrise;
    report.sunset = sunset;
    return report;
}

Countdown countdown(const char* title, Moment date)
{
    Countdown c;
    c.title = QString::fromUtf8(title);
    c.date = date;
    return c;
}

CardLook lookOn(Paper paper, std::optional<Paper> evening = std::nullopt)
{
    CardLook look;
    look.paper = paper;
    look.evening = evening;
    return look;
}

} // namespace

TEST(DashSnapshotTest, DecidesTheEveningByFixedAnswerSunOrClock)
{
    // On the 8th, sunrise is at 07:12 and sunset at 18:04.
    const WeatherReport today = reportWithSun(at(8, 7, 12), at(8, 18, 4));
    struct Row
    {
        const char* name;
        Moment now;
        std::optional<bool> fixed;
        std::optional<WeatherReport> weather;
        bool evening;
    };
    // A fixed answer overrides both sun and clock. Otherwise today's sunrise and sunset decide:
    // sunrise itself is already day and sunset itself already evening. Without them, the clock
    // treats 19:00 through 06:59 as evening. A report from another day, or one missing either sun
    // time, leaves the decision to the clock, so 18:30 stays day.
    const Row rows[] = {
        { "fixed no at 23:30", at(8, 23, 30), false, std::nullopt, false },
        { "fixed yes at noon", at(8, 12), true, today, true },
        { "clock 06:59", at(8, 6, 59), std::nullopt, std::nullopt, true },
        { "clock 07:00", at(8, 7), std::nullopt, std::nullopt, false },
        { "clock 18:59", at(8, 18, 59), std::nullopt, std::nullopt, false },
        { "clock 19:00", at(8, 19), std::nullopt, std::nullopt, true },
        { "sun 07:11", at(8, 7, 11), std::nullopt, today, true },
        { "sun 07:12", at(8, 7, 12), std::nullopt, today, false },
        { "sun 18:03", at(8, 18, 3), std::nullopt, today, false },
        { "sun 18:04", at(8, 18, 4), std::nullopt, today, true },
        { "yesterday's sun leaves it to the clock", at(9, 18, 30), std::nullopt, today, false },
        { "sunrise without sunset leaves it to the clock", at(8, 18, 30), std::nullopt,
            reportWithSun(at(8, 7, 12), std::nullopt), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DashSnapshot snapshot = snapshotAt(row.now);
        snapshot.evening = row.fixed;
        snapshot.weather = row.weather;
        EXPECT_EQ(snapshot.isEvening(berlin), row.evening);
    }
}

TEST(DashSnapshotTest, FindsEachCardsLookAndItsEveningPaper)
{
    DashSnapshot snapshot = snapshotAt(at(8, 12));
    // The global look carries night as its evening paper, which after dark applies to cards
    // without a look of their own.
    snapshot.settings.look = lookOn(Paper::cream, Paper::night);
    const CardLook sky = lookOn(Paper::sky);
    const CardLook sage = lookOn(Paper::sage);
    snapshot.settings.deck = { DeckCard::fromStarter(DeckCard::Starter::today),
        DeckCard::fromStarter(DeckCard::Starter::week), DeckCard::fromStarter(DeckCard::Starter::month) };
    snapshot.settings.deck[0].look = sky;
    snapshot.settings.deck[0].enabled = false; // still counts for its place
    snapshot.settings.deck[1].options.look = sage; // options are not consulted
    CardSetup todaySetup;
    todaySetup.look = sage;
    snapshot.settings.cardSetups[QStringLiteral("today")] = todaySetup;
    snapshot.settings.cardSetups[QStringLiteral("picture3")] = todaySetup;
    snapshot.settings.cardSetups[QStringLiteral("web1")] = todaySetup;

    struct Row
    {
        CardKind kind;
        Paper paper;
    };
    // glance1 takes the first deck card's sky look even though that card is disabled. glance2's
    // deck card has no look and glance5 has no deck card, so both fall to the global cream.
    // picture3 and web1 ignore their card setups, today uses its setup's sage, and week, which has
    // no setup, gets cream.
    const Row byDay[] = {
        { CardKind::glance1, Paper::sky },
        { CardKind::glance2, Paper::cream },
        { CardKind::glance5, Paper::cream },
        { CardKind::picture3, Paper::cream },
        { CardKind::web1, Paper::cream },
        { CardKind::today, Paper::sage },
        { CardKind::week, Paper::cream },
    };
    for (const Row& row : byDay) {
        SCOPED_TRACE(row.kind.rawValueString().toStdString());
        EXPECT_EQ(snapshot.lookForCard(row.kind, berlin).paper, row.paper);
    }

    // After dark the house look uses its evening paper as the paper and still keeps the evening
    // value itself.
    snapshot.evening = true;
    const CardLook house = snapshot.lookForCard(CardKind::week, berlin);
    EXPECT_EQ(house.paper, Paper::night);
    EXPECT_EQ(house.evening, std::optional<Paper>(Paper::night));
    EXPECT_EQ(snapshot.lookForCard(CardKind::glance1, berlin).paper, Paper::sky); // no evening paper of its own
}

TEST(DashSnapshotTest, TagsCountdownsThatAreStillAhead)
{
    DashSnapshot snapshot = snapshotAt(at(8, 8));
    snapshot.settings.countdowns = {
        countdown("Trip", at(20, 9)),
        countdown("   ", at(9, 9)),
        countdown(" Party", at(8, 23)),
        countdown("Past", at(7, 23, 59)),
        countdown("Second on the same day", at(9, 9)),
    };
    const std::vector<CountdownLine> lines = snapshot.countdownLines(berlin);
    // Now is 08:00 on the 8th. Lines are sorted by date, and equal dates keep their input order. A
    // blank title reads "the big day", and titles are not trimmed, so " Party" keeps its leading
    // space. Twelve days ahead puts the count in the lead. The countdown at 23:59 on the 7th is
    // already past and is left out.
    const std::vector<CountdownLine> expected = {
        { QStringLiteral("Today"), QStringLiteral("· ") + QStringLiteral(" Party") },
        { QStringLiteral("Tomorrow"), QStringLiteral("· the big day") },
        { QStringLiteral("Tomorrow"), QStringLiteral("· Second on the same day") },
        { QStringLiteral("12"), QStringLiteral("days until Trip") },
    };
    EXPECT_EQ(lines, expected);
}

TEST(DashSnapshotTest, CountsCountdownDaysByTheCalendarAcrossASkippedMidnight)
{
    // In Santiago the 6th of September 2026 starts at 01:00; the 7th still is its tomorrow.
    const LocalCalendar santiago(QStringLiteral("America/Santiago"), QStringLiteral("es_CL"));
    DashSnapshot snapshot = snapshotAt(*santiago.date(2026, 9, 6, 12, 0));
    // Spring is at 00:30 on the 6th, earlier than noon, yet it is still listed as Today. School at
    // 08:00 on the 7th is Tomorrow. Days are therefore counted by calendar date.
    snapshot.settings.countdowns = { countdown("School", *santiago.date(2026, 9, 7, 8, 0)),
        countdown("Spring", *santiago.date(2026, 9, 6, 0, 30)) };
    const auto lines = snapshot.countdownLines(santiago);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].lead, QStringLiteral("Today"));
    EXPECT_EQ(lines[1].lead, QStringLiteral("Tomorrow"));
}

TEST(DashSnapshotTest, AdaptsACopyForDrawingADeckCardAsABasicCard)
{
    DashSnapshot snapshot = snapshotAt(at(8, 12));
    // An 8-by-8 picture sits under glance2 and a 4-by-4 one under today, so the sizes show which
    // picture the adapted copy uses.
    const QImage picture(8, 8, QImage::Format_RGB32);
    snapshot.backgrounds[CardKind::glance2] = picture;
    snapshot.backgrounds[CardKind::today] = QImage(4, 4, QImage::Format_RGB32);

    DeckCard card = DeckCard::fromStarter(DeckCard::Starter::today);
    card.style = GlanceStyle::alongside;
    card.look = lookOn(Paper::plum);
    card.options.look = lookOn(Paper::sky);
    card.options.detailed = true;
    card.options.monthOffset = 2;
    card.options.qr = true;
    card.face.corner = Complication::sun;
    card.face.footLeft = Complication::updated;
    card.face.footRight = Complication::none;

    // Drawing today's content in glance2's slot, the card's own look (plum) wins over its options
    // look (sky). With a sun corner, an updated left foot and an empty right foot, weather and
    // countdowns end up off and updated on. The options' detailed, qr and month offset carry over,
    // alongside becomes the image placement, and glance2's picture becomes today's background.
    const DashSnapshot adapted = snapshot.adaptedForDeckCard(CardKind::today, CardKind::glance2, card);
    const CardSetup setup = adapted.settings.cardSetups.at(QStringLiteral("today"));
    EXPECT_EQ(setup.look, card.look);
    EXPECT_FALSE(setup.weather);
    EXPECT_FALSE(setup.countdowns);
    EXPECT_TRUE(setup.updated);
    EXPECT_TRUE(setup.qr && setup.detailed);
    EXPECT_EQ(setup.monthOffset, 2);
    EXPECT_EQ(adapted.settings.imagePlacement, ImagePlacement::alongside);
    EXPECT_EQ(adapted.backgrounds.at(CardKind::today).size(), QSize(8, 8));
    // The original is untouched.
    EXPECT_EQ(snapshot.backgrounds.at(CardKind::today).size(), QSize(4, 4));
    EXPECT_EQ(snapshot.settings.cardSetups.count(QStringLiteral("today")), 0u);

    // The paper style drops the background and places any image behind.
    card.style = GlanceStyle::paper;
    const DashSnapshot onPaper = snapshot.adaptedForDeckCard(CardKind::today, CardKind::glance2, card);
    EXPECT_EQ(onPaper.backgrounds.count(CardKind::today), 0u);
    EXPECT_EQ(onPaper.settings.imagePlacement, ImagePlacement::behind);

    // glance4 has no background in the snapshot, so even the photo style leaves today without one.
    card.style = GlanceStyle::photo;
    const DashSnapshot noSource = snapshot.adaptedForDeckCard(CardKind::today, CardKind::glance4, card);
    EXPECT_EQ(noSource.backgrounds.count(CardKind::today), 0u);
}
