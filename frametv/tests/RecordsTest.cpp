/*
 * Unit tests for the reply-reading helpers and the records built from TV replies. They cover
 * whole-number and nested-JSON reading, token redaction, lenient ArtItem parsing with equality and
 * hashing, matte name fallbacks, slideshow status, device info with entity decoding, and the text
 * of each FrameError kind. Most tests are tables of input and expected result, each row traced
 * with SCOPED_TRACE.
 */
#include "frametv/ArtItem.h"
#include "frametv/FrameError.h"
#include "frametv/ReplyValues.h"
#include "frametv/SlideshowStatus.h"
#include "frametv/TVDeviceInfo.h"

#include <gtest/gtest.h>

using namespace vantrel;
using json = nlohmann::json;

namespace {

TEST(ReplyValuesTest, WholeNumbersFromNumbersAndTexts)
{
    struct Row
    {
        json value;
        std::optional<qint64> number;
    };
    // Whole integers, integral doubles, signed decimal text and true (as 1) are accepted.
    // Fractions, spaces, an empty or sign-only text, null, arrays and 20 digits (past the qint64
    // maximum of 9223372036854775807) give nullopt.
    for (const Row& row :
        { Row { 8080, 8080 }, Row { "8080", 8080 }, Row { "+3840", 3840 }, Row { "-1", -1 }, Row { 3840.0, 3840 },
            Row { 3840.5, std::nullopt }, Row { "80a", std::nullopt }, Row { " 80", std::nullopt },
            Row { "", std::nullopt }, Row { "+", std::nullopt }, Row { true, 1 }, Row { nullptr, std::nullopt },
            Row { "99999999999999999999", std::nullopt }, Row { json::array(), std::nullopt } }) {
        SCOPED_TRACE(row.value.dump());
        EXPECT_EQ(reply::wholeNumber(row.value), row.number);
    }
}

TEST(ReplyValuesTest, NestedValuesAsThemselvesOrAsJsonText)
{
    // A nested value may arrive as JSON or as JSON text; broken text or a plain number yields
    // nullopt, as does a missing key.
    const json answer = { { "list", json::array({ 1 }) }, { "text", "[1]" }, { "broken", "[1" }, { "number", 5 } };
    EXPECT_EQ(reply::nested(answer, "list"), json::array({ 1 }));
    EXPECT_EQ(reply::nested(answer, "text"), json::array({ 1 }));
    EXPECT_EQ(reply::nested(answer, "broken"), std::nullopt);
    EXPECT_EQ(reply::nested(answer, "number"), std::nullopt);
    EXPECT_EQ(reply::nested(answer, "missing"), std::nullopt);
}

TEST(ReplyValuesTest, RedactsTokensWhereverTheyHide)
{
    // Tokens sit under a capitalised key, inside an array of clients, and inside a JSON string;
    // all three must be hidden while the event name stays readable.
    const json reply = { { "event", "ms.channel.connect" },
        { "data", { { "Token", "11111111" }, { "clients", { { { "token", "22222222" } } } } } },
        { "inner", R"({"token":"33333333","ok":1})" } };
    const QString text = reply::redactedText(reply);
    for (const char* secret : { "11111111", "22222222", "33333333" })
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
    EXPECT_TRUE(text.contains("ms.channel.connect"));
    EXPECT_TRUE(text.contains("<redacted>"));
}

TEST(ArtItemTest, ParsesEntriesLeniently)
{
    // height arrives as text and still parses; absent optional fields stay nullopt.
    const auto item = ArtItem::parse(
        { { "content_id", "a1" }, { "category_id", "MY-C0002" }, { "width", 3840 }, { "height", "2160" } });
    ASSERT_TRUE(item);
    EXPECT_EQ(
        *item, (ArtItem { "a1", QStringLiteral("MY-C0002"), std::nullopt, std::nullopt, std::nullopt, 3840, 2160 }));

    // An entry needs content_id as a string, but an empty string is accepted; a non-string
    // matte_id reads as absent.
    EXPECT_FALSE(ArtItem::parse({ { "category_id", "MY-C0002" } }));
    EXPECT_FALSE(ArtItem::parse({ { "content_id", 17 } }));
    const auto empty = ArtItem::parse({ { "content_id", "" }, { "matte_id", 5 } });
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->contentId, "");
    EXPECT_EQ(empty->matteId, std::nullopt);

