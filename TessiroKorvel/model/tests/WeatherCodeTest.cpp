/*
 * Tests the weather code texts and symbol names used on the cards: every code in knownCodes has
 * both, any other code gets an em dash and "questionmark", and only a few codes draw differently
 * by night.
 */
#include "TessiroKorvel/model/WeatherCode.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

using namespace korvel;

namespace {

// These are the 28 codes that must have a text and a symbol; every other value from -5 to 130 is
// treated as unknown.
const std::set<int> knownCodes
    = { 0, 1, 2, 3, 45, 48, 51, 53, 55, 56, 57, 61, 63, 65, 66, 67, 71, 73, 75, 77, 80, 81, 82, 85, 86, 95, 96, 99 };

} // namespace

TEST(WeatherCodeTest, UnknownCodesGetADashAndAQuestionMark)
{
    // Negative values and the limits of int must fall back the same way as gaps between known
    // codes.
    for (int code : { 4, 44, 100, -1, INT_MIN, INT_MAX }) {
        SCOPED_TRACE(code);
        EXPECT_EQ(weatherCodeText(code), QStringLiteral("\u2014"));
        EXPECT_EQ(weatherSymbolName(code, true), QStringLiteral("questionmark"));
        EXPECT_EQ(weatherSymbolName(code, false), QStringLiteral("questionmark"));
    }
}

TEST(WeatherCodeTest, EveryKnownCodeHasATextAndASymbol)
{
    // Scanning past both ends of the known range catches a text or symbol given to a code outside
    // the set.
    for (int code = -5; code <= 130; ++code) {
        SCOPED_TRACE(code);
        const bool known = knownCodes.count(code) > 0;
        EXPECT_EQ(weatherCodeText(code) != QStringLiteral("\u2014"), known);
        EXPECT_EQ(weatherSymbolName(code, true) != QStringLiteral("questionmark"), known);
        EXPECT_EQ(weatherSymbolName(code, false) != QStringLiteral("questionmark"), known);
    }
}

TEST(WeatherCodeTest, OnlyClearAndShoweryCodesHaveANightSymbol)
{
    // Only these five codes give a different symbol by day and by night; every other known code
    // must draw the same either way.
    const std::set<int> dayDependent = { 0, 1, 2, 80, 81 };
    for (int code : knownCodes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(weatherSymbolName(code, true) != weatherSymbolName(code, false), dayDependent.count(code) > 0);
    }
}

TEST(WeatherCodeTest, DescribesAndDrawsCodesAsTheCardsShowThem)
{
    struct Row
    {
        int code;
        bool isDay;
        const char* text;
        const char* symbol;
    };
    // One example per family. Several intensities share a symbol, so "Light rain" and "Rain" both
    // draw cloud.rain.fill, while code 3 looks the same by day and by night.
    const Row rows[] = {
        { 0, false, "Clear", "moon.stars.fill" },
        { 1, false, "Mostly clear", "moon.fill" },
        { 1, true, "Mostly clear", "sun.max.fill" },
        { 2, false, "Partly cloudy", "cloud.moon.fill" },
        { 3, true, "Overcast", "cloud.fill" },
        { 3, false, "Overcast", "cloud.fill" },
        { 61, true, "Light rain", "cloud.rain.fill" },
        { 63, true, "Rain", "cloud.rain.fill" },
        { 65, true, "Heavy rain", "cloud.heavyrain.fill" },
        { 57, true, "Freezing drizzle", "cloud.sleet.fill" },
        { 67, true, "Freezing rain", "cloud.sleet.fill" },
        { 77, true, "Snow grains", "cloud.snow.fill" },
        { 86, false, "Snow showers", "cloud.snow.fill" },
        { 80, true, "Showers", "cloud.sun.rain.fill" },
        { 81, false, "Showers", "cloud.moon.rain.fill" },
        { 82, false, "Heavy showers", "cloud.heavyrain.fill" },
        { 95, true, "Thunderstorms", "cloud.bolt.rain.fill" },
        { 99, false, "Storms with hail", "cloud.bolt.rain.fill" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(weatherCodeText(row.code), QString::fromUtf8(row.text));
        EXPECT_EQ(weatherSymbolName(row.code, row.isDay), QString::fromUtf8(row.symbol));
    }
}
