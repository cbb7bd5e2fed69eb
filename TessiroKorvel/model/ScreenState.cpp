/*
 * Reads and writes one screen's bookkeeping record. Each Moment passes through the IsoDate codec,
 * named as the second template argument. The other fields use their default encoding.
 */
#include "TessiroKorvel/model/ScreenState.h"

#include "platform/IsoDate.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

ScreenState ScreenState::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    // Positional aggregate initialisation: the order must match the member declarations, and the
    // four Moment fields share a type, so a reordering would mix up dates without a compile error.
    return ScreenState {
        reader.optional<QUuid>("channelID"),
        reader.optional<Moment, IsoDate>("appliedAt"),
        reader.optional<QUuid>("wantedID"),
        reader.optional<Moment, IsoDate>("switchFailedAt"),
        reader.optional<Moment, IsoDate>("lastAttempt"),
        reader.optional<Moment, IsoDate>("lastSuccess"),
        reader.optional<QString>("lastSummary"),
        reader.optional<QString>("lastError"),
        reader.optional<QString>("todoSignature"),
    };
}

Json ScreenState::toJson() const
{
    // The keys match those read in fromJson, so a record written here reads back under the same
    // names.
    return JsonWriter()
        .addOptional("channelID", channelID)
        .addOptional<Moment, IsoDate>("appliedAt", appliedAt)
        .addOptional("wantedID", wantedID)
        .addOptional<Moment, IsoDate>("switchFailedAt", switchFailedAt)
        .addOptional<Moment, IsoDate>("lastAttempt", lastAttempt)
        .addOptional<Moment, IsoDate>("lastSuccess", lastSuccess)
        .addOptional("lastSummary", lastSummary)
        .addOptional("lastError", lastError)
        .addOptional("todoSignature", todoSignature)
        .take();
}

} // namespace korvel
