/*
 * Builds and paints the strip under a screen card. setDay turns the screen's timetable into
 * coloured segments for the local day holding now, records the current wall-clock minute and sets
 * the weekly timetable as the tooltip. paintEvent then lays the segments across the width,
 * width/1440 per minute, inside a capsule clip and draws the minute mark on top.
 */
#include "TessiroKorvel/shell/DayStrip.h"

#include "TessiroKorvel/model/Timetable.h"
#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/PanelLook.h"
#include "TessiroKorvel/shell/ScreenCard.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace korvel {

namespace {

// A slot naming a channel missing from the settings takes the default channel's colour.
TessiroColor colorOf(const DashSettings& settings, const Screen& screen, const QUuid& channelID)
{
    std::optional<Channel> channel = settings.channelWithID(channelID);
    if (!channel)
        channel = settings.channelWithID(screen.defaultChannel);
    return ScreenCard::channelColor(channel);
}

int minutesBetween(Moment from, Moment to)
{
    return int(to.secondsSince(from) / 60.0); // truncated toward zero
}

} // namespace

DayStrip::DayStrip(ColorScheme& scheme, QWidget* parent)
    : QWidget(parent)
    , m_scheme(scheme)
{
    setFixedHeight(stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&m_scheme, &ColorScheme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void DayStrip::setDay(const DashSettings& settings, const Screen& screen, Moment now, const LocalCalendar& calendar)
{
    m_segments = segments(settings, screen, now, calendar);
    const LocalCalendar::Parts parts = calendar.parts(now);
    m_minute = parts.hour * 60 + parts.minute;
    setToolTip(helpText(settings, screen, calendar, now));
    update();
}

std::vector<DayStrip::Segment> DayStrip::segments(
    const DashSettings& settings, const Screen& screen, Moment now, const LocalCalendar& calendar)
{
    const Moment dayStart = calendar.startOfDay(now);
    // If the calendar cannot add a day, the day is taken as 86400 seconds.
    const Moment dayEnd = calendar.addingDays(dayStart, 1).value_or(dayStart.plusSeconds(86400));
    const std::vector<SlotOccurrence> occurrences = slotOccurrences(screen.schedule, now, calendar);

    // The channel in force at midnight is the default unless an occurrence at or before midnight
    // set one; the last such occurrence in the list wins.
    QUuid running = screen.defaultChannel;
    for (const SlotOccurrence& occurrence : occurrences) {
        if (occurrence.date.secondsSince(dayStart) <= 0)
            running = occurrence.slot.channel;
    }
    std::vector<Segment> result;
    Moment cursor = dayStart;
    for (const SlotOccurrence& occurrence : occurrences) {
        if (occurrence.date.secondsSince(dayStart) <= 0 || occurrence.date.secondsSince(dayEnd) >= 0)
            continue;
        // A slot that keeps the running channel adds no boundary, so consecutive slots for one
        // channel merge. For example, default A with B at 08:00 and A at 18:00 gives A 480, B 600,
        // A 360 minutes.
        if (occurrence.slot.channel == running)
            continue;
        result.push_back({ colorOf(settings, screen, running), minutesBetween(cursor, occurrence.date) });
        cursor = occurrence.date;
        running = occurrence.slot.channel;
    }
    // The last stretch always runs to the day's end, so the result is never empty.
    result.push_back({ colorOf(settings, screen, running), minutesBetween(cursor, dayEnd) });
    return result;
}

QString DayStrip::helpText(
    const DashSettings& settings, const Screen& screen, const LocalCalendar& calendar, Moment now)
{
    if (screen.schedule.empty()) {
        const std::optional<Channel> everyday = settings.channelWithID(screen.defaultChannel);
        return QStringLiteral("No timetable: ") + (everyday ? everyday->name : QStringLiteral("?"))
            + QStringLiteral(" all day");
    }
    std::vector<Slot> ordered = screen.schedule;
    // A stable sort keeps slots with the same minute in timetable order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Slot& a, const Slot& b) { return a.minute < b.minute; });
    QStringList lines;
    for (const Slot& slot : ordered) {
        const std::optional<Channel> channel = settings.channelWithID(slot.channel);
        lines << daysLabel(slot, calendar) + QLatin1Char(' ') + timeLabel(slot, calendar, now) + QStringLiteral(": ")
                + (channel ? channel->name : QStringLiteral("?"));
    }
    return lines.join(QLatin1Char('\n'));
}

double DayStrip::markOffset(int minute, double width)
{
    // The mark is shifted 1 point left to centre it on the minute and kept within the strip. Width
    // 288 at minute 720 gives 143, minute 0 gives 0, and minute 1440 gives 286.
    return std::max(0.0, std::min(minute * width / 1440.0 - 1.0, width - 2.0));
}

void DayStrip::paintEvent(QPaintEvent*)
{
    const Appearance appearance = m_scheme.appearance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(0, 0, w, stripHeight), stripHeight / 2.0, stripHeight / 2.0);
    painter.save();
    // The capsule clip rounds the end segments. A 1500-minute day overflows the width and is cut
    // off, and a 1380-minute day leaves the right end unfilled.
    painter.setClipPath(capsule);
    double x = 0;
    for (const Segment& segment : m_segments) {
        const double span = std::max(0.0, w * segment.minutes / 1440.0);
        painter.fillRect(QRectF(x, 0, span, stripHeight), panelLook::solid(segment.color, appearance));
        x += span;
    }
    painter.restore();
    // This is drawn after restore, so the mark is not clipped to the capsule.
    painter.fillRect(QRectF(markOffset(m_minute, w), 0, 2, stripHeight), panelLook::ink(appearance));
}

} // namespace korvel
