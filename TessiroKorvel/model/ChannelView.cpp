/*
 * Works out the settings a channel shows by copying the global dashboard settings and overwriting
 * parts of the copy; the input is left as it was. A photos channel switches the copy to an Immich
 * picture layout fed by its source. A dashboard channel lays its own setup over the copy and then,
 * if it names a saved look that exists, forces that look onto every card. Pictures and off
 * channels see the settings unchanged.
 */
#include "TessiroKorvel/model/ChannelView.h"

#include <algorithm>

namespace korvel {

namespace {

void applyPhotoSource(DashSettings& settings, const PhotoSource& source)
{
    settings.imageSource = ImageSourceKind::immich;
    settings.layout = DashLayout::pictures;
    settings.immichAll = false;
    settings.immichFavorites = false;
    settings.immichAlbums.clear();
    settings.immichPeople.clear();
    settings.immichPhotoIDs.clear();
    switch (source.kind.value()) {
    case PhotoSource::Kind::favorites:
        settings.immichFavorites = true;
        break;
    // Memories and random both draw from the whole library here; nothing in the settings tells
    // them apart.
    case PhotoSource::Kind::memories:
    case PhotoSource::Kind::random:
        settings.immichAll = true;
        break;
    case PhotoSource::Kind::album:
        // An album or person source without a ref ends up with no selection at all and every
        // Immich flag off.
        if (source.ref)
            settings.immichAlbums.push_back(ImmichChoice { *source.ref, source.name });
        break;
    case PhotoSource::Kind::person:
        if (source.ref)
            settings.immichPeople.push_back(ImmichChoice { *source.ref, source.name });
        break;
    }
}

void applyDashboard(DashSettings& settings, const Channel::Dashboard& setup)
{
    settings.cards = setup.cards;
    settings.layout = setup.layout;
    settings.glanceStyle = setup.glanceStyle;
    settings.glanceCount = setup.glanceCount;
    // The channel's maps replace the global ones whole, even when it has none.
    settings.glanceStyles = setup.glanceStyles.value_or(std::map<QString, GlanceStyle>());
    settings.glanceFaces = setup.glanceFaces.value_or(std::map<QString, GlanceFace>());
    // Without a face of its own, the face is rebuilt from the channel's card list and the global
    // weather flag.
    settings.face = setup.face ? *setup.face : GlanceFace::fromLegacyCards(setup.cards, settings.weatherOnCards);
    // Without a deck of its own, the settings derive one from their legacy cards.
    settings.deck = setup.deck ? *setup.deck : settings.deckFromLegacyCards();
}

// A saved look governs every card of the channel, with no card keeping a look of its own.
void applySavedLook(DashSettings& settings, const QUuid& lookID)
{
    const auto named = std::find_if(settings.swatchBook.begin(), settings.swatchBook.end(),
        [&](const NamedLook& look) { return look.id == lookID; });
    // An ID that matches no saved look leaves the settings untouched, per-card looks included.
    if (named == settings.swatchBook.end())
        return;
    settings.look = named->look;
    // Per-card looks are cleared in both places a card can keep one: the card setups and the deck.
    for (auto& [kind, setup] : settings.cardSetups)
        setup.look.reset();
    for (DeckCard& card : settings.deck)
        card.look.reset();
}

} // namespace

DashSettings seenThroughChannel(const DashSettings& settings, const Channel& channel)
{
    // Works on a copy, so the caller's settings stay as they were.
    DashSettings view = settings;
    switch (channel.kind.kindCase()) {
    case Channel::Kind::Case::photos:
        if (const PhotoSource* source = channel.kind.photoSource())
            applyPhotoSource(view, *source);
        return view;
    case Channel::Kind::Case::pictures:
    case Channel::Kind::Case::off:
        return view;
    case Channel::Kind::Case::dashboard:
        if (const Channel::Dashboard* setup = channel.kind.dashboardSetup())
            applyDashboard(view, *setup);
        // Applied after the setup, so the saved look also strips looks from a deck the channel
        // brought with it.
        if (channel.lookID)
            applySavedLook(view, *channel.lookID);
        return view;
    }
    // Only reached for a case outside the switch.
    return view;
}

} // namespace korvel
