/*
 * Tests two footer formatters. compactTimeText writes a short clock time that follows the
 * calendar's locale. degreesText turns a temperature into whole degrees through roundedWhole,
 * which returns no value when the rounded number does not fit in int64.
 */
#include "TessiroKorvel/cards/CardFooter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvel;

// US English uses a 12-hour clock with an "a" or "p" suffix and drops ":00". German and British
// English use 24 hours with minutes always shown and no leading zero on the hour, as in "0:05".
// Only the locale changes from row to row; the zone stays Berlin.
TEST(CardFooterTest, CompactTimeFollowsTheLocalesClock)
{
    struct Row
    {
        const char* locale;
        int hour;
        int minute;
        const char* expected;
    };
    const Row rows[] = {
        { "en_US", 9, 0, "9a" },
        { "en_US", 21, 30, "9:30p" },
        { "en_US", 0, 0, "12a" },
        { "en_US", 12, 0, "12p" },
        { "en_US", 12, 5, "12:05p" },
        { "de_DE", 9, 0, "9:00" },
        { "de_DE", 21, 30, "21:30" },
        { "en_GB", 0, 5, "0:05" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " " + std::to_string(row.hour) + ":" + std::to_string(row.minute));
        const LocalCalendar calendar(QStringLiteral("Europe/Berlin"), QString::fromLatin1(row.locale));
        const Moment at = *calendar.date(2026, 3, 14, row.hour, row.minute);
        EXPECT_EQ(compactTimeText(at, calendar), QString::fromLatin1(row.expected));
    }
}

// Halves round away from zero, so 2.5 gives 3° and -0.5 gives -1°, while -0.4 gives "0°" rather
// than "-0°".
TEST(CardFooterTest, DegreesRoundHalvesAwayFromZero)
{
    struct Row
    {
        double value;
        QString expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        { 21.5, QStringLiteral("22°") },
        { 21.49, QStringLiteral("21°") },
        { -0.5, QStringLiteral("-1°") },
        { -0.4, QStringLiteral("0°") },
        { 2.5, QStringLiteral("3°") },
        // Not a temperature: shown as absent rather than rounded into undefined behaviour.
        { std::nan(""), QStringLiteral("—") },
        { inf, QStringLiteral("—") },
        { -inf, QStringLiteral("—") },
        { 1e300, QStringLiteral("—") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(degreesText(row.value), row.expected);
    }
    // -2^63 is exactly the int64 minimum, so it converts. +2^63 is one past the int64 maximum, so
    // it yields no value.
    EXPECT_EQ(roundedWhole(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(roundedWhole(9223372036854775808.0).has_value());
}
