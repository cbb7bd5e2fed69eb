#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include <nlohmann/json.hpp>

namespace vantrel {

// Every message sent on a TV channel: compact JSON, keys in no particular
// order. Throws the JSON writer's error (for example on invalid UTF-8).
QString jsonText(const nlohmann::json& value);

// One message received on a TV channel.
struct WSFrame
{
    QString event; // the object's "event" when it is a text, else "*"
    nlohmann::json json; // the message's JSON object
    std::optional<QByteArray> binary; // what followed the object in a binary message

    // Reads a whole JSON object, or a binary message: a JSON header (found by
    // its 2-byte big-endian length, else from the first "{") and a payload.
    // Throws FrameError::badResponse, or the JSON reader's error.
    static WSFrame parse(const QByteArray& data);
};

} // namespace vantrel
