/*
 * Tests seenThroughChannel, which turns the receiver's dashboard settings into what a given
 * channel shows. A dashboard channel with its own setup replaces the card list, glance layout,
 * face and deck, and a saved swatch-book look overrides every card's look. A photos channel
 * rewrites only the Immich choices, image source and layout. Pictures, off and plain dashboard
 * channels change nothing. The helpers fill every overridable part of the settings so that any
 * takeover is visible.
 */
#include "TessiroKorvel/model/ChannelView.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

CardLook lookOn(Paper paper)
{
    CardLook look;
    look.paper = paper;
    return look;
}

// Settings whose global setup is full, so anything the view takes over from it shows.
DashSettings busySettings()
{
    DashSettings settings = DashSettings::defaults();
    // One glance style, a face with a sun corner, a global look, a per-card look on month and a
    // deck look are all set, so each can be seen to be cleared or kept.
    settings.glanceStyles = { { QStringLiteral("glance1"), GlanceStyle::wall } };
    GlanceFace face;
    face.corner = Complication::sun;
    settings.glanceFaces = { { QStringLiteral("glance1"), face } };
    settings.face = face;
    settings.look = lookOn(Paper::linen);
    CardSetup setup;
    setup.look = lookOn(Paper::blush);
    setup.detailed = true;
    settings.cardSetups = { { QStringLiteral("month"), setup } };
    settings.deck[0].look = lookOn(Paper::sage);
    settings.immichAlbums = { ImmichChoice { QStringLiteral("a1"), QStringLiteral("Summer") } };
    settings.immichPhotoIDs = { QStringLiteral("p1") };
    settings.immichFavorites = true;
    settings.swatchBook = { NamedLook { Uuid::random(), QStringLiteral("Dusk"), lookOn(Paper::plum) } };
    return settings;
}

// Without lookID the channel carries no saved look.
Channel channelOf(Channel::Kind kind, std::optional<QUuid> lookID = std::nullopt)
{
    Channel channel;
    channel.name = QStringLiteral("Channel");
    channel.kind = std::move(kind);
    channel.lookID = lookID;
    return channel;
}

PhotoSource source(PhotoSource::Kind kind, std::optional<QString> ref)
{
    PhotoSource s;
    s.kind = kind;
    s.ref = std::move(ref);
    // Every source is named "Grandpa". An album source passes this name on as its album title, as
    // the final check of the photos test shows.
    s.name = QStringLiteral("Grandpa");
    return s;
}

} // namespace

TEST(ChannelViewTest, OwnSetupReplacesTheGlobalOneWhole)
{
    const DashSettings settings = busySettings();
    Channel::Dashboard setup;
    setup.cards = { CardKind::todo, CardKind::news };
    setup.layout = DashLayout::separate;
    setup.glanceStyle = GlanceStyle::grid;
    setup.glanceCount = 2;
    const DashSettings view = seenThroughChannel(settings, channelOf(Channel::Kind::dashboard(setup)));

    EXPECT_EQ(view.cards, setup.cards);
    EXPECT_EQ(view.glanceStyle, GlanceStyle::grid);
    EXPECT_EQ(view.glanceCount, 2);
    // The receiver's per-glance styles and faces are dropped because the setup gives none. The
    // face is then rebuilt from the channel's card list together with the receiver's
    // weatherOnCards flag.
    EXPECT_TRUE(view.glanceStyles.empty());
    EXPECT_TRUE(view.glanceFaces.empty());
    EXPECT_EQ(view.face, GlanceFace::fromLegacyCards(setup.cards, settings.weatherOnCards));
    // The deck comes from the channel's own card list: a to-do card, then a news card.
    ASSERT_EQ(view.deck.size(), 2u);
    EXPECT_EQ(view.deck[0].plainKind(), CardKind(CardKind::todo));
    EXPECT_EQ(view.deck[1].plainKind(), CardKind(CardKind::news));
    // Everything else is the receiver's.
    EXPECT_EQ(view.look, settings.look);
    EXPECT_EQ(view.cardSetups, settings.cardSetups);
    EXPECT_EQ(view.immichAlbums, settings.immichAlbums);
    EXPECT_EQ(view.refreshMinutes, settings.refreshMinutes);

    // A setup with a face and a deck of its own keeps them.
    setup.face = GlanceFace();
    setup.deck = std::vector<DeckCard> { DeckCard::fromStarter(DeckCard::Starter::everything) };
    // Per-glance styles from the setup are taken whole, in place of the receiver's glance1 wall
    // style.
    setup.glanceStyles = std::map<QString, GlanceStyle> { { QStringLiteral("glance1"), GlanceStyle::photo } };
    const DashSettings own = seenThroughChannel(settings, channelOf(Channel::Kind::dashboard(setup)));
    EXPECT_EQ(own.deck, *setup.deck);
    EXPECT_EQ(own.face, GlanceFace());
    EXPECT_EQ(own.glanceStyles, *setup.glanceStyles);
}

