/*
 * Works out which data sources the cards about to be drawn need but cannot read yet. Each card
 * kind sets up to three flags: calendars, reminders and pictures. The flags come from the kind
 * itself and, for glance kinds, from the complications on its face and from whether a paper or web
 * deck card lies behind it. A source is then reported only when the user chose data there and the
 * matching access is missing.
 */
#include "TessiroKorvel/app/CardAccess.h"

#include <algorithm>

namespace korvel {

namespace {

// True when any of the face's slots, its corner or its two foot complications is one of `wanted`.
// The four places are gathered into one list so that a single search covers them all.
bool holds(const GlanceFace& face, std::initializer_list<Complication> wanted)
{
    std::vector<Complication> all = face.slotList;
    all.push_back(face.corner);
    all.push_back(face.footLeft);
    all.push_back(face.footRight);
    return std::any_of(all.begin(), all.end(),
        [&](Complication c) { return std::find(wanted.begin(), wanted.end(), c) != wanted.end(); });
}

} // namespace

QStringList missingAccess(
    const DashSettings& settings, const std::optional<std::vector<CardKind>>& kinds, const SourceAccess& access)
{
    // With no kinds given, the settings' active kinds stand in. An empty vector that is given
    // still sets no flags and yields an empty list.
    const std::vector<CardKind> cards = kinds ? *kinds : settings.activeCardKinds();
    bool calendars = false;
    bool reminders = false;
    bool pictures = false;
    for (CardKind kind : cards) {
        if (kind == CardKind::today || kind == CardKind::week)
            calendars = true;
        if (kind == CardKind::todo)
            reminders = true;
        if (kind == CardKind::photo || kind.isPicture())
            pictures = true;
        if (!kind.isGlance())
            continue;
        const GlanceFace face = settings.faceForGlanceKind(kind);
        if (holds(face,
                { Complication::comingUp, Complication::today, Complication::week, Complication::month,
                    Complication::nextEvent }))
            calendars = true;
        if (holds(face, { Complication::todo, Complication::todoCount }))
            reminders = true;
        // A glance card without a deck card behind it is drawn over a picture.
        const std::optional<DeckCard> card = settings.deckCardForKind(kind);
        // No deck card at all, or a deck card of any style other than paper or web, puts a picture
        // under the glance.
        if (!card || (card->style != GlanceStyle::paper && card->style != GlanceStyle::web))
            pictures = true;
    }

    // Each source also needs the user to have chosen something. For example, a today card with
    // event access denied and one calendar ID chosen gives just "Calendars", but with no calendar
    // IDs it gives nothing.
    QStringList missing;
    if (calendars && !settings.calendarIDs.empty() && access.events != CalendarService::Access::granted)
        missing << QStringLiteral("Calendars");
    if (reminders && !settings.todoListIDs.empty() && access.reminders != CalendarService::Access::granted)
        missing << QStringLiteral("Reminders");
    if (pictures && settings.imageSource == ImageSourceKind::photosAlbum && !access.picturesReadable)
        missing << QStringLiteral("Photos");
    return missing;
}

} // namespace korvel
