/*
 * Tests card layouts built from CardsFixture's sample and fullest snapshots. layoutCard returns
 * named frames and text lines, and each test counts frames by name, looks for texts and checks
 * geometry. The tests cover how many rows the today, week, to-do, weather and news cards fit at
 * each size and picture placement. They also cover which footer, badge and credit parts appear
 * under CardSetup options, headline ages and ids, dark schemes and the week card's column
 * alignment. With the picture alongside, content narrows from 1920 to 1200 points wide and side
 * margins shrink from 120 to 84.
 */
#include "CardsFixture.h"

#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/cards/CardRenderer.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/NewsCard.h"
#include "TessiroKorvel/cards/TodoCard.h"
#include "TessiroKorvel/cards/WeatherBadge.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

class CardLayoutTest : public ::testing::Test, protected CardsFixture
{
protected:
    // The snapshot with its cards in one size, the picture (when asked) alongside.
    DashSnapshot sized(CardSize size, bool alongside) const
    {
        // "Compact" in these tests means the picture sits alongside, which needs pictures added.
        // Otherwise the picture goes behind and the card keeps its full width.
        DashSnapshot s = sample();
        s.settings.look.size = size;
        s.settings.imagePlacement = alongside ? ImagePlacement::alongside : ImagePlacement::behind;
        if (alongside)
            addPictures(s);
        return s;
    }

    // Starts are 5 minutes apart from 11:00, so the events are distinct and already in start
    // order.
    std::vector<DashEvent> eventsToday(int count) const
    {
        std::vector<DashEvent> events;
        for (int i = 0; i < count; ++i) {
            DashEvent e;
            e.id = QStringLiteral("e%1").arg(i);
            e.title = QStringLiteral("Event %1").arg(i);
            e.start = at(0, 11, i * 5);
            e.end = at(0, 12, i * 5);
            e.colorHex = QStringLiteral("#5E9C6A");
            events.push_back(e);
        }
        return events;
    }

    std::vector<TodoItem> todos(int count) const
    {
        std::vector<TodoItem> out;
        for (int i = 0; i < count; ++i) {
            TodoItem t;
            t.id = QStringLiteral("t%1").arg(i);
            t.title = QStringLiteral("Thing %1").arg(i);
            t.colorHex = QStringLiteral("#4A7FB5");
            out.push_back(t);
        }
        return out;
    }

    struct SizeRow
    {
        const char* name;
        CardSize size;
        bool compact;
    };
};

} // namespace