TEST(ChannelViewTest, SavedLookGovernsEveryCardOfADashboardChannel)
{
    const DashSettings settings = busySettings();
    const QUuid dusk = settings.swatchBook[0].id;

    // A dashboard channel with no setup and one with an empty setup both take the saved look.
    // Dusk's plum paper becomes the global look, and every per-card and deck look is cleared so
    // nothing overrides it. Other card options, such as detailed, survive.
    for (const Channel& channel : { channelOf(Channel::Kind::dashboard(), dusk),
             channelOf(Channel::Kind::dashboard(Channel::Dashboard {}), dusk) }) {
        const DashSettings view = seenThroughChannel(settings, channel);
        EXPECT_EQ(view.look.paper, Paper::plum);
        for (const auto& [kind, setup] : view.cardSetups) {
            EXPECT_FALSE(setup.look.has_value()) << kind.toStdString();
            EXPECT_EQ(setup.detailed, settings.cardSetups.at(kind).detailed);
        }
        for (const DeckCard& card : view.deck)
            EXPECT_FALSE(card.look.has_value());
    }

    // A look id that names nothing in the swatch book, a built-in one included, changes nothing.
    for (const QUuid& unknown : { Uuid::random(), NamedLook::builtIns()[0].id }) {
        const DashSettings view = seenThroughChannel(settings, channelOf(Channel::Kind::dashboard(), unknown));
        EXPECT_TRUE(view == settings);
    }
}

TEST(ChannelViewTest, PhotosChannelPicksTheImmichChoicesOnly)
{
    const DashSettings settings = busySettings();
    const QUuid dusk = settings.swatchBook[0].id;
    struct Row
    {
        PhotoSource source;
        bool all;
        bool favorites;
        std::size_t albums;
        std::size_t people;
    };
    // A favorites source ignores its ref "x", and memories and random both mean all photos. An
    // album or person source adds one choice only when it has a ref, so an album with no ref
    // selects nothing.
    const Row rows[] = {
        { source(PhotoSource::Kind::favorites, QStringLiteral("x")), false, true, 0, 0 },
        { source(PhotoSource::Kind::memories, std::nullopt), true, false, 0, 0 },
        { source(PhotoSource::Kind::random, std::nullopt), true, false, 0, 0 },
        { source(PhotoSource::Kind::album, QStringLiteral("alb-7")), false, false, 1, 0 },
        { source(PhotoSource::Kind::album, std::nullopt), false, false, 0, 0 },
        { source(PhotoSource::Kind::person, QStringLiteral("per-3")), false, false, 0, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source.keyText().toStdString());
        const DashSettings view = seenThroughChannel(settings, channelOf(Channel::Kind::photos(row.source), dusk));
        EXPECT_EQ(view.imageSource, ImageSourceKind::immich);
        EXPECT_EQ(view.layout, DashLayout::pictures);
        EXPECT_EQ(view.immichAll, row.all);
        EXPECT_EQ(view.immichFavorites, row.favorites);
        EXPECT_EQ(view.immichAlbums.size(), row.albums);
        EXPECT_EQ(view.immichPeople.size(), row.people);
        // The receiver's single picked photo is cleared for every kind of source.
        EXPECT_TRUE(view.immichPhotoIDs.empty());
        EXPECT_EQ(view.look, settings.look); // a saved look is for dashboards only
        // The deck also stays as it was, even though the channel carries a saved look.
        EXPECT_EQ(view.deck, settings.deck);
    }
    // The album choice takes its id from the ref and its title from the source's name.
    const DashSettings album = seenThroughChannel(
        settings, channelOf(Channel::Kind::photos(source(PhotoSource::Kind::album, QStringLiteral("alb-7")))));
    EXPECT_EQ(
        album.immichAlbums, (std::vector<ImmichChoice> { { QStringLiteral("alb-7"), QStringLiteral("Grandpa") } }));
}

TEST(ChannelViewTest, PicturesAndOffLeaveTheSettingsAsTheyAre)
{
    const DashSettings settings = busySettings();
    const QUuid dusk = settings.swatchBook[0].id;
    // Exact equality shows that pictures and off channels ignore a saved look, and that a
    // dashboard channel with neither a setup nor a look changes nothing.
    EXPECT_TRUE(seenThroughChannel(settings, channelOf(Channel::Kind::pictures(), dusk)) == settings);
    EXPECT_TRUE(seenThroughChannel(settings, channelOf(Channel::Kind::off(), dusk)) == settings);
    EXPECT_TRUE(seenThroughChannel(settings, channelOf(Channel::Kind::dashboard())) == settings);
}
