/*
 * Reads from a split command line; a missing position or option gives an empty string or nullopt
 * instead of failing.
 */
#include "TessiroKorvel/cli/CommandInput.h"

namespace korvel {

QString CommandInput::word(qsizetype index) const
{
    return index >= 0 && index < words.size() ? words.at(index) : QString();
}

std::optional<QString> CommandInput::option(const QString& name) const
{
    const auto it = opts.find(name);
    if (it == opts.end())
        return std::nullopt;
    return it->second;
}

} // namespace korvel