    struct Row
    {
        json width;
        std::optional<qint64> parsed;
    };
    // width follows the same rules as wholeNumber, with "-1" giving −1 and true giving 1.
    for (const Row& row : { Row { "-1", -1 }, Row { "", std::nullopt }, Row { true, 1 }, Row { "3840px", std::nullopt },
             Row { " 3840", std::nullopt }, Row { 3840.5, std::nullopt }, Row { nullptr, std::nullopt } }) {
        SCOPED_TRACE(row.width.dump());
        EXPECT_EQ(ArtItem::parse({ { "content_id", "x" }, { "width", row.width } })->width, row.parsed);
    }
}

TEST(ArtItemTest, EqualityAndHashUseEveryField)
{
    ArtItem a { "a1", "MY-C0002", "none", "none", "2024:03:05 07:08:09", 3840, 2160 };
    ArtItem b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ArtItem>()(a), std::hash<ArtItem>()(b));
    b.imageDate = "2024:03:06 07:08:09";
    EXPECT_NE(a, b);
    b = a;
    b.matteId = std::nullopt;
    EXPECT_NE(a, b);
}

TEST(ArtItemTest, MatteNamesFallBackToTheOtherKey)
{
    MatteCatalog catalog;
    // Types read matte_type, else matte_id, and an entry with neither is dropped. When both are
    // present matte_type wins, so "t3" is kept and "no" is not. Colours read color, else
    // matte_color.
    catalog.types = { { { "matte_type", "t1" } }, { { "matte_id", "t2" } }, { { "name", "x" } },
        { { "matte_type", "t3" }, { "matte_id", "no" } } };
    catalog.colors = { { { "color", "c1" } }, { { "matte_color", "c2" } } };
    EXPECT_EQ(catalog.typeNames(), QStringList({ "t1", "t2", "t3" }));
    EXPECT_EQ(catalog.colorNames(), QStringList({ "c1", "c2" }));
}

