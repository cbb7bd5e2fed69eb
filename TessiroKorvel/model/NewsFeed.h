#pragma once

#include "platform/JsonCodec.h"
#include "platform/Uuid.h"

#include <vector>

namespace korvel {

// An RSS or Atom feed read for the News card.
struct NewsFeed
{
    QUuid id = Uuid::random();
    QString name;
    QString url;
    bool enabled = true;

    // The ready-made feeds the settings window offers, made once per run.
    static const std::vector<NewsFeed>& defaults();

    bool operator==(const NewsFeed&) const = default;

    // Strict.
    static NewsFeed fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const NewsFeed& value, size_t seed = 0) noexcept;

} // namespace korvel
