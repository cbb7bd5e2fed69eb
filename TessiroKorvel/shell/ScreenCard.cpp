/*
 * Builds and fills the card for one TV in the panel, and picks the colour, symbol and second line
 * it shows. The constructor lays out a thumbnail, a name row with a warning dot, a timetable line,
 * a channel pill and a day strip, and installs the opacity effect that `setScreen` later reads
 * back. `setScreen` is the only entry that pushes a screen's data into those children, so it must
 * run again whenever the screen, the model or the time changes. Colours follow the shared
 * `ColorScheme` through `restyle` and `paintEvent`.
 */
#include "TessiroKorvel/shell/ScreenCard.h"

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/model/Timetable.h"
#include "TessiroKorvel/shell/ChannelPill.h"
#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/DayStrip.h"
#include "TessiroKorvel/shell/PanelLook.h"
#include "TessiroKorvel/shell/ScreenThumb.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace korvel {

namespace {

// The red dot beside the name of an Apple TV that could not be reached.
class WarningDot : public QWidget
{
public:
    // Takes the scheme by reference and reads its appearance at each paint, so the dot picks up
    // light or dark changes on the next repaint.
    WarningDot(ColorScheme& scheme, QWidget* parent)
        : QWidget(parent)
        , m_scheme(scheme)
    {
        setFixedSize(6, 6);
        setToolTip(QStringLiteral("Korvel couldn't reach this TV last time"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Uses the scheme's accent colour rather than a fixed red.
        painter.setBrush(panelLook::accent(m_scheme.appearance()));
        painter.drawEllipse(QRectF(0, 0, 6, 6));
    }

private:
    ColorScheme& m_scheme;
};

} // namespace

ScreenCard::ScreenCard(AppModel& model, ColorScheme& scheme, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_scheme(scheme)
    , m_thumb(new ScreenThumb(scheme, this))
    , m_name(new QLabel(this))
    , m_dot(new WarningDot(scheme, this))
    , m_line(new QLabel(this))
    , m_pill(new ChannelPill(model, scheme, this))
    , m_strip(new DayStrip(scheme, this))
{
    // Plain text format on both labels keeps names that contain markup from being rendered as rich
    // text.
    m_name->setFont(panelLook::font(14, layout::Font::Weight::semibold));
    m_line->setFont(panelLook::font(12, layout::Font::Weight::regular));
    m_name->setTextFormat(Qt::PlainText);
    m_line->setTextFormat(Qt::PlainText);
    // Long names and lines are cut at the card's edge, never widen it.
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_name->setMinimumWidth(1);
    // An ignored horizontal policy stops the line's text width from setting the card's minimum
    // width. A long line is clipped instead.
    m_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(5);
    nameRow->addWidget(m_name, 0);
    nameRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    nameRow->setStretch(0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addLayout(nameRow);
    texts->addWidget(m_line);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(m_thumb, 0, Qt::AlignVCenter);
    top->addLayout(texts, 1);
    top->addSpacing(6);
    top->addWidget(m_pill, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(9);
    column->addLayout(top);
    column->addWidget(m_strip);

    // Installed once here, because `setScreen` casts `graphicsEffect()` back to this type to dim
    // switched-off screens.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
    connect(&m_scheme, &ColorScheme::appearanceChanged, this, &ScreenCard::restyle);
    // Called once to give the labels their first colours; after that the connection keeps them in
    // step.
    restyle();
}

// Checks run in order: no channel gives gray, then the channel's own colour, then a fixed colour
// per kind. An unmatched kind also falls back to gray.
TessiroColor ScreenCard::channelColor(const std::optional<Channel>& channel)
{
    if (!channel)
        return TessiroColor::gray;
    if (channel->color)
        return *channel->color;
    switch (channel->kind.kindCase()) {
    case Channel::Kind::Case::dashboard:
        return TessiroColor::teal;
    case Channel::Kind::Case::photos:
        return TessiroColor::pink;
    case Channel::Kind::Case::pictures:
        return TessiroColor::yellow;
    case Channel::Kind::Case::off:
        return TessiroColor::plum;
    }
    return TessiroColor::gray;
}

// Returns symbol names that the thumbnail hands to `panelLook::symbol`. Without a channel, the
// screen's own kind decides between a TV and an Apple TV symbol.
QString ScreenCard::kindSymbol(const std::optional<Channel>& channel, const Screen& screen)
{
    if (!channel) {
        switch (screen.kind.kindCase()) {
        case Screen::Kind::Case::frame:
            return QStringLiteral("tv");
        case Screen::Kind::Case::appleTV:
            return QStringLiteral("appletv");
        }
    }
    switch (channel->kind.kindCase()) {
    case Channel::Kind::Case::dashboard:
        return QStringLiteral("rectangle.grid.2x2");
    case Channel::Kind::Case::photos:
        return QStringLiteral("photo.on.rectangle");
    case Channel::Kind::Case::pictures:
        return QStringLiteral("photo.artframe");
    case Channel::Kind::Case::off:
        return QStringLiteral("moon.zzz");
    }
    return QStringLiteral("tv");
}

// Checks run in order: a disabled screen, then a running push, then the schedule. A push is shown
// only when its step text contains this screen's name, so other screens keep their schedule line
// while one is pushed.
QString ScreenCard::timetableLine(const AppModel& model, const Screen& screen, Moment now)
{
    if (!screen.enabled)
        return QStringLiteral("switched off");
    if (model.pushing() && model.pushStep().contains(screen.name))
        return model.pushStep();
    const LocalCalendar& calendar = model.calendar();
    const std::optional<ScheduleChange> next = resolveSchedule(screen, now, calendar);
    if (!next)
        return QStringLiteral("all day");
    // Whole hours use pattern "j" and other times "jmm". A change at 18:00 gets the short form,
    // one at 18:30 keeps its minutes.
    QString time = calendar.format(
        next->date, calendar.parts(next->date).minute == 0 ? QStringLiteral("j") : QStringLiteral("jmm"));
    // A change that falls on another day gets the weekday pattern "EEE" in front of the time.
    if (!calendar.isSameDay(next->date, now))
        time = calendar.format(next->date, QStringLiteral("EEE")) + QLatin1Char(' ') + time;
    const std::optional<Channel> channel = model.settings().channelWithID(next->channel);
    // A channel id that the settings no longer hold is shown as "?".
    return QStringLiteral("then ") + (channel ? channel->name : QStringLiteral("?")) + QStringLiteral(" at ") + time;
}

// Stores a copy of the screen for `screen()`, then updates every child from it and from the model.
void ScreenCard::setScreen(const Screen& screen, Moment now, const LinkFailed& linkFailed)
{
    m_screen = screen;
    const std::optional<Channel> current = m_model.channelShowing(screen);
    QImage picture;
    // A screen with no stored thumbnail leaves `picture` null, and the thumbnail then draws a
    // coloured tile with a symbol.
    if (auto it = m_model.thumbnails().find(screen.id); it != m_model.thumbnails().end())
        picture = it->second;
    // Only an "off" channel asks the thumbnail for its dark tile.
    const bool off = current && current->kind.kindCase() == Channel::Kind::Case::off;
    m_thumb->setLook(picture, channelColor(current), kindSymbol(current, screen), off);
    m_name->setText(screen.name);
    // The dot appears only when a callback was given and it reports a failure for this screen's
    // id.
    m_dot->setVisible(linkFailed && linkFailed(screen.id));
    m_line->setText(timetableLine(m_model, screen, now));
    m_pill->setChannel(screen, current);
    m_strip->setDay(m_model.settings(), screen, now, m_model.calendar());
    // Disabled screens are drawn at half opacity, enabled ones fully opaque.
    static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(screen.enabled ? 1.0 : 0.5);
    setToolTip(screen.enabled ? QString() : QStringLiteral("Switched off on the Schedule tab"));
}

void ScreenCard::restyle()
{
    const Appearance appearance = m_scheme.appearance();
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(panelLook::css(panelLook::ink(appearance))));
    m_line->setStyleSheet(QStringLiteral("color: %1;").arg(panelLook::css(panelLook::secondary(appearance))));
    update();
}

void ScreenCard::paintEvent(QPaintEvent*)
{
    const Appearance appearance = m_scheme.appearance();
    QPainter painter(this);
    // Draws the card's background as a box with a 12-pixel corner radius and a 1-pixel outline in
    // the scheme's card and rule colours.
    panelLook::roundedBox(painter, QRectF(rect()), 12, panelLook::card(appearance), panelLook::rule(appearance), 1);
}

} // namespace korvel
