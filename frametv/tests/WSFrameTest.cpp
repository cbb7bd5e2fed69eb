/*
 * Tests WSFrame::parse, which splits a channel message into a JSON object, its event name and an
 * optional binary tail, and tests jsonText. The rows show the object found by matching braces
 * outside strings, or by a two-byte length prefix when that length fits. Bytes before the object
 * are skipped, one line feed after it is dropped, and the rest becomes binary. A missing or
 * non-string event reads as "*", and messages without a whole object throw FrameError badResponse.
 */
#include "frametv/WSFrame.h"
#include "frametv/FrameError.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// Each int is cut to one byte, so tests can write raw values such as 0x7b or the two bytes of a
// length.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(char(value));
    return out;
}

// Rows cover a missing or non-text event, a line feed before the tail, leading junk bytes and
// braces inside strings. An outer array is not read as JSON: the object inside it is taken, and
// the closing "]" becomes the binary tail.
TEST(WSFrameTest, ReadsWholeMessagesAndBinaryMessages)
{
    struct Row
    {
        const char* name;
        QByteArray message;
        QString event;
        nlohmann::json json;
        std::optional<QByteArray> binary;
    };
    const std::vector<Row> rows = {
        { "text message", R"({"event":"ms.channel.ready","data":{}})", "ms.channel.ready",
            { { "event", "ms.channel.ready" }, { "data", nlohmann::json::object() } }, std::nullopt },
        { "empty object", "{}", "*", nlohmann::json::object(), std::nullopt },
        { "event not a text", R"({"event":5})", "*", { { "event", 5 } }, std::nullopt },
        { "payload after a line feed", QByteArray(R"({"event":"x"})") + '\n' + bytes({ 1, 2, 3 }), "x",
            { { "event", "x" } }, bytes({ 1, 2, 3 }) },
        { "only the first line feed is a separator", QByteArray(R"({"event":"x"})") + "\n\n" + bytes({ 1 }), "x",
            { { "event", "x" } }, QByteArray("\n") + bytes({ 1 }) },
        { "nothing after the object", QByteArray(R"({"event":"x"})") + '\n', "x", { { "event", "x" } }, std::nullopt },
        { "bytes before the object", bytes({ 0, 1 }) + R"({"a":{"b":1}})" + bytes({ 7, 8 }), "*",
            { { "a", { { "b", 1 } } } }, bytes({ 7, 8 }) },
        { "array is read as a binary message", R"([{"event":"x"}])", "x", { { "event", "x" } }, QByteArray("]") },
        // Braces inside strings do not end or open the object.
        { "closing brace in a string", QByteArray(R"({"n":"}"})") + bytes({ 5 }), "*", { { "n", "}" } }, bytes({ 5 }) },
        { "opening brace in a string", QByteArray(R"({"n":"{","event":"y"})") + bytes({ 5 }), "y",
            { { "n", "{" }, { "event", "y" } }, bytes({ 5 }) },
        { "escaped quote in a string", QByteArray(R"({"n":"a\"}"})") + bytes({ 5 }), "*", { { "n", "a\"}" } },
            bytes({ 5 }) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WSFrame frame = WSFrame::parse(row.message);
        EXPECT_EQ(frame.event, row.event);
        EXPECT_EQ(frame.json, row.json);
        EXPECT_EQ(frame.binary, row.binary);
    }
}

