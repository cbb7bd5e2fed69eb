#pragma once

#include "TessiroKorvel/model/Channel.h"
#include "TessiroKorvel/model/Screen.h"
#include "TessiroKorvel/model/TessiroColor.h"
#include "platform/Moment.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace korvel {

class AppModel;
class ChannelPill;
class ColorScheme;
class DayStrip;
class ScreenThumb;

// One TV in the panel: what it shows now, its name (with a red dot when the Apple TV was
// out of reach last time), what happens next, today's channels, and a pill to show another
// channel now.
class ScreenCard : public QWidget
{
    Q_OBJECT
public:
    // Whether a screen's Apple TV link failed last time it was looked at.
    using LinkFailed = std::function<bool(const QUuid& screenID)>;

    ScreenCard(AppModel& model, ColorScheme& scheme, QWidget* parent = nullptr);

    // Shows `screen` as of `now`; called on every change the card reads and every minute.
    void setScreen(const Screen& screen, Moment now, const LinkFailed& linkFailed);
    const Screen& screen() const { return m_screen; }

    // The colour a channel is drawn in: its own, else its kind's; gray without a channel.
    static TessiroColor channelColor(const std::optional<Channel>& channel);
    static QString kindSymbol(const std::optional<Channel>& channel, const Screen& screen);
    // The second line: "switched off", the running step naming the screen, "all day", or
    // "then <channel> at <time>".
    static QString timetableLine(const AppModel& model, const Screen& screen, Moment now);

    QLabel* nameLabel() const { return m_name; }
    QLabel* lineLabel() const { return m_line; }
    QWidget* warningDot() const { return m_dot; }
    ScreenThumb* thumb() const { return m_thumb; }
    ChannelPill* pill() const { return m_pill; }
    DayStrip* dayStrip() const { return m_strip; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    AppModel& m_model;
    ColorScheme& m_scheme;
    Screen m_screen;
    ScreenThumb* m_thumb;
    QLabel* m_name;
    QWidget* m_dot;
    QLabel* m_line;
    ChannelPill* m_pill;
    DayStrip* m_strip;
};

} // namespace korvel
