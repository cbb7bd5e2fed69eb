/*
 * Checks JsonReader's four ways of reading a member against one table. It also checks that only an
 * object can be read, that errors carry the full path, and that a lenient list read falls back as
 * a whole. Each table row becomes a small document, and every method is run on it.
 */
#include "platform/JsonReader.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// value means 7 is read, fallback means the -1 passed as fallback comes back, and fails means a
// JsonError is thrown.
enum class Outcome { value, fallback, fails };

struct Row
{
    const char* name;
    const char* member; // the JSON text under "n", or nullptr for a missing key
    // The expected outcomes for required, optional, withDefault and lenient, in that order.
    Outcome strict, optional, withDefault, lenient;
};

// One table for the four ways of reading an integer member "n".
const Row rows[] = {
    { "present", "7", Outcome::value, Outcome::value, Outcome::value, Outcome::value },
    { "integral float", "7.0", Outcome::value, Outcome::value, Outcome::value, Outcome::value },
    { "missing", nullptr, Outcome::fails, Outcome::fallback, Outcome::fallback, Outcome::fallback },
    { "null", "null", Outcome::fails, Outcome::fallback, Outcome::fallback, Outcome::fallback },
    { "text", "\"7\"", Outcome::fails, Outcome::fails, Outcome::fails, Outcome::fallback },
    { "Boolean", "true", Outcome::fails, Outcome::fails, Outcome::fails, Outcome::fallback },
    { "fraction", "7.5", Outcome::fails, Outcome::fails, Outcome::fails, Outcome::fallback },
    { "too large", "4294967296", Outcome::fails, Outcome::fails, Outcome::fails, Outcome::fallback },
    { "object", "{}", Outcome::fails, Outcome::fails, Outcome::fails, Outcome::fallback },
};

Json documentFor(const Row& row)
{
    // A missing member yields {"other":1}; otherwise n is added after "other".
    return parseJson(row.member ? QByteArray("{\"other\":1,\"n\":") + row.member + "}" : QByteArray("{\"other\":1}"));
}

// Each read is wrapped as optional<int> so that one checker serves all four methods. A failure
// must name the path outer.n.
void expectOutcome(Outcome expected, const std::function<std::optional<int>()>& read)
{
    switch (expected) {
    case Outcome::value:
        EXPECT_EQ(read(), std::optional<int>(7));
        break;
    case Outcome::fallback:
        EXPECT_EQ(read(), std::optional<int>(-1));
        break;
    case Outcome::fails:
        try {
            read();
            ADD_FAILURE() << "read did not fail";
        } catch (const JsonError& error) {
            EXPECT_EQ(error.path(), "outer.n");
        }
        break;
    }
}

} // namespace

TEST(JsonReaderTest, ThreeDecoderKindsTreatEachMemberAsDocumented)
{
    const JsonPath root;
    // The reader's path, outer, prefixes every error path.
    const JsonPath outer(root, "outer");
    // required accepts only an integer. optional and withDefault also give the fallback for a
    // missing or null member. lenient gives the fallback for anything it cannot read, such as "7",
    // 7.5 or 4294967296, which exceeds int.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Json json = documentFor(row);
        const JsonReader reader(json, outer);
        expectOutcome(row.strict, [&] { return std::optional<int>(reader.required<int>("n")); });
        // An absent result is mapped to -1 so that it matches the fallback case.
        expectOutcome(row.optional, [&] { return std::optional<int>(reader.optional<int>("n").value_or(-1)); });
        expectOutcome(row.withDefault, [&] { return std::optional<int>(reader.withDefault<int>("n", -1)); });
        expectOutcome(row.lenient, [&] { return std::optional<int>(reader.lenient<int>("n", -1)); });
    }
}

TEST(JsonReaderTest, OnlyAnObjectCanBeRead)
{
    for (const char* text : { "[]", "\"x\"", "3", "null", "true" }) {
        SCOPED_TRACE(text);
        const Json json = parseJson(text);
        // Construction itself throws for arrays, strings, numbers, null and Booleans.
        EXPECT_THROW(JsonReader(json, JsonPath()), JsonError);
    }
    EXPECT_NO_THROW(JsonReader(parseJson("{}"), JsonPath()));
}

TEST(JsonReaderTest, ErrorsNameTheFullPathOfTheFailingKey)
{
    // A list of records whose second element lacks a key.
    struct Item
    {
        QString id;
        static Item fromJson(const Json& json, const JsonPath& path)
        {
            const JsonReader reader(json, path);
            // Called with each element's indexed path, so the inner failure names screens[1].id.
            return Item { reader.required<QString>("id") };
        }
        Json toJson() const { return Json::object(); }
    };
    const Json json = parseJson(R"({"screens":[{"id":"a"},{"name":"b"}]})");
    try {
        const JsonReader reader(json, JsonPath());
        reader.required<std::vector<Item>>("screens");
        FAIL() << "read did not fail";
    } catch (const JsonError& error) {
        EXPECT_EQ(error.kind(), JsonError::Kind::keyNotFound);
        EXPECT_EQ(error.path(), "screens[1].id");
        // what() is the path, a colon and the message.
        EXPECT_EQ(std::string(error.what()), "screens[1].id: The key is missing.");
    }
}

TEST(JsonReaderTest, LenientReadOfAListFallsBackWhenAnyElementIsBad)
{
    const Json json = parseJson(R"({"days":[1,"2",3],"good":[3,1,1]})");
    const JsonReader reader(json, JsonPath());
    // One bad element, the string "2", discards the whole list in favour of the fallback rather
    // than being skipped.
    EXPECT_EQ(reader.lenient<std::vector<int>>("days", { 9 }), std::vector<int> { 9 });
    // A set read collapses duplicates and sorts, so [3,1,1] becomes {1, 3}.
    EXPECT_EQ(reader.required<std::set<int>>("good"), (std::set<int> { 1, 3 }));
}