// Our own binary messages start with the header's length in two bytes; a
// length of 123 or 379 has 0x7B ("{") as its low byte.
TEST(WSFrameTest, FindsALengthPrefixedHeaderWhoseLengthLooksLikeABrace)
{
    // 123 is 0x007B and 379 is 0x017B, so the second length byte is "{". The tail also starts with
    // 0x7B, so only the length, not a brace scan, can find the right object.
    for (int length : { 123, 379 }) {
        SCOPED_TRACE(length);
        nlohmann::json header = { { "event", "d2d_service_message" }, { "pad", "" } };
        // The header is dumped with an empty pad, then the pad grows by length minus that size, so
        // the dump comes to exactly length bytes.
        const int base = int(header.dump().size());
        header["pad"] = std::string(length - base, 'p');
        const QByteArray text = QByteArray::fromStdString(header.dump());
        ASSERT_EQ(text.size(), length);
        const QByteArray message = bytes({ length >> 8, length & 0xff }) + text + bytes({ 0x7b, 0x01, 0x02 });
        const WSFrame frame = WSFrame::parse(message);
        EXPECT_EQ(frame.event, "d2d_service_message");
        EXPECT_EQ(frame.json, header);
        EXPECT_EQ(frame.binary, bytes({ 0x7b, 0x01, 0x02 }));
    }
}

// 0x0050 is 80, more than the bytes that follow. 0x0005 is 5, which ends inside the 7-byte
// {"a":1}. In both cases parse falls back to scanning braces, and the byte 4 remains as binary.
TEST(WSFrameTest, LengthThatDoesNotFitFallsBackToTheScan)
{
    // A length past the end, and one that ends inside the object.
    const QByteArray tooLong = bytes({ 0x00, 0x50 }) + R"({"a":1})" + bytes({ 4 });
    EXPECT_EQ(WSFrame::parse(tooLong).json, nlohmann::json({ { "a", 1 } }));
    EXPECT_EQ(WSFrame::parse(tooLong).binary, bytes({ 4 }));
    const QByteArray padded = bytes({ 0x00, 0x05 }) + R"({"a":1})" + bytes({ 4 });
    const WSFrame frame = WSFrame::parse(padded);
    EXPECT_EQ(frame.json, nlohmann::json({ { "a", 1 } }));
    EXPECT_EQ(frame.binary, bytes({ 4 }));
}

// Returns notConnected when parse does not throw, a value that no expected error matches, so a
// missing throw fails the comparison.
FrameError error(const QByteArray& message)
{
    try {
        WSFrame::parse(message);
    } catch (const FrameError& error) {
        return error;
    }
    return FrameError::notConnected();
}

// No "{" gives "no JSON in frame", and braces that never balance give "unterminated JSON in
// frame". A brace inside a string that is never closed counts as unbalanced.
TEST(WSFrameTest, RefusesMessagesWithoutAWholeObject)
{
    struct Row
    {
        QByteArray message;
        QString text;
    };
    for (const Row& row :
        { Row { "no braces here", "no JSON in frame" }, Row { R"({"a":{"b":1})", "unterminated JSON in frame" },
            Row { QByteArray(R"({"n":"}")"), "unterminated JSON in frame" } }) {
        SCOPED_TRACE(row.message.toStdString());
        try {
            WSFrame::parse(row.message);
            ADD_FAILURE() << "parsed";
        } catch (const FrameError& error) {
            EXPECT_EQ(error, FrameError::badResponse(row.text));
        }
    }
    // A balanced part that is not JSON, or nests deeper than the reader allows, is a bad response.
    const QByteArray deep = "xx" + QByteArray("{\"a\":").repeated(100000) + "1" + QByteArray(100000, '}');
    for (const QByteArray& message : { QByteArray("xx{nope}"), deep })
        EXPECT_EQ(error(message), FrameError::badResponse("JSON in frame"));
}

// Output has no spaces. Invalid UTF-8 in a string makes nlohmann's dump throw type_error rather
// than write the bytes.
TEST(WSFrameTest, JsonTextIsCompact)
{
    EXPECT_EQ(jsonText({ { "method", "ms.remote.control" } }), R"({"method":"ms.remote.control"})");
    EXPECT_EQ(jsonText({ { "a", { 1, 2 } }, { "b", { { "c", true } } } }), R"({"a":[1,2],"b":{"c":true}})");
    EXPECT_THROW(jsonText({ { "bad", std::string("\xff") } }), nlohmann::json::type_error);
}

} // namespace