// Cards fit fewer rows when big or compact. When events overflow, the last row gives way to a "+ N
// more" line, as in Agenda: 8 events in a 6-row card show 5 and "+ 3 more".
TEST_F(CardLayoutTest, TodayShowsTheRowsThatFitAndCountsTheRest)
{
    struct Row
    {
        const char* name;
        CardSize size;
        bool compact;
        int events;
        int rows;
        const char* more;
    };
    const Row rows[] = {
        { "regular, eight events", CardSize::regular, false, 8, 5, "+ 3 more" },
        { "regular, six events", CardSize::regular, false, 6, 6, nullptr },
        { "big, eight events", CardSize::big, false, 8, 4, "+ 4 more" },
        { "big compact, eight events", CardSize::big, true, 8, 3, "+ 5 more" },
        { "regular compact, five events", CardSize::regular, true, 5, 5, nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DashSnapshot s = sized(row.size, row.compact);
        s.events = eventsToday(row.events);
        const layout::LayoutResult result = layoutCard(CardKind::today, s);
        EXPECT_EQ(result.count("today.row"), row.rows);
        EXPECT_EQ(result.count("today.more"), row.more ? 1 : 0);
        if (row.more) {
            EXPECT_TRUE(hasText(result, QString::fromLatin1(row.more)));
        }
        const QRectF content = *result.frame("card.content");
        // Content width is the whole card, or its narrow side beside the picture.
        EXPECT_EQ(content.width(), row.compact ? 1200 : 1920);
        // Rows sit inside the margins, the footer at the bottom margin.
        const double side = row.compact ? 84 : 120;
        for (const QRectF& line : result.frames("today.row")) {
            EXPECT_GE(line.left(), content.left() + side - 0.01);
            EXPECT_LE(line.right(), content.right() - side + 0.01);
        }
        // However many rows there are, the footer never runs below the card's 1080-point bottom.
        EXPECT_LE(result.frame("footer")->bottom(), 1080);
    }

    DashSnapshot empty = sample();
    empty.events.clear();
    const layout::LayoutResult quiet = layoutCard(CardKind::today, empty);
    EXPECT_EQ(quiet.count("today.row"), 0);
    EXPECT_EQ(quiet.count("today.empty"), 1);
    // With room to spare the footer sits on the bottom margin, the heading on the top one.
    EXPECT_NEAR(quiet.frame("footer")->bottom(), 1020, 0.01);
    EXPECT_NEAR(quiet.frame("today.heading")->top(), 100, 0.01);
}

TEST_F(CardLayoutTest, WeekShowsOneLinePerBusyDay)
{
    struct Row
    {
        const char* name;
        CardSize size;
        bool compact;
        int days;
    };
    const Row rows[] = {
        { "regular", CardSize::regular, false, 6 },
        { "regular compact", CardSize::regular, true, 5 },
        { "big", CardSize::big, false, 5 },
        { "big compact", CardSize::big, true, 4 },
    };
    // Day 0 is today, which the week card leaves out, so the first line is tomorrow's "Tmrw".
    std::vector<DashEvent> everyDay;
    for (int d = 0; d <= 7; ++d)
        for (int n = 0; n < 3; ++n) {
            DashEvent e;
            e.id = QStringLiteral("d%1-%2").arg(d).arg(n);
            e.title = QStringLiteral("A rather long title for the week card %1").arg(n);
            e.start = at(d, 9 + n);
            e.end = at(d, 10 + n);
            e.colorHex = QStringLiteral("#8E5B8C");
            everyDay.push_back(e);
        }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DashSnapshot s = sized(row.size, row.compact);
        s.events = everyDay;
        const layout::LayoutResult result = layoutCard(CardKind::week, s);
        EXPECT_EQ(result.count("week.day"), row.days);
        // Three events a day: two blocks and the rest count, or one block when compact.
        EXPECT_EQ(result.count("week.event"), row.days * (row.compact ? 1 : 2));
        EXPECT_EQ(result.count("week.rest"), row.days);
        // The count is three events minus the blocks shown: 3 − 2 = 1 at full width, 3 − 1 = 2
        // when compact.
        EXPECT_TRUE(hasText(result, row.compact ? QStringLiteral("+2") : QStringLiteral("+1")));
        EXPECT_TRUE(hasText(result, QStringLiteral("Tmrw")));
        // Long titles are cut within their share of the line; the line stays inside the card.
        const QRectF content = *result.frame("card.content");
        for (const QRectF& day : result.frames("week.day"))
            EXPECT_LE(day.right(), content.right() - (row.compact ? 84 : 120) + 0.01);
    }

    DashSnapshot quiet = sample();
    quiet.events.clear();
    EXPECT_EQ(layoutCard(CardKind::week, quiet).count("week.empty"), 1);
}

