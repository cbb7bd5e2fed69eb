/*
 * Answers questions about the settings. It migrates the older single-TV and Apple TV fields into
 * screens and channels, and looks up screens and channels. It also works out the active card
 * kinds, and from them the slideshow and Apple TV pacing, and it tests quiet hours. Glance kinds
 * are numbered from 1, so glance kind n stands for deck[n - 1]; activeCardKinds and deckByKind
 * look at no more than DeckCard::maxCards entries. The last part rebuilds a deck from the settings
 * used before decks: one card per glance in the all-in-one layout, otherwise one per chosen card
 * kind.
 */
#include "TessiroKorvel/model/DashSettings.h"

#include <algorithm>

namespace korvel {

// --- Screens and channels ---

void DashSettings::migrateToScreens()
{
    // A single existing screen or channel leaves everything untouched, so a repeated call changes
    // nothing after the first one.
    if (!screens.empty() || !channels.empty())
        return;
    // The dashboard channel is kept in a local so each new screen can point at its id. The Off
    // channel gets a fresh id that no screen refers to.
    const Channel dashboard { Uuid::random(), QStringLiteral("Dashboard"), Channel::Kind::dashboard(), std::nullopt,
        std::nullopt };
    // Both channels are made even when no TV field is set, so channels is non-empty afterwards and
    // a later call returns at once.
    channels = { dashboard,
        Channel { Uuid::random(), QStringLiteral("Off"), Channel::Kind::off(), std::nullopt, std::nullopt } };
    if (!tvHost.isEmpty()) {
        // An empty tvName gives the screen the name "The Frame", but the FrameRef keeps the empty
        // name. The screen starts on when sendToFrame was set.
        screens.push_back(Screen { Uuid::random(), tvName.isEmpty() ? QStringLiteral("The Frame") : tvName,
            Screen::Kind::frame(FrameRef { tvHost, tvName, tvMac }), sendToFrame, {}, dashboard.id });
    }
    if (!appleTVName.isEmpty()) {
        // Made from a non-empty appleTVName alone, whatever appleTVID holds. appleTVEnabled
        // becomes the screen's on state.
        screens.push_back(Screen { Uuid::random(), appleTVName,
            Screen::Kind::appleTV(AppleTVRef { appleTVName, appleTVID, appleTVDevice, std::nullopt }), appleTVEnabled,
            {}, dashboard.id });
    }
}

std::optional<Channel> DashSettings::channelWithID(const std::optional<QUuid>& id) const
{
    // A missing id and an id that no channel has both give none. If ids repeat, the first match
    // wins.
    if (!id)
        return std::nullopt;
    const auto it = std::find_if(channels.begin(), channels.end(), [&](const Channel& c) { return c.id == *id; });
    if (it == channels.end())
        return std::nullopt;
    return *it;
}

std::optional<Screen> DashSettings::firstFrameScreen() const
{
    // A screen counts as a Frame when frameRef() returns a non-null pointer. The screens' order
    // decides which one is first.
    const auto it = std::find_if(screens.begin(), screens.end(), [](const Screen& s) { return s.kind.frameRef(); });
    if (it == screens.end())
        return std::nullopt;
    return *it;
}

std::vector<Screen> DashSettings::frameScreens() const
{
    std::vector<Screen> found;
    std::copy_if(screens.begin(), screens.end(), std::back_inserter(found),
        [](const Screen& s) { return s.kind.frameRef() != nullptr; });
    return found;
}

std::vector<Screen> DashSettings::appleTVScreens() const
{
    std::vector<Screen> found;
    std::copy_if(screens.begin(), screens.end(), std::back_inserter(found),
        [](const Screen& s) { return s.kind.appleTVRef() != nullptr; });
    return found;
}

// --- Queries ---

std::vector<CardKind> DashSettings::activeCardKinds() const
{
    // The pictures layout uses its own fixed kinds and ignores the deck's enabled flags.
    if (layout == DashLayout::pictures)
        return CardKind::pictureKinds();
    std::vector<CardKind> kinds;
    // Deck index i maps to glance kind i + 1. For example, a five-card deck with entries 0 and 2
    // enabled gives glance kinds 1 and 3. Entries past maxCards are skipped.
    for (std::size_t i = 0; i < deck.size() && i < std::size_t(DeckCard::maxCards); ++i) {
        if (deck[i].enabled)
            kinds.push_back(*CardKind::glanceKind(int(i) + 1));
    }
    return kinds;
}

std::optional<int> DashSettings::slideshowMinutes() const
{
    switch (slideshow.value()) {
    case SlideshowChoice::three:
        return 3;
    case SlideshowChoice::fifteen:
        return 15;
    case SlideshowChoice::hour:
        return 60;
    case SlideshowChoice::off:
        return std::nullopt;
    case SlideshowChoice::automatic:
        break;
    }
    // In automatic mode, fewer than two active cards means no slideshow. Otherwise the refresh
    // period is shared among the cards and snapped down to a fixed step. For example, 30 minutes
    // over 2 cards is 15, giving 15; over 4 cards it is 7.5, giving 3; 180 over 2 is 90, giving
    // 60.
    const std::size_t cards = activeCardKinds().size();
    if (cards < 2)
        return std::nullopt;
    const double perCard = double(refreshMinutes) / double(cards);
    if (perCard >= 60)
        return 60;
    if (perCard >= 15)
        return 15;
    return 3;
}

std::optional<int> DashSettings::appleTVPaceMinutes() const
{
    switch (appleTVPace.value()) {
    case AppleTVPace::tv:
        return std::nullopt;
    case AppleTVPace::one:
        return 1;
    case AppleTVPace::five:
        return 5;
    case AppleTVPace::ten:
        return 10;
    case AppleTVPace::thirty:
        return 30;
    case AppleTVPace::automatic:
        break;
    }
    // Integer division of the refresh period by the card count, never below 1, with an empty card
    // list counted as one card. For example, 30 over 4 gives 7, 30 over 0 gives 30, and 2 over 5
    // gives 0, which is raised to 1.
    const int cards = std::max(1, int(activeCardKinds().size()));
    return std::max(1, refreshMinutes / cards);
}

bool DashSettings::isQuiet(Moment moment, const LocalCalendar& calendar) const
{
    // A start equal to the end means no quiet time at all, not a whole day.
    if (!quietHours || quietStart == quietEnd)
        return false;
    const int hour = calendar.hour(moment);
    // Start before end is a window inside one day, so 1 to 6 covers hours 1 to 5. Otherwise the
    // window wraps past midnight, so the defaults 23 and 6 cover hour 23 and hours 0 to 5.
    if (quietStart < quietEnd)
        return hour >= quietStart && hour < quietEnd;
    return hour >= quietStart || hour < quietEnd;
}

bool DashSettings::anyFrameScreenOn() const
{
    return std::any_of(screens.begin(), screens.end(), [](const Screen& s) {
        // A Frame screen with an empty host does not count as on, even when it is enabled.
        const FrameRef* ref = s.kind.frameRef();
        return s.enabled && ref && !ref->host.isEmpty();
    });
}

bool DashSettings::anyAppleTVScreenOn() const
{
    return std::any_of(
        screens.begin(), screens.end(), [](const Screen& s) { return s.enabled && s.kind.appleTVRef(); });
}

std::optional<WebSlide> DashSettings::webSlideForKind(CardKind kind) const
{
    // The position is the kind's place in its group, counted from 1. A glance takes its page from
    // its deck card, and only when that card is styled web. A web kind counts enabled pages of the
    // older list, so position 2 is the second enabled page.
    const auto position = kind.positionInGroup();
    if (kind.isGlance()) {
        if (std::size_t(*position) > deck.size())
            return std::nullopt;
        const DeckCard& card = deck[std::size_t(*position) - 1];
        return card.style == GlanceStyle::web ? card.web : std::nullopt;
    }
    if (kind.isWeb()) {
        int seen = 0;
        for (const WebSlide& page : webSlides) {
            if (page.enabled && ++seen == *position)
                return page;
        }
    }
    return std::nullopt;
}

std::vector<std::pair<CardKind, DeckCard>> DashSettings::deckByKind() const
{
    std::vector<std::pair<CardKind, DeckCard>> pairs;
    // Only web-styled cards are paired, each with the glance kind of its position. The enabled
    // flag is not consulted.
    for (std::size_t i = 0; i < deck.size() && i < std::size_t(DeckCard::maxCards); ++i) {
        if (deck[i].style == GlanceStyle::web)
            pairs.emplace_back(*CardKind::glanceKind(int(i) + 1), deck[i]);
    }
    return pairs;
}

CardSetup DashSettings::setupForKind(CardKind kind) const
{
    // A kind with no stored setup gets a default-constructed CardSetup.
    const auto it = cardSetups.find(kind.rawValueString());
    return it == cardSetups.end() ? CardSetup() : it->second;
}

// --- The deck behind the card kinds ---

std::optional<DeckCard> DashSettings::deckCardForKind(CardKind kind) const
{
    // Kinds that are not glances have no deck card. A glance position beyond the deck's length
    // also gives none.
    if (!kind.isGlance())
        return std::nullopt;
    const auto position = std::size_t(*kind.positionInGroup());
    if (position > deck.size())
        return std::nullopt;
    return deck[position - 1];
}

GlanceStyle DashSettings::styleForGlanceKind(CardKind kind) const
{
    const auto card = deckCardForKind(kind);
    // Without a deck card the style falls back to frosted, and faceForGlanceKind falls back to the
    // shared face.
    return card ? card->style : GlanceStyle(GlanceStyle::frosted);
}

GlanceFace DashSettings::faceForGlanceKind(CardKind kind) const
{
    const auto card = deckCardForKind(kind);
    return card ? card->face : face;
}

std::vector<GlanceFace> DashSettings::facesForCards(const std::optional<std::vector<CardKind>>& kinds) const
{
    std::vector<GlanceFace> faces;
    // With no list given, the active kinds are used. Kinds that are not glances are skipped, so
    // the result can be shorter than the list.
    for (CardKind kind : kinds ? *kinds : activeCardKinds()) {
        if (kind.isGlance())
            faces.push_back(faceForGlanceKind(kind));
    }
    return faces;
}

std::vector<DeckCard> DashSettings::deckFromLegacyCards() const
{
    std::vector<DeckCard> legacy;
    if (layout == DashLayout::allInOne) {
        // glanceCount is clamped to 1 through maxCards, so a stored 0 still yields one card.
        const int count = std::clamp(glanceCount, 1, DeckCard::maxCards);
        for (int i = 0; i < count; ++i)
            legacy.push_back(DeckCard::fromLegacyGlance(i, *this));
        return legacy;
    }
    // Any layout other than all-in-one takes kinds in this fixed order, not in the order of cards.
    // A kind missing from this list is dropped, and if nothing matches the default deck is
    // returned.
    for (CardKind kind : { CardKind::today, CardKind::todo, CardKind::week, CardKind::month, CardKind::weather,
             CardKind::news, CardKind::photo }) {
        if (std::find(cards.begin(), cards.end(), kind) != cards.end())
            legacy.push_back(DeckCard::fromLegacyKind(kind, *this));
    }
    return legacy.empty() ? DeckCard::defaultDeck() : legacy;
}

DeckCard DeckCard::fromLegacyGlance(int index, const DashSettings& settings)
{
    // The index is clamped so the glance kind exists. A per-kind style or face found under the
    // kind's raw name overrides the shared glanceStyle or face. The look is copied only when a
    // setup exists for that kind.
    const CardKind kind = *CardKind::glanceKind(std::clamp(index, 0, maxCards - 1) + 1);
    const QString key = kind.rawValueString();
    DeckCard card;
    const auto style = settings.glanceStyles.find(key);
    card.style = style != settings.glanceStyles.end() ? style->second : settings.glanceStyle;
    const auto face = settings.glanceFaces.find(key);
    card.face = face != settings.glanceFaces.end() ? face->second : settings.face;
    if (const auto setup = settings.cardSetups.find(key); setup != settings.cardSetups.end())
        card.look = setup->second.look;
    return card;
}

DeckCard DeckCard::fromLegacyKind(CardKind kind, const DashSettings& settings)
{
    const CardSetup setup = settings.setupForKind(kind);
    DeckCard card;
    if (kind == CardKind::photo) {
        card.style = GlanceStyle::picture;
    } else {
        // Photo cards are always picture-styled. Every other kind takes its style from where
        // images were placed.
        switch (settings.imagePlacement.value()) {
        case ImagePlacement::plain:
            card.style = GlanceStyle::paper;
            break;
        case ImagePlacement::behind:
            card.style = GlanceStyle::photo;
            break;
        case ImagePlacement::alongside:
            card.style = GlanceStyle::alongside;
            break;
        }
    }
    // Weather goes in the corner only when both the kind's setup and weatherOnCards ask for it.
    card.face.corner = setup.weather && settings.weatherOnCards ? Complication::weather : Complication::none;
    card.face.slotList.clear();
    // Each kind gets one matching complication. A photo card keeps the list emptied just above.
    if (kind == CardKind::today)
        card.face.slotList = { Complication::today };
    else if (kind == CardKind::todo)
        card.face.slotList = { Complication::todo };
    else if (kind == CardKind::week)
        card.face.slotList = { Complication::week };
    else if (kind == CardKind::month)
        card.face.slotList = { Complication::month };
    else if (kind == CardKind::weather)
        card.face.slotList = { Complication::forecast };
    else if (kind == CardKind::news)
        card.face.slotList = { Complication::news };
    card.face.footLeft = setup.countdowns ? Complication::countdown : Complication::none;
    card.face.footRight = setup.updated ? Complication::updated : Complication::none;
    // The setup's look moves to card.look, and the copy inside options is reset.
    card.look = setup.look;
    card.options = setup;
    card.options.look.reset();
    return card;
}

} // namespace korvel
