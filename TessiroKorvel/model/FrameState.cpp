/*
 * Tells whether a FrameState holds anything, and moves it to and from JSON. Reading gives each of
 * the five fields its empty value when the key is missing, so a partial record loads as far as it
 * goes. Writing always puts out all five keys, even the empty ones.
 */
#include "TessiroKorvel/model/FrameState.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

bool FrameState::isEmpty() const
{
    // All five fields must be empty: a host with no ids still counts as not empty, and so do ids
    // with no host.
    return host.isEmpty() && currentSet.empty() && currentByKind.empty() && incoming.empty() && pendingDelete.empty();
}

FrameState FrameState::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    FrameState state;
    state.host = reader.withDefault<QString>("host", {});
    state.currentSet = reader.withDefault<std::vector<QString>>("currentSet", {});
    state.currentByKind = reader.withDefault<std::map<QString, QString>>("currentByKind", {});
    state.incoming = reader.withDefault<std::vector<QString>>("incoming", {});
    state.pendingDelete = reader.withDefault<std::vector<QString>>("pendingDelete", {});
    return state;
}

Json FrameState::toJson() const
{
    return JsonWriter()
        .add("host", host)
        .add("currentSet", currentSet)
        .add("currentByKind", currentByKind)
        .add("incoming", incoming)
        .add("pendingDelete", pendingDelete)
        .take();
}

} // namespace korvel
