#pragma once

#include "platform/RawEnum.h"

#include <optional>
#include <vector>

namespace korvel {

enum class CardKindCase : quint8 {
    today,
    todo,
    week,
    month,
    weather,
    news,
    photo,
    glance1,
    glance2,
    glance3,
    glance4,
    glance5,
    glance6,
    glance7,
    glance8,
    glance9,
    glance10,
    glance11,
    glance12,
    picture1,
    picture2,
    picture3,
    picture4,
    picture5,
    picture6,
    web1,
    web2,
    web3,
    web4,
    web5,
    web6,
};

// The kinds of card the program draws: seven basic kinds, then three numbered groups.
class CardKind : public RawEnum<CardKind, CardKindCase>
{
public:
    using enum CardKindCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 31> rawTexts {
        "today",
        "todo",
        "week",
        "month",
        "weather",
        "news",
        "photo",
        "glance1",
        "glance2",
        "glance3",
        "glance4",
        "glance5",
        "glance6",
        "glance7",
        "glance8",
        "glance9",
        "glance10",
        "glance11",
        "glance12",
        "picture1",
        "picture2",
        "picture3",
        "picture4",
        "picture5",
        "picture6",
        "web1",
        "web2",
        "web3",
        "web4",
        "web5",
        "web6",
    };

    static const std::vector<CardKind>& glanceKinds();
    static const std::vector<CardKind>& pictureKinds();
    static const std::vector<CardKind>& webKinds();
    // The glance kind drawn for the deck card at `position` (1 to 12).
    static std::optional<CardKind> glanceKind(int position);

    bool isGlance() const;
    bool isPicture() const;
    bool isWeb() const;
    // 1-based place in its group; none for the basic kinds.
    std::optional<int> positionInGroup() const;

    QString title() const;
    QString symbolName() const;
};

} // namespace korvel
