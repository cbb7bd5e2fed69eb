/*
 * Checks the read-only queries of DashSettings and Channel, together with migrateToScreens and
 * parseWebAddress. Most tests are tables. Each row builds a fresh DashSettings or Channel, sets
 * only the fields under test and checks one query's answer, with SCOPED_TRACE naming the row. Deck
 * cards come from cardWith, and the switched-off cards in these tables show which queries skip
 * such cards and which still find them.
 */
#include "JsonTesting.h"
#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/WebAddress.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

using C = Complication;

// A starter card that differs from DeckCard::fromStarter only in its enabled flag.
DeckCard cardWith(DeckCard::Starter starter, bool enabled = true)
{
    DeckCard card = DeckCard::fromStarter(starter);
    card.enabled = enabled;
    return card;
}

// A dashboard channel with a fresh random id and both trailing optionals empty. Passing nullopt
// gives a channel with no dashboard setup of its own.
Channel dashboardChannel(std::optional<Channel::Dashboard> setup)
{
    return Channel { Uuid::random(), QStringLiteral("C"), Channel::Kind::dashboard(std::move(setup)), {}, {} };
}

} // namespace

TEST(SettingsQueriesTest, ChannelSubtitles)
{
    using S = DeckCard::Starter;
    // Holds older cards plus a deck whose only card is off. The expected subtitle names the older
    // cards, not the switched-off deck card.
    Channel::Dashboard allOff;
    allOff.cards = { CardKind::today, CardKind::week };
    allOff.deck = std::vector<DeckCard> { cardWith(S::today, false) };
    // Four cards with news off: the subtitle counts 3 and names the switched-on ones in deck
    // order.
    Channel::Dashboard three;
    three.deck = std::vector<DeckCard> { cardWith(S::today), cardWith(S::news, false), cardWith(S::weather),
        cardWith(S::picture) };
    // A count of one is written with the singular "card".
    Channel::Dashboard one;
    one.deck = std::vector<DeckCard> { cardWith(S::everything) };
    Channel::Dashboard allInOne;
    allInOne.layout = DashLayout::allInOne;
    Channel::Dashboard noCards;

    struct Row
    {
        Channel channel;
        const char* subtitle;
    };
    const Row rows[] = {
        { dashboardChannel(std::nullopt), "Cards from the Easel" },
        { dashboardChannel(allOff), "Cards: Today, Week ahead" },
        { dashboardChannel(three), "3 cards: Today, Weather, Picture" },
        { dashboardChannel(one), "1 card: Coming up + 1" },
        { dashboardChannel(allInOne), "All in one" },
        { dashboardChannel(noCards), "Cards: " },
        { Channel { Uuid::random(), QStringLiteral("P"),
              Channel::Kind::photos(PhotoSource { PhotoSource::Kind::favorites, {}, QStringLiteral("Favourites") }), {},
              {} },
            "Immich: Favourites" },
        { Channel { Uuid::random(), QStringLiteral("A"), Channel::Kind::pictures(), {}, {} }, "The TV's own pictures" },
        { Channel { Uuid::random(), QStringLiteral("O"), Channel::Kind::off(), {}, {} }, "Screens off" },
    };
    // Each channel's subtitle must match the table text exactly.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.subtitle);
        EXPECT_EQ(row.channel.subtitle(), QString::fromLatin1(row.subtitle));
    }
}

