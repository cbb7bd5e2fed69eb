/*
 * Paints a checkable tile with a symbol centred above a one-line caption. While checked it uses
 * teal fill, border and ink, and card colours otherwise; it repaints whenever the appearance
 * changes.
 */
#include "TessiroKorvel/shell/ChipButton.h"

#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/PanelLook.h"

#include <QPainter>

namespace korvel {

ChipButton::ChipButton(ColorScheme& scheme, QWidget* parent)
    : QAbstractButton(parent)
    , m_scheme(scheme)
{
    setCheckable(true);
    setMinimumHeight(42);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(panelLook::font(10, layout::Font::Weight::semibold));
    connect(&m_scheme, &ColorScheme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void ChipButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void ChipButton::paintEvent(QPaintEvent*)
{
    const Appearance a = m_scheme.appearance();
    const bool on = isChecked();
    const QColor fill = on ? panelLook::tint(TessiroColor::teal, a) : panelLook::card(a);
    const QColor border = on ? panelLook::solid(TessiroColor::teal, a) : panelLook::rule(a);
    const QColor ink = on ? panelLook::tintInk(TessiroColor::teal, a) : panelLook::secondary(a);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    panelLook::roundedBox(painter, QRectF(rect()), 9, fill, border, 1.5);

    constexpr double symbolSize = 14;
    QFont caption = font();
    const QFontMetricsF metrics(caption);
    const double room = width() - 8;
    // Shrinks to 0.8 of its size before it is cut.
    if (metrics.horizontalAdvance(text()) > room) {
        // For a 10 px font this gives 8 px; qMax keeps the size at least 1, and text still too
        // wide is then elided.
        caption.setPixelSize(qMax(1, qRound(caption.pixelSize() * 0.8)));
    }
    const QFontMetricsF small(caption);
    const double lineHeight = small.height();
    // The symbol, a 3 px gap and one caption line are centred as a block: on a 42 px tile with a
    // 12 px line, total is 29 and top is 6.5.
    const double total = symbolSize + 3 + lineHeight;
    const double top = (height() - total) / 2;
    painter.drawPixmap(QPointF((width() - symbolSize) / 2, top),
        panelLook::symbol(m_symbol, ink, symbolSize, devicePixelRatioF() * 2));
    painter.setFont(caption);
    painter.setPen(ink);
    const QString shown = small.elidedText(text(), Qt::ElideRight, room);
    painter.drawText(QRectF(4, top + symbolSize + 3, room, lineHeight), Qt::AlignCenter, shown);
}

} // namespace korvel
