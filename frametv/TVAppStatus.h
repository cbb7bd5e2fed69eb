#pragma once

#include <QString>
#include <optional>

#include <nlohmann/json.hpp>

namespace vantrel {

// The state of one app on a TV, as its REST interface tells it.
struct TVAppStatus
{
    QString id;
    QString name;
    bool running = false;
    bool visible = false; // in the foreground
    std::optional<QString> version;

    // Reads a reply object leniently: a missing or wrongly typed member gives the default, and a
    // missing "id" the id that was asked for.
    static TVAppStatus parse(const nlohmann::json& object, const QString& requestedId);

    bool operator==(const TVAppStatus&) const = default;
};

} // namespace vantrel