TEST(SettingsQueriesTest, SingleTvSettingsBecomeScreensOnce)
{
    DashSettings frameOnly;
    frameOnly.tvHost = QStringLiteral("192.0.2.5");
    frameOnly.tvMac = QStringLiteral("AA:BB");
    frameOnly.sendToFrame = false;
    // With no channels yet, the migration adds two channels, a Dashboard with no setup of its own
    // followed by an off channel, and one frame screen built from the TV fields.
    frameOnly.migrateToScreens();
    ASSERT_EQ(frameOnly.channels.size(), 2u);
    EXPECT_EQ(frameOnly.channels[0].name, QStringLiteral("Dashboard"));
    EXPECT_FALSE(frameOnly.channels[0].kind.dashboardSetup());
    EXPECT_EQ(frameOnly.channels[1].kind.kindCase(), Channel::Kind::Case::off);
    ASSERT_EQ(frameOnly.screens.size(), 1u);
    const Screen& frame = frameOnly.screens[0];
    // With no tvName the frame screen is called "The Frame"; with tvName "Hall" in the next case,
    // it takes that name.
    EXPECT_EQ(frame.name, QStringLiteral("The Frame"));
    EXPECT_EQ(frame.frameRef(), (FrameRef { QStringLiteral("192.0.2.5"), QString(), QStringLiteral("AA:BB") }));
    // The screen's enabled flag follows sendToFrame, which was set to false.
    EXPECT_FALSE(frame.enabled);
    EXPECT_EQ(frame.defaultChannel, frameOnly.channels[0].id);
    EXPECT_TRUE(frame.schedule.empty());
    EXPECT_EQ(frameOnly.tvHost, QStringLiteral("192.0.2.5")); // the old fields stay

    const DashSettings before = frameOnly;
    // Once channels exist, the migration changes nothing, so running it twice is the same as
    // running it once.
    frameOnly.migrateToScreens();
    EXPECT_EQ(frameOnly, before);

    DashSettings both;
    both.tvHost = QStringLiteral("h");
    both.tvName = QStringLiteral("Hall");
    both.appleTVName = QStringLiteral("Den");
    both.appleTVID = QStringLiteral("T1");
    both.appleTVDevice = QStringLiteral("11:22");
    both.appleTVEnabled = true;
    both.migrateToScreens();
    ASSERT_EQ(both.screens.size(), 2u);
    EXPECT_EQ(both.screens[0].name, QStringLiteral("Hall"));
    EXPECT_EQ(both.screens[1].appleTVRef(),
        (AppleTVRef { QStringLiteral("Den"), QStringLiteral("T1"), QStringLiteral("11:22"), std::nullopt }));
    // The Apple TV screen's enabled flag follows appleTVEnabled, and its reference copies the
    // name, ID and device.
    EXPECT_TRUE(both.screens[1].enabled);
    EXPECT_EQ(both.firstFrameScreen()->id, both.screens[0].id);
    EXPECT_EQ(both.frameScreens().size(), 1u);
    EXPECT_EQ(both.appleTVScreens().size(), 1u);

    DashSettings neither;
    // With no TV fields set, the two channels are still added but no screen is.
    neither.migrateToScreens();
    EXPECT_EQ(neither.channels.size(), 2u);
    EXPECT_TRUE(neither.screens.empty());
    EXPECT_FALSE(neither.firstFrameScreen());

    DashSettings oneChannel;
    oneChannel.tvHost = QStringLiteral("h");
    // A channel list that is already filled stops the migration, even though tvHost is set.
    oneChannel.channels = { dashboardChannel(std::nullopt) };
    oneChannel.migrateToScreens();
    EXPECT_EQ(oneChannel.channels.size(), 1u);
    EXPECT_TRUE(oneChannel.screens.empty());
}

TEST(SettingsQueriesTest, ChannelLookupTakesTheFirstMatch)
{
    DashSettings settings;
    Channel first = dashboardChannel(std::nullopt);
    // The twin copies the id, so two channels match, and the lookup must return the first.
    Channel twin = first;
    twin.name = QStringLiteral("Twin");
    settings.channels = { first, twin };
    EXPECT_EQ(settings.channelWithID(first.id)->name, first.name);
    // An empty id matches no channel.
    EXPECT_FALSE(settings.channelWithID(std::nullopt));
    EXPECT_FALSE(settings.channelWithID(Uuid::random()));
}

