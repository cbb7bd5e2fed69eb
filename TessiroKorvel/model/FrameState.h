#pragma once

#include "platform/JsonCodec.h"

#include <QString>
#include <map>
#include <vector>

namespace korvel {

// The program's own pictures in one Frame's store, by the TV's content ids. With them a
// push deletes only the cards it replaces and cleans up after an interrupted push.
struct FrameState
{
    QString host; // the address at which the ids were recorded
    std::vector<QString> currentSet; // in card-kind order
    std::map<QString, QString> currentByKind; // card-kind name to content id
    std::vector<QString> incoming; // uploaded by a push that has not finished
    std::vector<QString> pendingDelete; // replaced cards still to be deleted

    bool isEmpty() const;
    bool operator==(const FrameState&) const = default;

    // Every key may be missing or null; a value of the wrong type fails.
    static FrameState fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

} // namespace korvel
