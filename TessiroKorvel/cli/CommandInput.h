#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>

namespace korvel {

// One command line after splitting: the positional words (the first is the command word),
// the valued options keyed by their word with its "--", and every other "--" word.
struct CommandInput
{
    QStringList words;
    std::map<QString, QString> opts;
    std::set<QString> flags;

    // Positional word `index` (0 is the command word); empty when there is none.
    QString word(qsizetype index) const;
    std::optional<QString> option(const QString& name) const;
    bool flag(const QString& name) const { return flags.contains(name); }
};

} // namespace korvel
