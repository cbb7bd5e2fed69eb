/*
 * Builds a TVAppStatus from a decoded reply without ever failing on its shape.
 */
#include "TVAppStatus.h"

#include "frametv/ReplyValues.h"

namespace vantrel {
namespace {

// True only for a JSON boolean true; a string "true" or the number 1 gives false.
bool flag(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

TVAppStatus TVAppStatus::parse(const nlohmann::json& object, const QString& requestedId)
{
    TVAppStatus status;
    // An array, null or string reply still gives a status carrying the requested id.
    if (!object.is_object()) {
        status.id = requestedId;
        return status;
    }
    status.id = reply::text(object, "id").value_or(requestedId);
    status.name = reply::text(object, "name").value_or(QString());
    status.running = flag(object, "running");
    status.visible = flag(object, "visible");
    status.version = reply::text(object, "version");
    return status;
}

} // namespace vantrel
