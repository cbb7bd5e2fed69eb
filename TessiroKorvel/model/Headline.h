#pragma once

#include "platform/Moment.h"

#include <QString>
#include <optional>

namespace korvel {

// One news headline, as the news source fills it.
struct Headline
{
    QString title;
    QString source; // the feed's name
    std::optional<Moment> published;
    std::optional<QString> link;

    // The link when there is one, else the source and the title: "World|Storm closes pass".
    QString id() const { return link ? *link : source + QLatin1Char('|') + title; }

    bool operator==(const Headline&) const = default;
};

} // namespace korvel