TEST(SlideshowStatusTest, ParsesTheTvsReply)
{
    struct Row
    {
        json reply;
        SlideshowStatus status;
    };
    // Only a text value becomes the number, so a numeric 15 reads as none. The flag is set only
    // for the exact lower-case type "shuffleslideshow", and a non-string category reads as "".
    const std::vector<Row> rows = {
        { { { "value", "15" }, { "type", "shuffleslideshow" }, { "category_id", "MY-C0002" } },
            { 15, true, "MY-C0002" } },
        { { { "value", "off" }, { "type", "slideshow" } }, { std::nullopt, false, "" } },
        { { { "value", 15 } }, { std::nullopt, false, "" } },
        { { { "value", "-3" }, { "type", "SHUFFLESLIDESHOW" }, { "category_id", 4 } }, { -3, false, "" } },
        { json::object(), { std::nullopt, false, "" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reply.dump());
        EXPECT_EQ(SlideshowStatus::parse(row.reply), row.status);
    }
}

TEST(TVDeviceInfoTest, ReadsTheDeviceObject)
{
    const json full = { { "device",
        { { "name", "Living Room &amp;amp; Den" }, { "modelName", "M1" }, { "id", "d1" },
            { "wifiMac", "AA:BB:CC:DD:EE:FF" }, { "PowerState", "Standby" }, { "FrameTVSupport", "true" },
            { "size", 55 } } } };
    // The name is decoded once ("&amp;amp;" becomes "&amp;") and the power state is lower-cased.
    // raw keeps the other six fields as they came, leaving out FrameTVSupport.
    const TVDeviceInfo info = TVDeviceInfo::parse(full);
    EXPECT_EQ(info.name, "Living Room &amp; Den");
    EXPECT_EQ(info.modelName, "M1");
    EXPECT_EQ(info.id, "d1");
    EXPECT_EQ(info.wifiMac, QStringLiteral("AA:BB:CC:DD:EE:FF"));
    EXPECT_EQ(info.powerState, QStringLiteral("standby"));
    EXPECT_TRUE(info.isFrame);
    EXPECT_EQ(info.raw.size(), 6u);
    EXPECT_EQ(info.raw.at("name"), "Living Room &amp;amp; Den");

    // "model" and "powerState" stand in for modelName and PowerState. A boolean true for
    // FrameTVSupport does not count, while the text "TRUE" does, in any case.
    const TVDeviceInfo sparse = TVDeviceInfo::parse(
        { { "device", { { "model", "M2" }, { "powerState", "on" }, { "FrameTVSupport", true } } } });
    EXPECT_EQ(sparse.modelName, "M2");
    EXPECT_EQ(sparse.powerState, QStringLiteral("on"));
    EXPECT_EQ(sparse.name, "");
    EXPECT_EQ(sparse.wifiMac, std::nullopt);
    EXPECT_FALSE(sparse.isFrame);
    EXPECT_EQ(sparse.raw.count("FrameTVSupport"), 0u);
    EXPECT_TRUE(TVDeviceInfo::parse({ { "device", { { "FrameTVSupport", "TRUE" } } } }).isFrame);
}

TEST(TVDeviceInfoTest, DecodesThreeEntitiesInOrder)
{
    struct Row
    {
        const char* name;
        const char* decoded;
    };
    // The rows pin down the order: &quot; first, then &amp;, then &#39;. So "a&amp;quot;b" stops
    // at "a&quot;b", "a&amp;#39;b" goes on to "a'b", and &lt; and &gt; are left alone.
    for (Row row : { Row { "Tom&#39;s &quot;Frame&quot;", "Tom's \"Frame\"" }, Row { "a&amp;quot;b", "a&quot;b" },
             Row { "a&amp;#39;b", "a'b" }, Row { "&lt;x&gt;", "&lt;x&gt;" } }) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TVDeviceInfo::parse({ { "device", { { "name", row.name } } } }).name, QString::fromUtf8(row.decoded));
    }
    try {
        // A reply without a "device" object throws badResponse("device info") rather than giving
        // empty info.
        TVDeviceInfo::parse({ { "id", "x" } });
        ADD_FAILURE() << "parsed";
    } catch (const FrameError& error) {
        EXPECT_EQ(error, FrameError::badResponse("device info"));
    }
}

TEST(FrameErrorTest, DescribesEveryKind)
{
    struct Row
    {
        FrameError error;
        const char* text;
    };
    for (const Row& row :
        { Row { FrameError::connectionFailed("no ms.channel.ready"), "connection failed: no ms.channel.ready" },
            Row { FrameError::timeout("reply"), "timed out waiting for reply" },
            Row { FrameError::tvError("get_content_list", -1), "`get_content_list` failed with error -1" },
            Row { FrameError::tvError("x", std::nullopt), "`x` failed with error unknown" },
            Row { FrameError::badResponse("conn_info"), "bad response: conn_info" },
            Row { FrameError::unsupported("y"), "unsupported: y" }, Row { FrameError::notConnected(), "not connected" },
            Row { FrameError::unauthorized(), "the TV refused the connection (pairing denied)" } }) {
        EXPECT_EQ(row.error.description(), QString::fromUtf8(row.text));
        // what() returns the same text as description().
        EXPECT_STREQ(row.error.what(), row.text);
    }
}

} // namespace