TEST_F(CardLayoutTest, TodoShowsTheRowsThatFit)
{
    struct Row
    {
        const char* name;
        CardSize size;
        bool compact;
        int todos;
        int rows;
        bool more;
    };
    // Whenever not all to-dos fit, the last row becomes the count. Regular cards show six, but
    // seven to-dos give 5 rows and "+ 2 more".
    const Row rows[] = {
        { "regular, six", CardSize::regular, false, 6, 6, false },
        { "regular, seven", CardSize::regular, false, 7, 5, true },
        { "compact, five", CardSize::regular, true, 5, 5, false },
        { "compact, six", CardSize::regular, true, 6, 4, true },
        { "big, six", CardSize::big, false, 6, 4, true },
        { "big compact, four", CardSize::big, true, 4, 4, false },
        { "big compact, five", CardSize::big, true, 5, 3, true },
        { "none", CardSize::regular, false, 0, 0, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DashSnapshot s = sized(row.size, row.compact);
        s.todos = todos(row.todos);
        const layout::LayoutResult result = layoutCard(CardKind::todo, s);
        EXPECT_EQ(result.count("todo.row"), row.rows);
        EXPECT_EQ(result.count("todo.more"), row.more ? 1 : 0);
        if (row.more) {
            EXPECT_TRUE(hasText(result, QStringLiteral("+ %1 more").arg(row.todos - row.rows)));
        }
        // The empty message appears only when there are no to-dos at all.
        EXPECT_EQ(result.count("todo.empty"), row.todos == 0 ? 1 : 0);
    }
}

TEST_F(CardLayoutTest, TodoRowShowsNameTagsAndDueDatesWhenAsked)
{
    DashSnapshot s = sample(); // five to-dos, four with a person, three with a due date
    EXPECT_EQ(layoutCard(CardKind::todo, s).count("todo.name"), 4);
    EXPECT_EQ(layoutCard(CardKind::todo, s).count("todo.due"), 3);

    s.todos[0].assigneeColorHex.reset();
    EXPECT_EQ(layoutCard(CardKind::todo, s).count("todo.name"), 3);
    s.settings.showAssignees = false;
    EXPECT_EQ(layoutCard(CardKind::todo, s).count("todo.name"), 0);

    CardSetup setup;
    setup.dueDates = false;
    s.settings.cardSetups[QStringLiteral("todo")] = setup;
    EXPECT_EQ(layoutCard(CardKind::todo, s).count("todo.due"), 0);

    // A name of 14 characters is kept whole. At 15 it is cut to 13 plus an ellipsis, still 14
    // characters.
    EXPECT_EQ(nameTagText(QStringLiteral("Maximilianus14")), "Maximilianus14");
    EXPECT_EQ(nameTagText(QStringLiteral("Maximilianus-15")), QStringLiteral("Maximilianus-\u2026"));
    // A flag is one character, though it takes two code points.
    const QString flags = QString(14, QLatin1Char('x')).replace(0, 1, QStringLiteral("\U0001F1E9\U0001F1EA"));
    // The flag takes four UTF-16 units, so the string is 17 units long but counts as 14 characters
    // and is not cut.
    EXPECT_EQ(nameTagText(flags), flags);
}

TEST_F(CardLayoutTest, WeatherShowsAColumnPerForecastDay)
{
    struct Row
    {
        const char* name;
        int days;
        bool compact;
        int columns;
    };
    // Columns are capped at 5, or 4 when compact. Fewer days give fewer columns, and equal-width
    // columns fill the space between the margins: (1920 − 240) / 5 = 336 points each, or (1200 −
    // 168) / 4 = 258 when compact.
    for (Row row : { Row { "seven days", 7, false, 5 }, Row { "seven days, compact", 7, true, 4 },
             Row { "three days", 3, false, 3 }, Row { "no days", 0, false, 0 } }) {
        SCOPED_TRACE(row.name);
        DashSnapshot s = sized(CardSize::regular, row.compact);
        s.weather->days.resize(size_t(row.days));
        const layout::LayoutResult result = layoutCard(CardKind::weather, s);
        const std::vector<QRectF> columns = result.frames("weather.column");
        ASSERT_EQ(int(columns.size()), row.columns);
        for (const QRectF& column : columns)
            EXPECT_NEAR(column.width(), columns.front().width(), 0.01);
        if (!columns.empty()) {
            const double side = row.compact ? 84 : 120;
            EXPECT_NEAR(columns.size() * columns.front().width(), (row.compact ? 1200 : 1920) - 2 * side, 0.01);
        }
    }

    // Without a report, the card asks for a place instead of drawing columns.
    DashSnapshot missing = sample();
    missing.weather.reset();
    EXPECT_EQ(layoutCard(CardKind::weather, missing).count("weather.message"), 1);
    EXPECT_TRUE(
        hasText(layoutCard(CardKind::weather, missing), QStringLiteral("Pick a place in Sources \u203A Weather.")));
    EXPECT_EQ(layoutCard(CardKind::weather, missing).count("weather.column"), 0);
}

TEST_F(CardLayoutTest, NonFiniteTemperaturesAreLeftOut)
{
    DashSnapshot s = sample();
    s.weather->temperature = std::nan("");
    s.weather->feelsLike = std::numeric_limits<double>::infinity();
    s.weather->windSpeed = std::nan("");
    s.weather->days[1].high = std::nan("");
    const layout::LayoutResult weather = layoutCard(CardKind::weather, s);
    EXPECT_EQ(weather.count("weather.temperature"), 0);
    // A NaN high does not remove its column; all five forecast columns stay.
    EXPECT_EQ(weather.count("weather.column"), 5);
    // The badge keeps its symbol; the same snapshot still draws to a JPEG.
    const layout::LayoutResult today = layoutCard(CardKind::today, s);
    EXPECT_EQ(today.count("badge"), 1);
    EXPECT_TRUE(renderCard(CardKind::weather, s, calendar).has_value());
}

// The rain chance shows only when it is 30% or more and the badge is not compact. Compact also
// shortens "Tomorrow" to "Tmrw" and draws a smaller icon. The badge is laid out on its own on a
// 1920 × 1080 area.
TEST_F(CardLayoutTest, BadgeShrinksWhenCompactAndShowsRainFromThirtyPercent)
{
    struct Row
    {
        const char* name;
        bool compact;
        std::optional<int> chance;
        bool percentage;
        double icon;
    };
    const Row rows[] = {
        { "full, 80%", false, 80, true, 86 },
        { "compact, 80%", true, 80, false, 67.08 },
        { "full, 30%", false, 30, true, 86 },
        { "full, 29%", false, 29, false, 86 },
        { "full, none", false, std::nullopt, false, 86 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WeatherReport w = *sample().weather;
        w.days[1].precipChance = row.chance;
        const layout::LayoutResult result(WeatherBadge(w, 1, row.compact), QSizeF(1920, 1080));
        EXPECT_EQ(result.count("badge.chance"), row.percentage ? 1 : 0);
        if (row.percentage) {
            EXPECT_TRUE(hasText(result, QString::number(*row.chance) + QLatin1Char('%')));
        }
        EXPECT_TRUE(hasText(result, row.compact ? QStringLiteral("Tmrw") : QStringLiteral("Tomorrow")));
        const std::optional<QRectF> icon = result.frame(QStringLiteral("icon:cloud.sun.fill"));
        ASSERT_TRUE(icon.has_value());
        EXPECT_NEAR(icon->height(), row.icon, 0.01);
    }
    WeatherReport oneDay = *sample().weather;
    oneDay.days.resize(1);
    // With only one forecast day there is no tomorrow to show, so the badge has no tomorrow part.
    EXPECT_EQ(layout::LayoutResult(WeatherBadge(oneDay, 1, false), QSizeF(1920, 1080)).count("badge.tomorrow"), 0);
}

TEST_F(CardLayoutTest, FooterShowsAtMostTwoCountdownsThatFit)
{
    // However many countdowns the sample holds, adding one more still shows at most two.
    DashSnapshot s = sample();
    s.settings.countdowns.push_back(countdown("Spring fair", 90));
    // Full width: two tags fit beside each other; the third is never shown.
    EXPECT_EQ(layoutCard(CardKind::today, s).count("footer.countdown"), 2);

    // Long titles on the narrow side of the card: only the first tag fits.
    s.settings.countdowns = { countdown("Zoo", 12), countdown("The long awaited family reunion at the lake", 20) };
    s.settings.imagePlacement = ImagePlacement::alongside;
    addPictures(s);
    EXPECT_EQ(layoutCard(CardKind::today, s).count("footer.countdown"), 1);

    // Turning off countdowns, updated time and weather in the "today" setup removes each matching
    // footer part and the weather badge.
    CardSetup off;
    off.countdowns = false;
    off.updated = false;
    off.weather = false;
    s.settings.cardSetups[QStringLiteral("today")] = off;
    const layout::LayoutResult bare = layoutCard(CardKind::today, s);
    EXPECT_EQ(bare.count("footer.countdown"), 0);
    EXPECT_EQ(bare.count("footer.updated"), 0);
    EXPECT_EQ(bare.count("footer.mark"), 0);
    EXPECT_EQ(bare.count("badge"), 0);
}

TEST_F(CardLayoutTest, CreditsTheWeathersProviderWhereWeatherShows)
{
    // Setups are keyed by the kind's name string. Today has no override, so its weather option
    // stays on and its footer credits the provider.
    DashSnapshot s = sample();
    CardSetup noWeather;
    noWeather.weather = false;
    s.settings.cardSetups[QStringLiteral("weather")] = noWeather;
    s.settings.cardSetups[QStringLiteral("news")] = noWeather;
    // The weather card always counts its weather; other cards only with their option on.
    // The sample's weather, like all of Korvel's, comes from the forecast service.
    EXPECT_FALSE(s.weather->fromApple);
    for (const CardKind kind : { CardKind::weather, CardKind::today }) {
        const layout::LayoutResult card = layoutCard(kind, s);
        EXPECT_EQ(card.count("footer.credit"), 1);
        EXPECT_EQ(card.count("footer.mark"), 0);
    }
    const layout::LayoutResult news = layoutCard(CardKind::news, s);
    // With weather off, the news card carries neither a credit nor a mark.
    EXPECT_EQ(news.count("footer.credit") + news.count("footer.mark"), 0);
    // Only a report that says the system weather service filled it shows that service's mark.
    s.weather->fromApple = true;
    EXPECT_EQ(layoutCard(CardKind::weather, s).count("footer.mark"), 1);
    EXPECT_EQ(layoutCard(CardKind::weather, s).count("footer.credit"), 0);
    s.weather.reset();
    // Without a report there is nothing to credit.
    EXPECT_EQ(layoutCard(CardKind::weather, s).count("footer.credit"), 0);
}

TEST_F(CardLayoutTest, PhotoCardAlwaysLiesBehindItsPicture)
{
    DashSnapshot s = sample();
    s.settings.imagePlacement = ImagePlacement::alongside;
    addPictures(s);
    // Alongside placement narrows every other card, but the photo card keeps the full width.
    EXPECT_EQ(layoutCard(CardKind::photo, s).frame("card.content")->width(), 1920);
    EXPECT_EQ(layoutCard(CardKind::today, s).frame("card.content")->width(), 1200);

    // Date and badge at the bottom; with the date off the badge stands alone on the right.
    const layout::LayoutResult both = layoutCard(CardKind::photo, s);
    EXPECT_EQ(both.count("photo.date"), 1);
    EXPECT_EQ(both.count("badge"), 1);
    CardSetup noDate;
    noDate.date = false;
    s.settings.cardSetups[QStringLiteral("photo")] = noDate;
    const layout::LayoutResult badgeOnly = layoutCard(CardKind::photo, s);
    EXPECT_EQ(badgeOnly.count("photo.date"), 0);
    // Standing alone, the badge's right edge sits on the right margin: 1920 − 120 = 1800.
    EXPECT_NEAR(badgeOnly.frame("badge")->right(), 1800, 0.01);
}

TEST_F(CardLayoutTest, NewsFillsItsHeightBudgetInOrder)
{
    const QString shortTitle(40, QLatin1Char('s'));
    const QString mid(41, QLatin1Char('m')); // long only when compact
    const QString longTitle(61, QLatin1Char('l'));
    struct Row
    {
        const char* name;
        std::vector<QString> titles;
        bool compact;
        int newsCount;
        size_t shown;
    };
    // Titles up to 40 characters count as short and 61 as long; 41 counts as long only when
    // compact. Headlines are taken in order until the next one does not fit, so a later short one
    // never fills the gap. A newsCount of 0 still shows one headline.
    const Row rows[] = {
        { "five short: 108 + 3 × 134 fill 510", { shortTitle, shortTitle, shortTitle, shortTitle, shortTitle }, false,
            6, 4 },
        { "three long fit in 562", { longTitle, longTitle, longTitle, longTitle }, false, 6, 3 },
        { "a long one ends the list", { shortTitle, shortTitle, longTitle, longTitle, shortTitle }, false, 6, 3 },
        { "41 characters are long when compact: 170 + 196", { mid, mid, mid, mid }, true, 6, 2 },
        { "41 characters are short otherwise", { mid, mid, mid, mid, mid }, false, 6, 4 },
        { "count 0 still shows one", { shortTitle, shortTitle }, false, 0, 1 },
        { "count 1", { shortTitle, shortTitle }, false, 1, 1 },
        { "nothing", {}, false, 6, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DashSnapshot s = sample();
        s.settings.newsCount = row.newsCount;
        s.headlines.clear();
        for (const QString& title : row.titles)
            s.headlines.push_back(Headline { title, QStringLiteral("Feed"), std::nullopt, std::nullopt });
        EXPECT_EQ(visibleHeadlines(s, row.compact).size(), row.shown);
    }
}

TEST_F(CardLayoutTest, NewsHeadingAndAges)
{
    DashSnapshot s = sample();
    for (const char* source : { "One", "Two", "Three", "Four" })
        s.headlines.push_back(
            Headline { QStringLiteral("x"), QString::fromLatin1(source), std::nullopt, std::nullopt });
    EXPECT_EQ(layoutCard(CardKind::news, s).count("news.row"), 4);

    // Source names are joined with " · " (U+00B7), starting with the sample's own sources. Only
    // the first added source appears here, so not every source reaches the heading.
    EXPECT_TRUE(hasText(layoutCard(CardKind::news, s), QStringLiteral("Sample News \u00B7 Sample World \u00B7 One")));

    s.headlines.clear();
    EXPECT_EQ(layoutCard(CardKind::news, s).count("news.empty"), 1);
    EXPECT_TRUE(hasText(layoutCard(CardKind::news, s), QStringLiteral("Headlines")));

    const Moment now = at(0, 10);
    const auto age = [&](double seconds) {
        return headlineAgeText(Headline { {}, {}, now.plusSeconds(-seconds), {} }, now, calendar);
    };
    // Ages under a minute, and times in the future, read "just now". Under an hour they are
    // counted in minutes, and under 24 hours in hours. From 24 hours on the date is shown: 10:00
    // less one day is Oct 13.
    EXPECT_EQ(age(30), "just now");
    EXPECT_EQ(age(-600), "just now");
    EXPECT_EQ(age(59 * 60), "59 min ago");
    EXPECT_EQ(age(60 * 60), "1 h ago");
    EXPECT_EQ(age(1439 * 60), "23 h ago");
    EXPECT_EQ(age(1440 * 60), "Oct 13");
    // A headline without a time has no age text.
    EXPECT_FALSE(headlineAgeText(Headline {}, now, calendar).has_value());
    // The link is the id when there is one; otherwise the id is the source and title joined by
    // "|".
    EXPECT_EQ(headlineID(Headline { "T", "S", std::nullopt, QStringLiteral("https://x") }), "https://x");
    EXPECT_EQ(headlineID(Headline { "T", "S", std::nullopt, std::nullopt }), "S|T");
}

// Night and plum are dark papers. An evening paper replaces the day paper only while the snapshot
// says it is evening, so cream with a night evening is dark only then.
TEST_F(CardLayoutTest, DarkPapersDrawInTheDarkScheme)
{
    struct Row
    {
        const char* name;
        Paper paper;
        std::optional<Paper> evening;
        bool isEvening;
        layout::ColorScheme scheme;
    };
    using S = layout::ColorScheme;
    const Row rows[] = {
        { "night", Paper::night, std::nullopt, false, S::dark },
        { "plum", Paper::plum, std::nullopt, false, S::dark },
        { "sky", Paper::sky, std::nullopt, false, S::light },
        { "cream, night in the evening", Paper::cream, Paper::night, true, S::dark },
        { "cream, night in the evening, by day", Paper::cream, Paper::night, false, S::light },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DashSnapshot s = sample();
        s.settings.look.paper = row.paper;
        s.settings.look.evening = row.evening;
        s.evening = row.isEvening;
        EXPECT_EQ(cardScene(CardKind::today, s, calendar).value().scheme, row.scheme);
    }
}

TEST_F(CardLayoutTest, WeekDayLabelsKeepClearOfTheFirstEvent)
{
    // "Tmrw 15" in the classic type's heading face is wider than the 250-point day column.
    for (CardType type : CardType::allCases())
        for (CardSize size : { CardSize::regular, CardSize::big }) {
            SCOPED_TRACE((type.rawValueString() + QLatin1Char(' ') + size.rawValueString()).toStdString());
            DashSnapshot s = fullest();
            s.settings.look.type = type;
            s.settings.look.size = size;
            const layout::LayoutResult result = layoutCard(CardKind::week, s);
            const std::vector<QRectF> days = result.frames("week.day");
            const std::vector<QRectF> events = result.frames("week.event");
            // The fullest snapshot gives every shown day two event blocks, so blocks pair with
            // days by index.
            ASSERT_EQ(events.size(), days.size() * 2);
            double firstEvent = events.front().left();
            for (size_t i = 0; i < days.size(); ++i) {
                // The event blocks of every day start in one column, after each day's date.
                EXPECT_NEAR(events[2 * i].left(), firstEvent, 0.01);
                double dateEnd = 0;
                // Text lines in the day's frame that end left of the first event column mark where
                // the date label ends. The label must end at least 10 points before the events
                // start.
                for (const layout::LayoutResult::TextLine& line : result.textsWithin(days[i]))
                    if (line.frame.right() < firstEvent + 1)
                        dateEnd = std::max(dateEnd, line.frame.right());
                EXPECT_GE(firstEvent - dateEnd, 10) << "day " << i;
            }
        }
}
