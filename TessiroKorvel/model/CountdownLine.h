#pragma once

#include <QHashFunctions>
#include <QString>

namespace korvel {

// One countdown tag as drawn: the stressed lead ("Today", "Tomorrow", "12") and the rest.
struct CountdownLine
{
    QString lead;
    QString text;

    bool operator==(const CountdownLine&) const = default;
};

inline size_t qHash(const CountdownLine& line, size_t seed = 0) noexcept
{
    return qHashMulti(seed, line.lead, line.text);
}

} // namespace korvel
