#pragma once

#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/Screen.h"
#include "TessiroKorvel/model/TessiroColor.h"
#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QWidget>
#include <vector>

namespace korvel {

class ColorScheme;

// The thin bar under a screen card: the screen's day from midnight to midnight as one
// coloured stretch per channel in force, a mark at the current minute, and the whole weekly
// timetable as its tooltip.
class DayStrip : public QWidget
{
    Q_OBJECT
public:
    struct Segment
    {
        TessiroColor color;
        int minutes = 0;
        bool operator==(const Segment&) const = default;
    };

    static constexpr int stripHeight = 14;

    explicit DayStrip(ColorScheme& scheme, QWidget* parent = nullptr);

    void setDay(const DashSettings& settings, const Screen& screen, Moment now, const LocalCalendar& calendar);
    const std::vector<Segment>& segmentsShown() const { return m_segments; }
    int currentMinute() const { return m_minute; }

    // The stretches of the day that holds `now`; on a day with a clock change they add up
    // to 1380 or 1500 minutes.
    static std::vector<Segment> segments(
        const DashSettings& settings, const Screen& screen, Moment now, const LocalCalendar& calendar);
    static QString helpText(
        const DashSettings& settings, const Screen& screen, const LocalCalendar& calendar, Moment now);
    // Where the 2-point mark of minute `minute` starts on a strip `width` wide.
    static double markOffset(int minute, double width);

    QSize sizeHint() const override { return { 200, stripHeight }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorScheme& m_scheme;
    std::vector<Segment> m_segments;
    int m_minute = 0;
};

} // namespace korvel
