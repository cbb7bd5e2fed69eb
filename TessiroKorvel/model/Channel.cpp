/*
 * Gives a channel its JSON form, its hashing and a one-line summary. A channel's kind is a tagged
 * union, written as an object with exactly one key, the case name, whose value holds any payload
 * under "_0"; the dashboard case may carry a card setup of its own and the photos case a photo
 * source. Channel, Kind and Dashboard are read strictly, so a missing required member fails the
 * read. Each hash feeds the fields its type's equality compares. subtitle prefers enabled deck
 * cards, then the layout, then the legacy card list.
 */
#include "TessiroKorvel/model/Channel.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

Channel::Dashboard Channel::Dashboard::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    // Cards, layout, style and count are required; face, the per-card maps and deck may be absent,
    // and seenThroughChannel then derives or empties them.
    return Dashboard {
        reader.required<std::vector<CardKind>>("cards"),
        reader.required<DashLayout>("layout"),
        reader.required<GlanceStyle>("glanceStyle"),
        reader.required<int>("glanceCount"),
        reader.optional<GlanceFace>("face"),
        reader.optional<std::map<QString, GlanceStyle>>("glanceStyles"),
        reader.optional<std::map<QString, GlanceFace>>("glanceFaces"),
        reader.optional<std::vector<DeckCard>>("deck"),
    };
}

Json Channel::Dashboard::toJson() const
{
    return JsonWriter()
        .add("cards", cards)
        .add("layout", layout)
        .add("glanceStyle", glanceStyle)
        .add("glanceCount", glanceCount)
        .addOptional("face", face)
        .addOptional("glanceStyles", glanceStyles)
        .addOptional("glanceFaces", glanceFaces)
        .addOptional("deck", deck)
        .take();
}

Channel::Kind Channel::Kind::dashboard(std::optional<Dashboard> setup)
{
    // The constructor is private, so these factories are the only way to make a Kind; each sets
    // the case and only the payload that case uses.
    Kind kind(Case::dashboard);
    kind.m_dashboard = std::move(setup);
    return kind;
}

Channel::Kind Channel::Kind::photos(PhotoSource source)
{
    Kind kind(Case::photos);
    kind.m_photos = std::move(source);
    return kind;
}

// Pictures and off carry no payload.
Channel::Kind Channel::Kind::pictures()
{
    return Kind(Case::pictures);
}

Channel::Kind Channel::Kind::off()
{
    return Kind(Case::off);
}

Channel::Kind Channel::Kind::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    // The case names; a new case needs an entry here, a branch in the switch below and one in
    // toJson.
    static constexpr std::array<std::pair<std::string_view, Case>, 4> cases { {
        { "dashboard", Case::dashboard },
        { "photos", Case::photos },
        { "pictures", Case::pictures },
        { "off", Case::off },
    } };
    const std::pair<std::string_view, Case>* found = nullptr;
    int count = 0;
    // Counts every case key present rather than stopping at the first, so an object carrying two
    // case keys is rejected instead of being read by whichever comes first.
    for (const auto& entry : cases) {
        if (reader.contains(entry.first)) {
            found = &entry;
            ++count;
        }
    }
    // No key and several keys both fail; {"off":{},"pictures":{}} gives count 2 and throws.
    if (count != 1) {
        throw JsonError(JsonError::Kind::typeMismatch, path.toString(), "Invalid number of keys found, expected one.");
    }
    const JsonPath casePath(path, found->first);
    // The payload is read from the value under the case key, with the path extended by that key so
    // that errors point inside it.
    const JsonReader payload(json.at(std::string(found->first)), casePath);
    switch (found->second) {
    case Case::dashboard:
        // The dashboard payload is optional, so {"dashboard":{}} gives a dashboard with no setup
        // of its own.
        return dashboard(payload.optional<Dashboard>("_0"));
    case Case::photos:
        // A photos case must carry its source.
        return photos(payload.required<PhotoSource>("_0"));
    case Case::pictures:
        return pictures();
    case Case::off:
        return off();
    }
    // Only reached for a case outside the table.
    return off();
}

Json Channel::Kind::toJson() const
{
    // Stays an empty object for pictures and off, so they are written as {"pictures":{}}, the same
    // shape fromJson reads.
    JsonWriter payload;
    std::string_view key;
    switch (m_case) {
    case Case::dashboard:
        key = "dashboard";
        payload.addOptional("_0", m_dashboard);
        break;
    case Case::photos:
        key = "photos";
        payload.addOptional("_0", m_photos);
        break;
    case Case::pictures:
        key = "pictures";
        break;
    case Case::off:
        key = "off";
        break;
    }
    // Puts the payload under the single case key, mirroring fromJson.
    return JsonWriter().addJson(key, payload.take()).take();
}

Channel Channel::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    // id, name and kind are required; color and lookID may be absent.
    return Channel {
        reader.required<QUuid>("id"),
        reader.required<QString>("name"),
        reader.required<Kind>("kind"),
        reader.optional<TessiroColor>("color"),
        reader.optional<QUuid>("lookID"),
    };
}

Json Channel::toJson() const
{
    return JsonWriter()
        .add("id", id)
        .add("name", name)
        .add("kind", kind)
        .addOptional("color", color)
        .addOptional("lookID", lookID)
        .take();
}

QString Channel::subtitle() const
{
    switch (kind.kindCase()) {
    case Kind::Case::dashboard: {
        // Without a setup of its own the channel shows the settings' deck, so it has no cards of
        // its own to list.
        const Dashboard* setup = kind.dashboardSetup();
        if (!setup)
            return QStringLiteral("Cards from the Easel");
        QStringList titles;
        // Only enabled deck cards count; two enabled cards titled A and B give "2 cards: A, B".
        if (setup->deck) {
            for (const DeckCard& card : *setup->deck) {
                if (card.enabled)
                    titles << card.title();
            }
        }
        if (titles.size() == 1)
            return QStringLiteral("1 card: ") + titles.front();
        if (titles.size() > 1)
            return QString::number(titles.size()) + QStringLiteral(" cards: ") + titles.join(QStringLiteral(", "));
        // With no enabled deck card, an all-in-one layout is named as such; otherwise the legacy
        // card list is spelled out, which gives just "Cards: " when that list is empty.
        if (setup->layout == DashLayout::allInOne)
            return QStringLiteral("All in one");
        QStringList names;
        for (CardKind card : setup->cards)
            names << card.title();
        return QStringLiteral("Cards: ") + names.join(QStringLiteral(", "));
    }
    case Kind::Case::photos:
        // A photos kind always has a source, since its only factory takes one.
        return QStringLiteral("Immich: ") + kind.photoSource()->name;
    case Kind::Case::pictures:
        return QStringLiteral("The TV's own pictures");
    case Kind::Case::off:
        return QStringLiteral("Screens off");
    }
    return QString();
}

size_t qHash(const Channel::Dashboard& value, size_t seed) noexcept
{
    return (HashFeed(seed) << value.cards << value.layout << value.glanceStyle << value.glanceCount << value.face
                           << value.glanceStyles << value.glanceFaces << value.deck)
        .value();
}

size_t qHash(const Channel::Kind& kind, size_t seed) noexcept
{
    // Hashes the case as a number together with both payload slots, at most one of which the
    // factories ever set.
    return (HashFeed(seed) << int(kind.m_case) << kind.m_dashboard << kind.m_photos).value();
}

size_t qHash(const Channel& value, size_t seed) noexcept
{
    return (HashFeed(seed) << value.id << value.name << value.kind << value.color << value.lookID).value();
}

} // namespace korvel
