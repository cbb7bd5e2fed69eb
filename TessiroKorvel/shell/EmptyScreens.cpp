/*
 * Builds the placeholder card shown while no screens exist: a title, a wrapped explanation and a
 * button that runs the given callback. Colours follow the scheme. restyle recolours the labels on
 * every appearance change, and paintEvent draws the rounded card background in the current
 * appearance.
 */
#include "TessiroKorvel/shell/EmptyScreens.h"

#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/PanelLook.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel {

EmptyScreens::EmptyScreens(ColorScheme& scheme, std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent)
    , m_scheme(scheme)
    , m_title(new QLabel(QStringLiteral("No screens yet"), this))
    , m_text(new QLabel(QStringLiteral("Set up your Frame, or add an Apple TV running Tessiro, and it shows up here "
                                       "with its channel and timetable."),
          this))
    , m_button(new QPushButton(QStringLiteral("Open Settings"), this))
{
    m_title->setFont(panelLook::font(14, layout::Font::Weight::semibold));
    m_text->setFont(panelLook::font(12, layout::Font::Weight::regular));
    m_text->setWordWrap(true);
    m_button->setFont(panelLook::font(12, layout::Font::Weight::semibold));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    column->addWidget(m_title);
    column->addWidget(m_text);
    column->addWidget(m_button, 0, Qt::AlignLeft);
    // The callback is moved into the lambda and tested at click time, so an empty std::function
    // makes the button do nothing instead of throwing.
    connect(m_button, &QPushButton::clicked, this, [openSettings = std::move(openSettings)] {
        if (openSettings)
            openSettings();
    });
    connect(&m_scheme, &ColorScheme::appearanceChanged, this, &EmptyScreens::restyle);
    // Called once here so the labels have colours before any appearance change arrives.
    restyle();
}

void EmptyScreens::restyle()
{
    const Appearance a = m_scheme.appearance();
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(panelLook::css(panelLook::ink(a))));
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(panelLook::css(panelLook::secondary(a))));
    // The card background is painted from the scheme in paintEvent, so a repaint is needed for it
    // to follow the new appearance.
    update();
}

void EmptyScreens::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the whole widget rectangle with the card colour, using a corner radius of 12.
    panelLook::roundedBox(painter, QRectF(rect()), 12, panelLook::card(m_scheme.appearance()));
}

} // namespace korvel