TEST(SettingsQueriesTest, ActiveCardsSlideshowAndPace)
{
    struct Row
    {
        const char* name;
        int cards; // switched-on deck cards
        DashLayout layout;
        int refresh;
        std::optional<int> slideshow; // with `auto`
        std::optional<int> pace; // with `auto`
    };
    // In the separate rows, the pace is refresh minutes divided by switched-on cards, rounded down
    // (30/7 gives 4, 59/4 gives 14), with 30 for one card or none and at least 1 (0/3 gives 1).
    // The automatic slideshow gives 15 or 60 when the division lands exactly on one (30/2, 60/4,
    // 120/2) and 3 otherwise (30/3, 59/4). It gives none for a separate layout with one card or
    // none.
    const Row rows[] = {
        { "default", 2, DashLayout::separate, 30, 15, 15 },
        { "three cards", 3, DashLayout::separate, 30, 3, 10 },
        { "seven cards", 7, DashLayout::separate, 30, 3, 4 },
        { "one card", 1, DashLayout::separate, 30, std::nullopt, 30 },
        { "no card", 0, DashLayout::separate, 30, std::nullopt, 30 },
        { "slow", 2, DashLayout::separate, 120, 60, 60 },
        { "four of an hour", 4, DashLayout::separate, 60, 15, 15 },
        { "four of 59 minutes", 4, DashLayout::separate, 59, 3, 14 },
        { "fourteen cards", 14, DashLayout::allInOne, 30, 3, 2 },
        { "pictures", 1, DashLayout::pictures, 30, 3, 5 },
        { "no refresh", 3, DashLayout::separate, 0, 3, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DashSettings settings;
        settings.layout = row.layout;
        settings.refreshMinutes = row.refresh;
        // The deck always holds at least one card. For the zero-card row it holds a single
        // switched-off card, so "no card" means none switched on rather than an empty deck.
        settings.deck.assign(std::size_t(std::max(row.cards, 1)), cardWith(DeckCard::Starter::today, row.cards > 0));
        EXPECT_EQ(settings.slideshowMinutes(), row.slideshow);
        EXPECT_EQ(settings.appleTVPaceMinutes(), row.pace);
    }

    DashSettings settings;
    settings.deck.assign(14, cardWith(DeckCard::Starter::today));
    // Fourteen switched-on cards map to the whole glanceKinds list.
    EXPECT_EQ(settings.activeCardKinds(), CardKind::glanceKinds());
    settings.layout = DashLayout::pictures;
    // The pictures layout ignores the deck and gives pictureKinds.
    EXPECT_EQ(settings.activeCardKinds(), CardKind::pictureKinds());
    settings.layout = DashLayout::separate;
    settings.deck = { cardWith(DeckCard::Starter::today), cardWith(DeckCard::Starter::week, false),
        cardWith(DeckCard::Starter::news) };
    // A card's kind comes from its position: the switched-off second card is skipped, but the
    // third card still becomes glance3.
    EXPECT_EQ(settings.activeCardKinds(), (std::vector<CardKind> { CardKind::glance1, CardKind::glance3 }));

    struct Fixed
    {
        SlideshowChoice slideshow;
        AppleTVPace pace;
        std::optional<int> minutes, paceMinutes;
    };
    // Fixed choices give their own minutes whatever the deck holds; "off" and "tv" give no
    // minutes.
    for (Fixed row : { Fixed { SlideshowChoice::three, AppleTVPace::one, 3, 1 },
             Fixed { SlideshowChoice::fifteen, AppleTVPace::five, 15, 5 },
             Fixed { SlideshowChoice::hour, AppleTVPace::thirty, 60, 30 },
             Fixed { SlideshowChoice::off, AppleTVPace::tv, std::nullopt, std::nullopt } }) {
        settings.slideshow = row.slideshow;
        settings.appleTVPace = row.pace;
        EXPECT_EQ(settings.slideshowMinutes(), row.minutes);
        EXPECT_EQ(settings.appleTVPaceMinutes(), row.paceMinutes);
    }
}

TEST(SettingsQueriesTest, QuietHoursByTheHour)
{
    const LocalCalendar calendar(QStringLiteral("America/New_York"), QStringLiteral("en_US"));
    // Takes the date straight out of calendar.date's optional, so every hour and minute in the
    // table must exist on that day.
    const auto at = [&](int hour, int minute) { return *calendar.date(2026, 3, 8, hour, minute); };
    struct Row
    {
        bool on;
        int start, end;
        int hour, minute;
        bool quiet;
    };
    // The start hour is included and the end hour is not: 1–5 is quiet at 1:00 and 4:59 but not at
    // 0:59 or 5:00. A 23–6 span runs past midnight, switching quiet hours off wins, and 8–8 is not
    // quiet at 8:30.
    const Row rows[] = {
        { true, 1, 5, 0, 59, false }, { true, 1, 5, 1, 0, true }, { true, 1, 5, 4, 59, true },
        { true, 1, 5, 5, 0, false }, { true, 23, 6, 23, 0, true }, { true, 23, 6, 5, 59, true },
        { true, 23, 6, 6, 0, false }, { true, 23, 6, 12, 0, false }, { false, 23, 6, 23, 30, false },
        { true, 8, 8, 8, 30, false }, { true, 1, 5, 3, 0, true }, // 03:00 on a day when 02:00 is skipped
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.start << "-" << row.end << " at " << row.hour << ":" << row.minute);
        DashSettings settings;
        settings.quietHours = row.on;
        settings.quietStart = row.start;
        settings.quietEnd = row.end;
        EXPECT_EQ(settings.isQuiet(at(row.hour, row.minute), calendar), row.quiet);
    }
}

