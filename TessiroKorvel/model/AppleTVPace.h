#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class AppleTVPaceCase : quint8 { tv, automatic, one, five, ten, thirty };

// How long an Apple TV shows each card; stored as minutes where it has some.
class AppleTVPace : public RawEnum<AppleTVPace, AppleTVPaceCase>
{
public:
    using enum AppleTVPaceCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 6> rawTexts { "tv", "auto", "1", "5", "10", "30" };

    QString label() const;
};

} // namespace korvel
