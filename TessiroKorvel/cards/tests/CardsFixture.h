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
    const LocalCalendar calendar { QStringLiteral("America/New_York"), QStringLiteral("en_US") };

    Moment at(int dayOffset, int hour, int minute = 0) const
    {
        return *calendar.date(2026, 10, 14 + dayOffset, hour, minute);
    }

    DashSnapshot sample() const
    {
        DashSettings settings = DashSettings::defaults();
        settings.calendarIDs = { QStringLiteral("family") };
        settings.countdowns = { countdown("Grandma's visit", 12), countdown("Winter break", 40) };
        DashSnapshot s = DashSnapshot::makeSample(settings, at(0, 10), calendar);
        return s;
    }

    Countdown countdown(const char* title, int days) const
    {
        Countdown c;
        c.title = QString::fromUtf8(title);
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
        size_t i = 0;
        for (CardKind kind :
            { CardKind::today, CardKind::todo, CardKind::week, CardKind::weather, CardKind::news, CardKind::photo })
            s.backgrounds[kind] = pictures[i++];
    }

    static bool hasText(const layout::LayoutResult& result, const QString& text)
    {
        const auto& lines = result.texts();
        return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.text == text; });
    }

    layout::LayoutResult layoutCard(CardKind kind, const DashSnapshot& s) const
    {
        const std::optional<layout::View> view = CardView(kind, s, calendar);
        EXPECT_TRUE(view.has_value());
        return layout::LayoutResult(
            view.value_or(layout::View()).frame(1920, 1080), QSizeF(1920, 1080), layout::Environment().with(calendar));
    }
};

} // namespace korvel::testing
