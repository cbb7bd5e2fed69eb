/*
 * Tests the model's fixed vocabularies: card kinds, slideshow and pace choices, themes, colours,
 * glance styles and web refresh labels. They check that raw texts parse only when exact, that
 * every case round-trips through its raw text and JSON, and the titles, symbols, groups and labels
 * each case yields.
 */
#include "JsonTesting.h"
#include "TessiroKorvel/model/AppleTVPace.h"
#include "TessiroKorvel/model/CardKind.h"
#include "TessiroKorvel/model/CardTheme.h"
#include "TessiroKorvel/model/GlanceStyle.h"
#include "TessiroKorvel/model/SlideshowChoice.h"
#include "TessiroKorvel/model/TessiroColor.h"
#include "TessiroKorvel/model/WebSlide.h"

using namespace korvel;
using namespace korvel::testing;

TEST(VocabularyTest, ParsingIsExact)
{
    struct Row
    {
        const char16_t* text;
        std::optional<CardKind> kind;
    };
    // Parsing is case-sensitive, trims nothing and knows only glance1 to glance12, so "glance0"
    // and "glance13" fail like the empty string.
    const Row rows[] = {
        { u"glance12", CardKind::glance12 },
        { u"today", CardKind::today },
        { u"web6", CardKind::web6 },
        { u"Glance1", std::nullopt },
        { u"glance13", std::nullopt },
        { u"", std::nullopt },
        { u" today", std::nullopt },
        { u"today ", std::nullopt },
        { u"glance0", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.text).toStdString());
        EXPECT_EQ(CardKind::fromRawValue(QString::fromUtf16(row.text)), row.kind);
    }
    // All 31 kinds must read back from their own raw text, so each kind needs a raw text no other
    // kind uses.
    ASSERT_EQ(CardKind::allCases().size(), 31u);
    for (CardKind kind : CardKind::allCases())
        EXPECT_EQ(CardKind::fromRawValue(kind.rawValueString()), kind);
}

TEST(VocabularyTest, NumberedRawTextsAreNotCaseNames)
{
    // These types store numbers or "auto" as raw text, not their case names: hour is "60", and
    // neither "hour" nor "one" parses.
    EXPECT_EQ(SlideshowChoice(SlideshowChoice::hour).rawValueString(), QStringLiteral("60"));
    EXPECT_EQ(SlideshowChoice(SlideshowChoice::automatic).rawValueString(), QStringLiteral("auto"));
    EXPECT_FALSE(SlideshowChoice::fromRawValue(u"hour"));
    EXPECT_EQ(SlideshowChoice::fromRawValue(u"3"), SlideshowChoice::three);
    EXPECT_EQ(AppleTVPace(AppleTVPace::one).rawValueString(), QStringLiteral("1"));
    EXPECT_FALSE(AppleTVPace::fromRawValue(u"one"));
    EXPECT_EQ(AppleTVPace::fromRawValue(u"auto"), AppleTVPace::automatic);
    EXPECT_EQ(CardTheme::fromRawValue(u"auto"), CardTheme::automatic);
    // JSON carries the raw text as a string, so fifteen encodes as "15".
    EXPECT_EQ(compact(SlideshowChoice(SlideshowChoice::fifteen)), "\"15\"");

    struct Row
    {
        AppleTVPace pace;
        const char* label;
    };
    for (Row row : { Row { AppleTVPace::tv, "As set on the TV" }, Row { AppleTVPace::automatic, "Auto" },
             Row { AppleTVPace::one, "1 min" }, Row { AppleTVPace::thirty, "30 min" } }) {
        EXPECT_EQ(row.pace.label(), QString::fromLatin1(row.label));
    }
}

TEST(VocabularyTest, EnumerationsReadOnlyTheirOwnTexts)
{
    EXPECT_EQ(decode<TessiroColor>("\"plum\""), TessiroColor::plum);
    // Only the exact lowercase JSON string decodes; other case, unknown names, numbers, null and
    // arrays all fail.
    for (const char* bad : { "\"Plum\"", "\"crimson\"", "3", "null", "[\"plum\"]" }) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(decodeError<TessiroColor>(bad).has_value());
    }
    // The error kinds differ: an unknown string is dataCorrupted, while a value of the wrong JSON
    // type is typeMismatch.
    EXPECT_EQ(decodeError<CardKind>("\"glance13\"")->kind(), JsonError::Kind::dataCorrupted);
    EXPECT_EQ(decodeError<CardKind>("7")->kind(), JsonError::Kind::typeMismatch);
}

