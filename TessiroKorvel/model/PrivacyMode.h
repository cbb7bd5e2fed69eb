#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class PrivacyModeCase : quint8 { titles, timesOnly, busy };

// How much of a calendar event the cards show.
class PrivacyMode : public RawEnum<PrivacyMode, PrivacyModeCase>
{
public:
    using enum PrivacyModeCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 3> rawTexts { "titles", "timesOnly", "busy" };
};

} // namespace korvel
