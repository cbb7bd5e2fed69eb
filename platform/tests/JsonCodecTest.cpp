/*
 * Checks the codecs around JSON: UUID text, Moment values written and read back, JsonWriter's
 * errors, key order and optional fields, strict Base64, ISO dates, and how the parser handles
 * syntax errors, out-of-range numbers and nesting depth. Exact equality on doubles shows that a
 * round trip through text keeps every bit.
 */
#include "platform/Base64.h"
#include "platform/IsoDate.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <limits>

using namespace korvel;

TEST(JsonCodecTest, UuidTextIsExactUpperCaseHyphenated)
{
    const QUuid uuid = Uuid::random();
    const QString text = Uuid::toText(uuid);
    // 36 characters: 32 hex digits and 4 hyphens.
    EXPECT_EQ(text.size(), 36);
    EXPECT_EQ(text, text.toUpper());
    EXPECT_EQ(uuid.version(), QUuid::Random);
    EXPECT_EQ(Uuid::fromText(text), uuid);
    EXPECT_EQ(Uuid::fromText(text.toLower()), uuid);

    // Rejected: empty text, braces, no hyphens, 35 characters, a non-hex digit, a leading space
    // and a hyphen moved by one place. Only the bare hyphenated form is read, in either case.
    for (const char* bad : { "", "{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}", "1B4E28BA2FA111D2883F0016D3CCA427",
             "1B4E28BA-2FA1-11D2-883F-0016D3CCA42", "1B4E28BA-2FA1-11D2-883F-0016D3CCA42G",
             " 1B4E28BA-2FA1-11D2-883F-0016D3CCA42", "1B4E28BA-2FA1-11D2-883F0-016D3CCA427" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Uuid::fromText(QString::fromLatin1(bad)).has_value());
    }
    EXPECT_EQ(Uuid::fromText(u"00000000-0000-0000-0000-000000000000"), QUuid());
    EXPECT_EQ(writeJson(QUuid::fromString(u"1b4e28ba-2fa1-11d2-883f-0016d3cca427")),
        Json("1B4E28BA-2FA1-11D2-883F-0016D3CCA427"));
}

TEST(JsonCodecTest, MomentsRoundTripExactlyThroughText)
{
    // Zero, a value with nine decimals, a negative half second, 1e-7 and a third that never
    // terminates; each must come back bit for bit.
    for (double seconds : { 0.0, 760000000.123456789, -31622400.5, 1e-7, 7.0e8 + 1.0 / 3.0 }) {
        SCOPED_TRACE(seconds);
        Json json = Json::object();
        json["date"] = writeJson(Moment::fromReference(seconds));
        const Json back = parseJson(dumpJson(json));
        EXPECT_EQ(readJson<Moment>(back["date"]).sinceReference(), seconds);
    }
}

TEST(JsonCodecTest, WritingANumberJsonCannotHoldFailsWithItsKey)
{
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity() }) {
        JsonWriter writer;
        writer.add("name", QStringLiteral("x"));
        try {
            // The bad value sits at index 1 of the list under map key "home" of member "places",
            // which gives the path places.home[1]. The earlier "name" member plays no part in it.
            std::map<QString, std::vector<double>> values { { QStringLiteral("home"), { 1.0, bad } } };
            writer.add("places", values);
            FAIL() << "write did not fail";
        } catch (const JsonError& error) {
            EXPECT_EQ(error.kind(), JsonError::Kind::invalidValue);
            EXPECT_EQ(error.path(), "places.home[1]");
        }
    }
}

TEST(JsonCodecTest, WriterKeepsKeyOrderAndLeavesOutAbsentOptionals)
{
    JsonWriter writer;
    // An empty optional writes no key, and keys stay in the order they were added rather than
    // sorted. Non-ASCII text is written unescaped and bytes become Base64.
    writer.add("zeta", 1)
        .addOptional("mac", std::optional<QString>())
        .add("alpha", true)
        .addOptional("ref", std::optional<QString>(QStringLiteral("é")))
        .add("data", QByteArray("\x00\xff", 2));
    EXPECT_EQ(dumpJson(writer.take()), QByteArray(R"({"zeta":1,"alpha":true,"ref":"é","data":"AP8="})"));
}

TEST(JsonCodecTest, Base64IsStrictStandardWithPadding)
{
    // Padding is required. '*', the URL-safe '-' and a trailing newline are all refused, and empty
    // text decodes to empty bytes.
    EXPECT_EQ(Base64::encode(QByteArray("bookmark")), QStringLiteral("Ym9va21hcms="));
    EXPECT_EQ(Base64::decode(u"Ym9va21hcms="), QByteArray("bookmark"));
    EXPECT_EQ(Base64::decode(u""), QByteArray());
    for (const char16_t* bad : { u"Ym9va21hcms", u"Ym9v*21hcms=", u"Ym9va21hcms=\n", u"Ym9-a21hcms=" }) {
        EXPECT_FALSE(Base64::decode(bad).has_value());
    }
}

