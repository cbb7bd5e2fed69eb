/*
 * Tests outingCategory, which decides whether a calendar event counts as an overnight outing in a
 * given calendar. The category is checked first. Any category containing "camp", in any letter
 * case, counts even for an hour, while hiking and holiday never count. Other categories and empty
 * ones fall through to the times. By time alone, a timed event from one evening across nights into
 * a later day counts, but fifteen hours, a midnight-to-midnight day and all-day days do not.
 */
#include "TessiroKorvel/model/DashEvent.h"

#include <gtest/gtest.h>

using namespace korvel;

TEST(DashEventTest, RecognisesOvernightOutings)
{
    const LocalCalendar berlin(QStringLiteral("Europe/Berlin"), QStringLiteral("en_US"));
    // at builds a Berlin moment in 2026 from a month, a day and a wall-clock time.
    auto at
        = [&](int month, int day, int hour, int minute = 0) { return *berlin.date(2026, month, day, hour, minute); };
    struct Row
    {
        const char* name;
        QString category;
        Moment start;
        Moment end;
        bool allDay;
        bool outing;
    };
    // Eighteen hours across midnight (12:00 to 06:00) counts while fifteen (20:00 to 11:00) does
    // not. The 25-hour autumn day shows that crossing midnight and exceeding a day is not enough
    // on its own.
    const Row rows[] = {
        { "camp words win whatever the times", QStringLiteral("SUMMER Camp"), at(6, 5, 10), at(6, 5, 11), false, true },
        { "a camp meeting is an outing", QStringLiteral("Camp meeting"), at(6, 5, 19), at(6, 5, 20), false, true },
        { "hiking is never one", QStringLiteral("Hiking"), at(6, 5, 8), at(6, 8, 18), false, false },
        { "holiday is never one", QStringLiteral("Holiday"), at(6, 5, 0), at(6, 7, 0), false, false },
        { "other words fall through to the times", QStringLiteral("Retreat"), at(6, 5, 17, 30), at(6, 7, 12), false,
            true },
        { "short retreat", QStringLiteral("Retreat"), at(6, 5, 17), at(6, 5, 21), false, false },
        { "Friday evening to Sunday noon", QString(), at(6, 5, 17, 30), at(6, 7, 12), false, true },
        { "fifteen hours over night", QString(), at(6, 5, 20), at(6, 6, 11), false, false },
        { "midnight to midnight", QString(), at(6, 5, 0), at(6, 6, 0), false, false },
        { "three all-day days", QString(), at(6, 5, 0), at(6, 8, 0), true, false },
        { "the 25-hour day of the autumn change", QString(), at(10, 25, 0), at(10, 26, 0), false, false },
        { "eighteen hours exactly, across midnight", QString(), at(6, 5, 12), at(6, 6, 6), false, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DashEvent event;
        event.title = QStringLiteral("Summer camp"); // the title never decides
        event.category = row.category;
        event.start = row.start;
        event.end = row.end;
        event.isAllDay = row.allDay;
        EXPECT_EQ(event.outingCategory(berlin), row.outing);
    }
}
