#pragma once

#include "platform/JsonCodec.h"

#include <optional>

namespace korvel {

// How an Apple TV running Tessiro is reached.
struct AppleTVRef
{
    QString service; // the Bonjour service name links are opened by
    QString tvid; // what the app reports for itself, to recognise a link to another TV
    QString airplay; // keys the stored Companion pairing; may be empty
    std::optional<QString> address; // IPv4, for Companion wake, sleep and pairing

    bool operator==(const AppleTVRef&) const = default;

    // Strict.
    static AppleTVRef fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const AppleTVRef& value, size_t seed = 0) noexcept;

} // namespace korvel