TEST(JsonCodecTest, IsoDatesAreWholeSecondsUtcAndReadCommonForms)
{
    const Moment moment = Moment::fromUnix(1740814200.75); // 2025-03-01T07:30:00.75Z
    EXPECT_EQ(IsoDate::format(moment), QStringLiteral("2025-03-01T07:30:00Z"));
    // Half a second before the epoch formats as the whole second before it, so formatting rounds
    // down, not toward zero.
    EXPECT_EQ(IsoDate::format(Moment::fromUnix(-0.5)), QStringLiteral("1969-12-31T23:59:59Z"));

    struct Row
    {
        const char16_t* text;
        std::optional<double> unix;
    };
    // The offset forms name the same instant as the Z form. A space separator, an impossible day,
    // hour 24, a missing zone and empty text are all refused.
    const Row rows[] = {
        { u"2025-03-01T07:30:00Z", 1740814200.0 },
        { u"2025-03-01T07:30:00.5Z", 1740814200.5 },
        { u"2025-03-01T08:30:00+01:00", 1740814200.0 },
        { u"2025-03-01T02:30:00-05:00", 1740814200.0 },
        { u"2025-03-01 07:30:00Z", std::nullopt },
        { u"2025-02-30T07:30:00Z", std::nullopt },
        { u"2025-03-01T24:00:00Z", std::nullopt },
        { u"2025-03-01T07:30:00", std::nullopt },
        { u"", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.text).toStdString());
        const auto parsed = IsoDate::parse(row.text);
        // ASSERT, so that a mismatch stops before *row.unix is read from an empty optional.
        ASSERT_EQ(parsed.has_value(), row.unix.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->unixSeconds(), *row.unix);
        }
    }
}

TEST(JsonCodecTest, SyntaxErrorsDoNotRepeatTheText)
{
    try {
        parseJson(QByteArray(R"({"name":"Secret Family Name",)"));
        FAIL() << "parse did not fail";
    } catch (const JsonError& error) {
        EXPECT_EQ(error.kind(), JsonError::Kind::dataCorrupted);
        // The message must carry none of the input, which is checked by searching it for a word
        // from the value.
        EXPECT_EQ(std::string(error.what()).find("Secret"), std::string::npos);
    }
}

TEST(JsonCodecTest, HostileTextsFailAsJsonErrors)
{
    struct Row
    {
        const char* name;
        QByteArray text;
    };
    // Numbers beyond the range of a double, nesting 100,000 deep whether closed or not, and one
    // level past maxJsonDepth must each end in a dataCorrupted JsonError.
    const Row rows[] = {
        { "number out of range", R"({"unknown":1e400})" },
        { "negative number out of range", "[-1e999]" },
        { "arrays 100,000 deep", QByteArray(100000, '[') + QByteArray(100000, ']') },
        { "objects 100,000 deep", QByteArray("{\"a\":").repeated(100000) + "1" + QByteArray(100000, '}') },
        { "unterminated and deep", QByteArray(100000, '[') },
        { "one level too deep", QByteArray(maxJsonDepth + 1, '[') + QByteArray(maxJsonDepth + 1, ']') },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            parseJson(row.text);
            ADD_FAILURE() << "parse did not fail";
        } catch (const JsonError& error) {
            EXPECT_EQ(error.kind(), JsonError::Kind::dataCorrupted);
        }
    }
    const QByteArray deepest = QByteArray(maxJsonDepth, '[') + QByteArray(maxJsonDepth, ']');
    // Exactly maxJsonDepth levels still parse, so the limit is inclusive.
    EXPECT_NO_THROW(parseJson(deepest));
}

TEST(JsonCodecTest, BuiltValuesHaveTheSameDepthLimit)
{
    // Built without parsing, the way a deep value reaches code that copies it.
    const auto nested = [](int depth) {
        // Wraps the scalar 1 in depth containers, alternately objects and arrays, so that depth
        // counts containers just as the bracket count above does.
        Json value = 1;
        for (int level = 0; level < depth; ++level) {
            Json outer = level % 2 ? Json::array() : Json::object();
            if (outer.is_array())
                outer.push_back(std::move(value));
            else
                outer["a"] = std::move(value);
            value = std::move(outer);
        }
        return value;
    };
    EXPECT_NO_THROW(checkJsonDepth(nested(maxJsonDepth)));
    for (int depth : { maxJsonDepth + 1, 100000 }) {
        SCOPED_TRACE(depth);
        EXPECT_THROW(checkJsonDepth(nested(depth)), JsonError);
    }
    Json wide = Json::array();
    // A thousand siblings, each two levels deep: width does not add to depth.
    for (int i = 0; i < 1000; ++i)
        wide.push_back(Json::object({ { "a", Json::array({ 1, 2 }) } }));
    EXPECT_NO_THROW(checkJsonDepth(wide));
}

TEST(JsonCodecTest, ParsedObjectsKeepTheirKeyOrder)
{
    const QByteArray text(R"({"b":1,"a":{"z":[1.5,"x",null],"y":false}})");
    // Compact output identical to the input shows that key order and number text are kept.
    EXPECT_EQ(dumpJson(parseJson(text)), text);
}
