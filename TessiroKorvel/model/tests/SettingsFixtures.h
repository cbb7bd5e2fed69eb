/*
 * Builds one DashSettings value for the round-trip, equality and failure tests. It starts from the
 * defaults under a fixed UTC/de_DE calendar, then overwrites every field and fills every optional.
 * Several fields depend on others: the screens point at channel ids and copy the TV fields set
 * earlier, and the card setup and swatch reuse s.look. This makes the order of the assignments
 * matter. Ids come from Uuid::random, so two calls give unequal values, and equality checks
 * compare copies of one result instead.
 */
#pragma once

#include "TessiroKorvel/model/DashSettings.h"

namespace korvel::testing {

// A settings value with every field away from its default and every optional set.
inline DashSettings richSettings()
{
    // The de_DE defaults use celsius, so setting fahrenheit below is a real change from the
    // default.
    DashSettings s = DashSettings::defaults(LocalCalendar(QStringLiteral("UTC"), QStringLiteral("de_DE")));
    s.tvHost = QStringLiteral("192.0.2.5");
    s.tvName = QStringLiteral("Hall");
    s.tvMac = QStringLiteral("AA:BB:CC:DD:EE:FF");
    s.showNewCard = false;
    s.sendToFrame = false;
    s.appleTVEnabled = true;
    s.appleTVName = QStringLiteral("Den");
    s.appleTVID = QStringLiteral("T1");
    s.appleTVDevice = QStringLiteral("11:22");
    s.appleTVShowNew = false;
    s.appleTVPace = AppleTVPace::ten;
    s.calendarIDs = { QStringLiteral("cal-1"), QStringLiteral("cal-2") };
    s.busyCalendarIDs = { QStringLiteral("cal-2") };
    s.subscriptions = { ICSSubscription { Uuid::random(), QStringLiteral("School"), QStringLiteral("webcal://s"), false,
        true, QStringLiteral("#112233"), true } };
    // The written document must hold this same number as the countdown's date.
    s.countdowns = { Countdown { Uuid::random(), QStringLiteral("Holiday"), Moment::fromReference(812345678.901) } };
    s.todoListIDs = { QStringLiteral("list-1") };
    s.showAssignees = false;
    s.people = { TodoPerson { Uuid::random(), QStringLiteral("Zoë"), QStringLiteral("#8E5AB5") } };
    // A dashboard setup with its cards, face, glance faces and deck all set, so a channel's nested
    // optionals get written too.
    Channel::Dashboard own;
    own.cards = { CardKind::week };
    own.face = GlanceFace();
    own.glanceFaces = std::map<QString, GlanceFace> { { QStringLiteral("glance1"), GlanceFace() } };
    own.deck = std::vector<DeckCard> { DeckCard::fromStarter(DeckCard::Starter::news) };
    // The second channel leaves its two trailing optionals empty, so the document holds a channel
    // with them set and one without.
    s.channels = {
        Channel {
            Uuid::random(), QStringLiteral("Own"), Channel::Kind::dashboard(own), TessiroColor::teal, Uuid::random() },
        Channel { Uuid::random(), QStringLiteral("Photos"),
            Channel::Kind::photos(
                PhotoSource { PhotoSource::Kind::person, QStringLiteral("P"), QStringLiteral("Gran") }),
            std::nullopt, std::nullopt },
    };
    // The channels must already be assigned: each screen takes channel ids from them, and the
    // frame screen copies the tvHost, tvName and tvMac set above.
    s.screens = {
        Screen { Uuid::random(), QStringLiteral("Hall"), Screen::Kind::frame(FrameRef { s.tvHost, s.tvName, s.tvMac }),
            true, { Slot { Uuid::random(), { 2, 3, 4 }, 7 * 60, s.channels[1].id } }, s.channels[0].id },
        Screen { Uuid::random(), QStringLiteral("Den"),
            Screen::Kind::appleTV(AppleTVRef { QStringLiteral("Den"), QStringLiteral("T1"), QString(), std::nullopt }),
            false, {}, s.channels[1].id },
    };
    s.wakeAndSleep = false;
    s.newsFeeds
        = { NewsFeed { Uuid::random(), QStringLiteral("Local"), QStringLiteral("https://n.example/rss"), true } };
    s.newsCount = 9;
    s.webSlides
        = { WebSlide { Uuid::random(), QStringLiteral("Tides"), QStringLiteral("https://t.example"), true, 60 } };
    s.place = WeatherPlace { QStringLiteral("Berlin"), QStringLiteral("Germany"), 52.52, 13.405 };
    s.tempUnit = TempUnit::fahrenheit;
    s.weatherOnCards = false;
    s.imageSource = ImageSourceKind::immich;
    s.imageFolder = QStringLiteral("/home/u/Pictures/Frame");
    // The length 13 (4 raw bytes + 9 characters of " bookmark") is passed explicitly because the
    // data starts with a zero byte, which would otherwise end the string at once.
    s.imageFolderBookmark = QByteArray("\x00\x01\xfe\xff bookmark", 13);
    s.photosAlbumID = QStringLiteral("album-1");
    s.photosAlbumName = QStringLiteral("Summer");
    s.imagePlacement = ImagePlacement::alongside;
    s.immichServer = QStringLiteral("https://immich.example");
    s.immichAccount = QStringLiteral("me@example.org");
    s.immichAll = true;
    s.immichFavorites = true;
    s.immichAlbums = { ImmichChoice { QStringLiteral("a1"), QStringLiteral("Trip") } };
    s.immichPeople = { ImmichChoice { QStringLiteral("p1"), QStringLiteral("Gran") } };
    s.immichPhotoIDs = { QStringLiteral("x1"), QStringLiteral("x2") };
    s.immichLandscape = false;
    s.cards = { CardKind::news, CardKind::glance3 };
    s.layout = DashLayout::allInOne;
    s.glanceCount = 5;
    s.glanceVeil = 0.35;
    s.glanceStyle = GlanceStyle::grid;
    s.glanceStyles = { { QStringLiteral("glance2"), GlanceStyle::wall } };
    s.refreshMinutes = 45;
    s.slideshow = SlideshowChoice::hour;
    s.slideshowShuffle = true;
    s.autoPush = false;
    s.quietHours = false;
    s.quietStart = 22;
    s.quietEnd = 7;
    s.privacy = PrivacyMode::busy;
    s.theme = CardTheme::automatic;
    // Assigned before the card setup and the swatch, which both copy it.
    s.look = CardLook { Paper::plum, Paper::night, Ink::leaf, CardType::poster, CardSize::big, Finish::grain };
    CardSetup setup;
    setup.look = s.look;
    setup.monthOffset = 1;
    s.cardSetups = { { QStringLiteral("month"), setup } };
    s.swatchBook = { NamedLook { Uuid::random(), QStringLiteral("Dusk"), s.look } };
    // Again two cards, as in the default deck, but with different starters, so only the contents
    // differ.
    s.deck = { DeckCard::fromStarter(DeckCard::Starter::everything), DeckCard::fromStarter(DeckCard::Starter::web) };
    s.face.corner = Complication::sun;
    s.glanceFaces = { { QStringLiteral("glance4"), GlanceFace() } };
    return s;
}

} // namespace korvel::testing
