#pragma once

#include "TessiroKorvel/model/CardLook.h"
#include "platform/Uuid.h"

#include <vector>

namespace korvel {

// A look kept under a name in the swatch book; channels name it by id.
struct NamedLook
{
    QUuid id = Uuid::random();
    QString name;
    CardLook look;

    // The four looks offered beside the swatch book; their ids hold for one run.
    static const std::vector<NamedLook>& builtIns();

    bool operator==(const NamedLook&) const = default;

    // Strict (the look inside is read leniently).
    static NamedLook fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const NamedLook& value, size_t seed = 0) noexcept;

} // namespace korvel
