#pragma once

#include "platform/JsonCodec.h"

#include <optional>

namespace korvel {

enum class PhotoSourceKindCase : quint8 { favorites, memories, random, album, person };

// Which Immich photos a photos channel plays.
struct PhotoSource
{
    class Kind : public RawEnum<Kind, PhotoSourceKindCase>
    {
    public:
        using enum PhotoSourceKindCase;
        using RawEnum::RawEnum;

        static constexpr std::array<std::string_view, 5> rawTexts { "favorites", "memories", "random", "album",
            "person" };
    };

    Kind kind = Kind::favorites;
    std::optional<QString> ref; // the server's album or person id
    QString name;

    // How the Apple TV's live-photos command names the source: "album:ID", "favorites".
    QString keyText() const;

    bool operator==(const PhotoSource&) const = default;

    // Strict.
    static PhotoSource fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const PhotoSource& value, size_t seed = 0) noexcept;

} // namespace korvel
