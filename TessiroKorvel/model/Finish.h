#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class FinishCase : quint8 { none, grain, mat };

// The finish drawn over the paper.
class Finish : public RawEnum<Finish, FinishCase>
{
public:
    using enum FinishCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 3> rawTexts { "none", "grain", "mat" };
};

} // namespace korvel
