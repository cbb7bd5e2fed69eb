/*
 * A pill button showing a screen's current channel, tinted with that channel's colour. Its
 * instant-popup menu lists every channel in the settings and asks the model to show the picked one
 * on the screen at once. setChannel must run before the menu is used, because choose sends the
 * screen id it stored. The stored channel also drives restyle, which runs again on each appearance
 * change.
 */
#include "TessiroKorvel/shell/ChannelPill.h"

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/PanelLook.h"
#include "TessiroKorvel/shell/ScreenCard.h"

#include <QMenu>

namespace korvel {

ChannelPill::ChannelPill(AppModel& model, ColorScheme& scheme, QWidget* parent)
    : QToolButton(parent)
    , m_model(model)
    , m_scheme(scheme)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFont(panelLook::font(12, layout::Font::Weight::semibold));
    setMenu(new QMenu(this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_scheme, &ColorScheme::appearanceChanged, this, &ChannelPill::restyle);
}

void ChannelPill::setChannel(const Screen& screen, const std::optional<Channel>& current)
{
    m_screen = screen;
    m_current = current;
    // With no current channel the pill shows an em dash; it is disabled for a disabled screen or
    // while the model is pushing.
    setText(current ? current->name : QStringLiteral("\u2014"));
    setToolTip(QStringLiteral("Show another channel on ") + screen.name
        + QStringLiteral(" now; the timetable takes over at its next change"));
    setEnabled(screen.enabled && !m_model.pushing());

    QMenu* list = menu();
    // The menu is rebuilt on every call; clear deletes the actions the menu owns, and their
    // connections go with them, so old entries cannot fire.
    list->clear();
    list->addSection(QStringLiteral("Show now"));
    const QPixmap check = panelLook::symbol(QStringLiteral("checkmark"), palette().color(QPalette::Text), 12);
    for (const Channel& channel : m_model.settings().channels) {
        QAction* action = list->addAction(channel.name);
        if (current && current->id == channel.id)
            action->setIcon(QIcon(check));
        // The id is copied into the lambda, so the entry does not depend on the settings' channel
        // list staying alive.
        const QUuid id = channel.id;
        connect(action, &QAction::triggered, this, [this, id] { choose(id); });
    }
    restyle();
}

void ChannelPill::choose(const QUuid& channelID)
{
    // The outcome shows through the model; the answer itself is not needed here.
    m_model.showChannelNow(m_screen.id, channelID, QStringLiteral("menu"));
}

void ChannelPill::restyle()
{
    const Appearance appearance = m_scheme.appearance();
    const TessiroColor color = ScreenCard::channelColor(m_current);
    // The radius is half the font height plus 4, e.g. 12 px for a 16 px font, which matches half
    // the padded height and makes a capsule; the menu arrow is hidden.
    setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                 " padding: 4px 10px; }"
                                 "QToolButton::menu-indicator { image: none; width: 0; }")
                      .arg(panelLook::css(panelLook::tint(color, appearance)),
                          panelLook::css(panelLook::tintInk(color, appearance)),
                          QString::number(fontMetrics().height() / 2 + 4)));
}

} // namespace korvel
