/*
 * Builds the dashboard snapshots that the card tests draw from. sample() gives a household at a
 * fixed morning, and fullest() fills every list that sample() leaves short. addPictures() adds
 * pictures to the basic cards, and layoutCard() lays one card out at 1920×1080 points. Every
 * moment comes from at(), which counts days from the fixture's base day in `calendar`. Snapshots,
 * countdowns and layouts therefore share one time zone and locale. Tests mix this class with a
 * gtest base, call sample() or fullest() first, and then change settings before rendering or
 * laying out.
 */
#pragma once

#include "TessiroKorvel/cards/CardView.h"
#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/model/DashSnapshot.h"
#include "TessiroKorvel/model/SamplePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace korvel::testing {

// The sample household on Wednesday 14 October 2026 at 10:00 in New York, in US English,
// with two countdowns ahead.
class CardsFixture
{
public:
    // Shared by at(), the snapshots and layoutCard(), so dates, formatted times and layout all use
    // the same zone and locale.
    const LocalCalendar calendar { QStringLiteral("America/New_York"), QStringLiteral("en_US") };

    // Builds a wall-clock moment in `calendar`. For example, at(1, 9) is 09:00 on the day after
    // the base day, and at(-1, 9) is 09:00 the day before.
    Moment at(int dayOffset, int hour, int minute = 0) const
    {
        return *calendar.date(2026, 10, 14 + dayOffset, hour, minute);
    }

    DashSnapshot sample() const
    {
        // Starts from the defaults with one calendar ID and two countdowns, 12 and 40 days ahead,
        // then lets makeSample fill in the rest for the base day at 10:00.
        DashSettings settings = DashSettings::defaults();
        settings.calendarIDs = { QStringLiteral("family") };
        settings.countdowns = { countdown("Grandma's visit", 12), countdown("Winter break", 40) };
        DashSnapshot s = DashSnapshot::makeSample(settings, at(0, 10), calendar);
        return s;
    }

    // The sample household with every list as full as its card shows it: six events today
    // and on each of the next days, long titles, a full to-do list with names and due
    // dates, and as many headlines (each near the length the card still counts as short)
    // as fit the news card's budget.
    DashSnapshot fullest() const
    {
        // Built on sample(), so settings and countdowns carry over, and only events, to-dos and
        // headlines are replaced below.
        DashSnapshot s = sample();
        static const char* const titles[] = {
            "Parent-teacher conference at Riverton Elementary",
            "Grandma's birthday dinner at the Lakeside Grill",
            "Swimming lessons for both kids at the community pool",
            "Pick up the new glasses from the optician downtown",
            "Basketball tournament, away game in Fairview",
            "Book club: finish the last three chapters first",
        };
        s.events.clear();
        // Offsets 0 through 7, six events each, for 48 events. Index 0 is all-day, from midnight
        // to the next midnight. Indices 1 to 5 run from (10+i):45 to (11+i):30, so i=1 is 11:45 to
        // 12:30. Titles rotate by (i + day) % 6, so each day opens with a different title.
        for (int day = 0; day <= 7; ++day)
            for (int i = 0; i < 6; ++i) {
                DashEvent e;
                e.id = QStringLiteral("e%1-%2").arg(day).arg(i);
                e.title = QString::fromUtf8(titles[(i + day) % 6]);
                e.isAllDay = i == 0;
                e.start = i == 0 ? at(day, 0) : at(day, 10 + i, 45);
                e.end = i == 0 ? at(day + 1, 0) : at(day, 11 + i, 30);
                e.colorHex = QStringLiteral("#8E5B8C");
                s.events.push_back(e);
            }
        s.todos.clear();
        for (int i = 0; i < 6; ++i) {
            TodoItem t;
            t.id = QStringLiteral("t%1").arg(i);
            t.title = QString::fromUtf8(titles[i]);
            t.colorHex = QStringLiteral("#4A7FB5");
            t.assignee = QStringLiteral("Maximilianus");
            t.assigneeColorHex = QStringLiteral("#E0544C");
            // Dues run from the day before at 09:00 (i=0) to four days on at 14:00 (i=5). Odd
            // indices mark the time as meaningful, so both timed and date-only dues appear.
            t.due = at(i - 1, 9 + i);
            t.dueHasTime = i % 2 == 1;
            s.todos.push_back(t);
        }
        static const char* const headlines[] = {
            "City council approves new bike lanes along the river front",
            "Storm season outlook: forecasters expect a milder winter",
            "Local bakery wins national award for its sourdough bread",
            "School board votes to extend library hours on weekends",
            "Riverton marathon draws record crowd despite the cold rain",
        };
        s.headlines.clear();
        // Times step back an hour from 09:00 (09:00, 08:00 … 05:00), sources alternate, and the
        // last field is left empty.
        for (int i = 0; i < 5; ++i)
            s.headlines.push_back(Headline { QString::fromUtf8(headlines[i]),
                i % 2 ? QStringLiteral("Riverton Gazette") : QStringLiteral("National Public Radio"), at(0, 9 - i),
                std::nullopt });
        return s;
    }

    Countdown countdown(const char* title, int days) const
    {
        Countdown c;
        c.title = QString::fromUtf8(title);
        // Due at midnight at the start of the day `days` after the base day.
        c.date = at(days, 0);
        return c;
    }

    // A picture behind or beside every basic card; the pictures are drawn once per process.
    static void addPictures(DashSnapshot& s)
    {
        static const std::vector<QImage> pictures = [] {
            std::vector<QImage> out;
            for (int seed = 0; seed < 6; ++seed)
                out.push_back(*drawSamplePicture(seed, false));
            return out;
        }();
        // Six pictures serve seven kinds. The index wraps by modulo, so the seventh kind (month)
        // gets picture 0 again.
        size_t i = 0;
        for (CardKind kind : { CardKind::today, CardKind::todo, CardKind::week, CardKind::weather, CardKind::news,
                 CardKind::photo, CardKind::month })
            s.backgrounds[kind] = pictures[i++ % pictures.size()];
    }

    static bool hasText(const layout::LayoutResult& result, const QString& text)
    {
        // Needs an exact whole-line match against every text the layout produced; a substring does
        // not count.
        const auto& lines = result.texts();
        return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.text == text; });
    }

    layout::LayoutResult layoutCard(CardKind kind, const DashSnapshot& s) const
    {
        const std::optional<layout::View> view = CardView(kind, s, calendar);
        // A missing view records a non-fatal failure, but the layout still runs on an empty View,
        // so the caller keeps going.
        EXPECT_TRUE(view.has_value());
        return layout::LayoutResult(
            view.value_or(layout::View()).frame(1920, 1080), QSizeF(1920, 1080), layout::Environment().with(calendar));
    }
};

} // namespace korvel::testing
