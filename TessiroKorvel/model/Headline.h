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
};

} // namespace korvel
