#pragma once

#include <cstdint>

namespace korvel {

// The paper grain's pseudo-random numbers: Knuth's MMIX linear congruential generator,
// seeded so the same card kind always gets the same speckle.
class GrainGenerator
{
public:
    explicit GrainGenerator(std::int64_t seed)
        : m_state(std::uint64_t(seed) + 11400714819323198485ull)
    {
    }

    // A number in [0, 1) with six decimals.
    double next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return double((m_state >> 33) % 1000000) / 1000000.0;
    }

private:
    std::uint64_t m_state;
};

} // namespace korvel