TEST(SettingsQueriesTest, ScreensSwitchedOn)
{
    DashSettings settings;
    // A frame screen with an empty address does not count as on, even when enabled.
    settings.screens = { Screen {
        Uuid::random(), QStringLiteral("No address"), Screen::Kind::frame(FrameRef()), true, {}, Uuid::random() } };
    EXPECT_FALSE(settings.anyFrameScreenOn());
    EXPECT_FALSE(settings.anyAppleTVScreenOn());
    settings.screens.push_back(Screen { Uuid::random(), QStringLiteral("Den"),
        Screen::Kind::appleTV(AppleTVRef { QStringLiteral("Den"), {}, {}, {} }), false, {}, Uuid::random() });
    // An Apple TV screen that is switched off does not count as on.
    EXPECT_FALSE(settings.anyAppleTVScreenOn());
    settings.screens[1].enabled = true;
    // Enabling the Apple TV screen and giving the frame an address makes both queries true.
    settings.screens[0].kind = Screen::Kind::frame(FrameRef { QStringLiteral("192.0.2.5"), {}, {} });
    EXPECT_TRUE(settings.anyAppleTVScreenOn());
    EXPECT_TRUE(settings.anyFrameScreenOn());
}

TEST(SettingsQueriesTest, WebPagesBehindCardKinds)
{
    const auto page = [](const char* name, bool on) {
        return WebSlide { Uuid::random(), QString::fromLatin1(name), QString(), on, 30 };
    };
    DashSettings settings;
    // A web card with its slide removed; the next one is switched off but keeps its slide.
    DeckCard webWithout = cardWith(DeckCard::Starter::web);
    webWithout.web.reset();
    DeckCard webWith = cardWith(DeckCard::Starter::web, false);
    settings.deck = { cardWith(DeckCard::Starter::today), webWithout, webWith };
    settings.webSlides = { page("A", true), page("B", false), page("C", true) };

    // glance1 is the today card, which has no slide. glance4 lies past the end of the three-card
    // deck.
    EXPECT_FALSE(settings.webSlideForKind(CardKind::glance1));
    EXPECT_FALSE(settings.webSlideForKind(CardKind::glance2)); // the legacy list is not asked
    // The deck card's slide is found even though the card is switched off.
    EXPECT_EQ(settings.webSlideForKind(CardKind::glance3), webWith.web);
    EXPECT_FALSE(settings.webSlideForKind(CardKind::glance4));
    // web1 and web2 take the switched-on slides of the older list in order, skipping B, so they
    // give A then C. web3 finds nothing because only two slides are on.
    EXPECT_EQ(settings.webSlideForKind(CardKind::web1)->name, QStringLiteral("A"));
    EXPECT_EQ(settings.webSlideForKind(CardKind::web2)->name, QStringLiteral("C"));
    EXPECT_FALSE(settings.webSlideForKind(CardKind::web3));
    EXPECT_FALSE(settings.webSlideForKind(CardKind::today));

    const auto pairs = settings.deckByKind();
    // Only the two web cards are paired, keyed by position as glance2 and glance3, and the
    // switched-off one is included.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, CardKind::glance2);
    EXPECT_EQ(pairs[1].first, CardKind::glance3);
    EXPECT_EQ(pairs[1].second, webWith);
}