TEST(VocabularyTest, CardKindTitlesSymbolsAndGroups)
{
    struct Row
    {
        CardKind kind;
        const char* title;
        const char* symbol;
        bool glance, picture, web;
        std::optional<int> position;
    };
    // Kinds outside the three numbered groups have no position; grouped kinds give their number
    // within the group, and the glance and web rows share one symbol per group.
    const Row rows[] = {
        { CardKind::today, "Today", "list.bullet.rectangle", false, false, false, std::nullopt },
        { CardKind::todo, "To-do", "checklist", false, false, false, std::nullopt },
        { CardKind::week, "Week ahead", "calendar", false, false, false, std::nullopt },
        { CardKind::photo, "Photo + date", "photo", false, false, false, std::nullopt },
        { CardKind::glance1, "Card 1", "rectangle.lefthalf.inset.filled", true, false, false, 1 },
        { CardKind::glance10, "Card 10", "rectangle.lefthalf.inset.filled", true, false, false, 10 },
        { CardKind::picture6, "Photo 6", "photo.fill", false, true, false, 6 },
        { CardKind::web1, "Web slide 1", "globe", false, false, true, 1 },
        { CardKind::web2, "Web slide 2", "globe", false, false, true, 2 },
        { CardKind::web6, "Web slide 6", "globe", false, false, true, 6 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(row.kind.title(), QString::fromLatin1(row.title));
        EXPECT_EQ(row.kind.symbolName(), QString::fromLatin1(row.symbol));
        EXPECT_EQ(row.kind.isGlance(), row.glance);
        EXPECT_EQ(row.kind.isPicture(), row.picture);
        EXPECT_EQ(row.kind.isWeb(), row.web);
        EXPECT_EQ(row.kind.positionInGroup(), row.position);
    }
    EXPECT_EQ(CardKind::glanceKinds().size(), 12u);
    EXPECT_EQ(CardKind::glanceKinds().back(), CardKind::glance12);
    EXPECT_EQ(CardKind::pictureKinds().front(), CardKind::picture1);
    EXPECT_EQ(CardKind::webKinds().size(), 6u);
    // glanceKind maps a number from 1 to 12 to its kind and gives nothing outside that range.
    EXPECT_EQ(CardKind::glanceKind(3), CardKind::glance3);
    EXPECT_FALSE(CardKind::glanceKind(13));
    EXPECT_FALSE(CardKind::glanceKind(0));
}

TEST(VocabularyTest, NonWebStylesLeaveOutOnlyWeb)
{
    // Eight styles remain once web is left out, running from paper to picture.
    const auto& styles = GlanceStyle::nonWebStyles();
    ASSERT_EQ(styles.size(), 8u);
    EXPECT_EQ(styles.front(), GlanceStyle::paper);
    EXPECT_EQ(styles.back(), GlanceStyle::picture);
    EXPECT_EQ(std::count(styles.begin(), styles.end(), GlanceStyle(GlanceStyle::web)), 0);
}

TEST(VocabularyTest, RefreshLabels)
{
    struct Row
    {
        int minutes;
        const char* label;
    };
    // Under 60 minutes the label counts minutes; from 60 on it counts whole hours rounded down, so
    // 90 and 119 both read "Every 1 h".
    for (Row row :
        { Row { 30, "Every 30 min" }, Row { 59, "Every 59 min" }, Row { 60, "Every 1 h" }, Row { 90, "Every 1 h" },
            Row { 119, "Every 1 h" }, Row { 120, "Every 2 h" }, Row { 1440, "Every 24 h" } }) {
        SCOPED_TRACE(row.minutes);
        EXPECT_EQ(WebSlide::paceLabel(row.minutes), QString::fromLatin1(row.label));
    }
}
