/*
 * Parses messages received on TV channels into WSFrame values and writes outgoing JSON as compact
 * text. parse tries three readings in order: the whole message as one JSON object, a header behind
 * a 2-byte big-endian length, then a brace-matching scan from the first "{". The last two share
 * frameFrom, which turns whatever follows the header into the binary payload.
 */
#include "WSFrame.h"

#include "FrameError.h"
#include "ReplyValues.h"

namespace vantrel {
namespace {

QString eventOf(const nlohmann::json& object)
{
    auto it = object.find("event");
    if (it != object.end() && it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // "*" marks a message with no text "event", including one whose event is a number.
    return QStringLiteral("*");
}

std::optional<nlohmann::json> objectOrNothing(const char* begin, const char* end)
{
    std::optional<nlohmann::json> value = reply::parsed(std::string_view(begin, std::size_t(end - begin)));
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

WSFrame frameFrom(nlohmann::json object, const QByteArray& data, qsizetype payloadStart)
{
    WSFrame frame { eventOf(object), std::move(object), std::nullopt };
    // One newline right after the header is skipped, so "{...}\nDATA" gives the payload "DATA"; an
    // empty remainder leaves binary unset.
    if (payloadStart < data.size() && data[payloadStart] == '\n')
        ++payloadStart;
    if (payloadStart < data.size())
        frame.binary = data.mid(payloadStart);
    return frame;
}

// The header as our own binary messages write it: a 2-byte big-endian length,
// then the object. Scanning for the first "{" would start inside the length
// whenever one of its bytes is 0x7B.
std::optional<WSFrame> lengthPrefixed(const QByteArray& data)
{
    if (data.size() < 3 || data[2] != '{')
        return std::nullopt;
    // Bytes 0x00 0x0F give 15, so the header spans bytes 2 to 16 and byte 16 must be "}"; a length
    // under 2 cannot hold even "{}".
    const qsizetype length = (qsizetype(uchar(data[0])) << 8) | uchar(data[1]);
    if (length < 2 || 2 + length > data.size() || data[2 + length - 1] != '}')
        return std::nullopt;
    auto object = objectOrNothing(data.constData() + 2, data.constData() + 2 + length);
    if (!object)
        return std::nullopt;
    return frameFrom(std::move(*object), data, 2 + length);
}

} // namespace

QString jsonText(const nlohmann::json& value)
{
    return QString::fromStdString(value.dump());
}

WSFrame WSFrame::parse(const QByteArray& data)
{
    // A message that is all JSON has no payload, so binary stays unset.
    if (auto whole = objectOrNothing(data.constData(), data.constData() + data.size()))
        return WSFrame { eventOf(*whole), std::move(*whole), std::nullopt };

    if (auto framed = lengthPrefixed(data))
        return std::move(*framed);

    const qsizetype start = data.indexOf('{');
    if (start < 0)
        throw FrameError::badResponse(QStringLiteral("no JSON in frame"));
    // Braces inside JSON strings do not count.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    qsizetype end = -1;
    // The loop stops at the brace that brings depth back to zero; in {"a":"}"}x the brace inside
    // the string is skipped and end lands on the brace just before x.
    for (qsizetype i = start; i < data.size() && end < 0; ++i) {
        const char c = data[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            end = i;
        }
    }
    if (end < 0)
        throw FrameError::badResponse(QStringLiteral("unterminated JSON in frame"));
    nlohmann::json object = reply::parsedOrBadResponse(
        std::string_view(data.constData() + start, std::size_t(end + 1 - start)), QStringLiteral("JSON in frame"));
    if (!object.is_object())
        throw FrameError::badResponse(QStringLiteral("unterminated JSON in frame"));
    return frameFrom(std::move(object), data, end + 1);
}

} // namespace vantrel
