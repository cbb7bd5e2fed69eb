#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class ComplicationCase : quint8 {
    comingUp,
    today,
    week,
    month,
    todo,
    news,
    forecast,
    countdowns,
    weather,
    nextEvent,
    todoCount,
    sun,
    countdown,
    updated,
    none,
};

// A widget that fills a slot of an all-in-one card. The first eight can fill the card's panel.
class Complication : public RawEnum<Complication, ComplicationCase>
{
public:
    using enum ComplicationCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 15> rawTexts {
        "comingUp",
        "today",
        "week",
        "month",
        "todo",
        "news",
        "forecast",
        "countdowns",
        "weather",
        "nextEvent",
        "todoCount",
        "sun",
        "countdown",
        "updated",
        "none",
    };

    bool isPanel() const { return value() <= countdowns; }
    QString title() const;
    QString symbolName() const;
};

} // namespace korvel
