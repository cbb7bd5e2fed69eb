#pragma once

#include "TessiroKorvel/model/CardKind.h"
#include "TessiroKorvel/model/CardSetup.h"
#include "TessiroKorvel/model/GlanceFace.h"
#include "TessiroKorvel/model/GlanceStyle.h"
#include "TessiroKorvel/model/WebSlide.h"
#include "platform/Uuid.h"

#include <optional>
#include <vector>

namespace korvel {

struct DashSettings;

enum class DeckCardStarterCase : quint8 { today, week, month, todo, weather, news, picture, everything, web };

// One card of a deck. The card at position n (1 to 12) is drawn as the glance kind
// of the same number; nothing else links a deck card to a card kind.
struct DeckCard
{
    // What a new card is made from; never stored.
    class Starter : public RawEnum<Starter, DeckCardStarterCase>
    {
    public:
        using enum DeckCardStarterCase;
        using RawEnum::RawEnum;

        static constexpr std::array<std::string_view, 9> rawTexts { "today", "week", "month", "todo", "weather", "news",
            "picture", "everything", "web" };
    };

    // An option row the editors offer for a card.
    struct OptionToggle
    {
        QString label;
        bool CardSetup::*option;
    };

    static constexpr int maxCards = 12;

    QUuid id = Uuid::random();
    GlanceStyle style = GlanceStyle::frosted;
    GlanceFace face;
    std::optional<CardLook> look; // absent: the house look
    CardSetup options;
    bool enabled = true;
    std::optional<WebSlide> web; // the page of a `web` card

    static DeckCard fromStarter(Starter starter);
    // The cards made from the starters today and week; the same two cards all run long.
    static const std::vector<DeckCard>& defaultDeck();
    // A new page for a web card.
    static WebSlide newWebPage();

    // The older layout's all-in-one card number `index` (from 0).
    static DeckCard fromLegacyGlance(int index, const DashSettings& settings);
    // The card standing for one basic kind of the older card list.
    static DeckCard fromLegacyKind(CardKind kind, const DashSettings& settings);

    // The basic kind this card is drawn as, if it equals one.
    std::optional<CardKind> plainKind() const;
    std::vector<OptionToggle> optionToggles() const;
    QString title() const;

    bool operator==(const DeckCard&) const = default;

    // Lenient: only the object itself must be there.
    static DeckCard fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const DeckCard& value, size_t seed = 0) noexcept;

} // namespace korvel