TEST(SettingsQueriesTest, OptionsOfACardKind)
{
    DashSettings settings;
    // A kind with no stored setup gets a default CardSetup; the map is keyed by the kind's name,
    // so storing "month" affects only month.
    const CardSetup fallback = settings.setupForKind(CardKind::month);
    EXPECT_EQ(fallback, CardSetup());
    EXPECT_FALSE(fallback.qr);
    EXPECT_FALSE(fallback.detailed);
    CardSetup month;
    month.detailed = true;
    settings.cardSetups[QStringLiteral("month")] = month;
    EXPECT_TRUE(settings.setupForKind(CardKind::month).detailed);
    EXPECT_FALSE(settings.setupForKind(CardKind::week).detailed);
}

TEST(SettingsQueriesTest, WebAddresses)
{
    struct Row
    {
        QString text;
        bool ok;
    };
    // Surrounding whitespace and an upper-case scheme are accepted. Only http and https pass, and
    // there must be a host after the scheme.
    const Row rows[] = {
        { QStringLiteral("  HTTPS://Example.org/page?x=1\n"), true },
        { QStringLiteral("http://192.0.2.5:8080/"), true },
        { QStringLiteral("ftp://example.org"), false },
        { QStringLiteral("example.org"), false },
        { QStringLiteral("https://"), false },
        { QStringLiteral("file:///etc/passwd"), false },
        { QStringLiteral(""), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const auto url = parseWebAddress(row.text);
        EXPECT_EQ(url.has_value(), row.ok);
        if (url) {
            // Every accepted address has a host.
            EXPECT_FALSE(url->host().isEmpty());
        }
    }
}

TEST(SettingsQueriesTest, DeckCardsBehindGlanceKinds)
{
    DashSettings settings;
    // Giving the settings face a sun corner makes it differ from the deck cards' faces, so each
    // fallback can be told apart.
    settings.face.corner = C::sun;
    DeckCard off = cardWith(DeckCard::Starter::news, false);
    settings.deck = { cardWith(DeckCard::Starter::today), off };

    EXPECT_EQ(settings.deckCardForKind(CardKind::glance2), off); // switched off, still found
    // There is no third card, so glance3 finds nothing.
    EXPECT_FALSE(settings.deckCardForKind(CardKind::glance3));
    EXPECT_FALSE(settings.deckCardForKind(CardKind::today));
    // A kind outside the glances gets the default frosted style, while glance1 takes the today
    // starter's photo style.
    EXPECT_EQ(settings.styleForGlanceKind(CardKind::today), GlanceStyle::frosted);
    EXPECT_EQ(settings.styleForGlanceKind(CardKind::glance1), GlanceStyle::photo);
    // With no deck card behind glance3, the settings face is used.
    EXPECT_EQ(settings.faceForGlanceKind(CardKind::glance3), settings.face);

    const auto faces = settings.facesForCards(
        std::vector<CardKind> { CardKind::today, CardKind::glance3, CardKind::glance1, CardKind::glance1 });
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_EQ(faces[0], settings.face);
    EXPECT_EQ(faces[1], settings.deck[0].face);
    EXPECT_EQ(faces[2], settings.deck[0].face);
    EXPECT_EQ(settings.facesForCards().size(), 1u); // the active kinds: only the first card is on
}

TEST(SettingsQueriesTest, OlderLayoutBecomesADeck)
{
    DashSettings settings;
    settings.layout = DashLayout::allInOne;
    settings.glanceStyle = GlanceStyle::grid;
    settings.glanceStyles[QStringLiteral("glance3")] = GlanceStyle::wall;
    GlanceFace special;
    special.corner = C::todoCount;
    settings.glanceFaces[QStringLiteral("glance1")] = special;
    CardSetup withLook;
    withLook.look = CardLook { Paper::sky, {}, Ink::teal, CardType::classic, CardSize::big, Finish::none };
    withLook.rain = false;
    settings.cardSetups[QStringLiteral("glance3")] = withLook;
    // The glance count is clamped to 1–12: 0 and -4 give one card, 40 gives twelve.
    for (auto [count, cards] : { std::pair { 0, 1u }, { 1, 1u }, { -4, 1u }, { 3, 3u }, { 40, 12u } }) {
        settings.glanceCount = count;
        EXPECT_EQ(settings.deckFromLegacyCards().size(), cards) << count;
    }
    settings.glanceCount = 3;
    const auto deck = settings.deckFromLegacyCards();
    // glance1 takes its stored face. glance2 falls back to the settings face and the overall
    // style. glance3 takes its own style and the look stored for it.
    EXPECT_EQ(deck[0].face, special);
    EXPECT_EQ(deck[1].face, settings.face);
    EXPECT_EQ(deck[1].style, GlanceStyle::grid);
    EXPECT_EQ(deck[2].style, GlanceStyle::wall);
    EXPECT_EQ(deck[2].look, withLook.look);
    EXPECT_EQ(deck[2].options, CardSetup()); // the stored switches are not taken over
    // glance12 has no entry in glanceStyles, so it falls back to the overall grid style.
    EXPECT_EQ(DeckCard::fromLegacyGlance(99, settings).style, GlanceStyle::grid); // clamped to glance12

    settings.layout = DashLayout::separate;
    // Separate layout: the repeated today and the glance2 entry fall away, leaving one card each
    // for today and news, with today first although news is listed first.
    settings.cards = { CardKind::news, CardKind::today, CardKind::today, CardKind::glance2 };
    const auto separate = settings.deckFromLegacyCards();
    ASSERT_EQ(separate.size(), 2u);
    EXPECT_EQ(separate[0].face.slotList, std::vector<Complication> { C::today });
    EXPECT_EQ(separate[1].face.slotList, std::vector<Complication> { C::news });
    settings.cards.clear();
    // An empty card list gives the default deck.
    EXPECT_EQ(settings.deckFromLegacyCards(), DeckCard::defaultDeck());
}

TEST(SettingsQueriesTest, CardForOneOlderKind)
{
    DashSettings settings;
    settings.imagePlacement = ImagePlacement::plain;
    CardSetup weather;
    weather.countdowns = false;
    weather.look = CardLook { Paper::night, {}, Ink::berry, CardType::poster, CardSize::cozy, Finish::mat };
    weather.rain = false;
    settings.cardSetups[QStringLiteral("weather")] = weather;

    const DeckCard card = DeckCard::fromLegacyKind(CardKind::weather, settings);
    // The plain placement gives the weather card the paper style. Its face takes the weather
    // corner and forecast slot.
    EXPECT_EQ(card.style, GlanceStyle::paper);
    EXPECT_EQ(card.face.corner, C::weather);
    EXPECT_EQ(card.face.slotList, std::vector<Complication> { C::forecast });
    EXPECT_EQ(card.face.footLeft, C::none);
    EXPECT_EQ(card.face.footRight, C::updated);
    EXPECT_EQ(card.look, weather.look);
    // The stored look moves onto the card itself and is cleared from its options, while the rain
    // switch is carried over.
    EXPECT_FALSE(card.options.look);
    EXPECT_FALSE(card.options.rain);

    settings.imagePlacement = ImagePlacement::alongside;
    settings.weatherOnCards = false;
    const DeckCard photo = DeckCard::fromLegacyKind(CardKind::photo, settings);
    // With the alongside placement the photo card becomes a picture card. Because weatherOnCards
    // is off, it has no corner and no slots.
    EXPECT_EQ(photo.style, GlanceStyle::picture);
    EXPECT_TRUE(photo.face.slotList.empty());
    EXPECT_EQ(photo.face.corner, C::none);
    EXPECT_EQ(DeckCard::fromLegacyKind(CardKind::todo, settings).style, GlanceStyle::alongside);
}
