/*
 * Draws the 64×36 thumbnail of a screen. `setLook` stores an image, a colour, a symbol name and a
 * dark flag, then asks for a repaint. `paintEvent` draws either the image, cropped to fill the
 * frame, or a tinted tile with the symbol, and then a 2-pixel border in the channel's colour.
 * Repaints also follow appearance changes of the shared scheme.
 */
#include "TessiroKorvel/shell/ScreenThumb.h"

#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/PanelLook.h"

#include <QPainter>
#include <QPainterPath>

namespace korvel {

ScreenThumb::ScreenThumb(ColorScheme& scheme, QWidget* parent)
    : QWidget(parent)
    , m_scheme(scheme)
{
    setFixedSize(64, 36);
    connect(&m_scheme, &ColorScheme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void ScreenThumb::setLook(const QImage& image, TessiroColor tessiro, const QString& symbol, bool dark)
{
    m_image = image;
    m_tessiro = tessiro;
    m_symbol = symbol;
    m_dark = dark;
    update();
}

void ScreenThumb::paintEvent(QPaintEvent*)
{
    const Appearance appearance = m_scheme.appearance();
    const QRectF box(0, 0, width(), height());
    constexpr double radius = 7;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    painter.setClipPath(clip);
    // Scaling by expansion makes the picture cover the whole frame. A 1000×1000 image becomes
    // 64×64 and is drawn at y = (36 − 64) / 2 = −14, so the rounded clip cuts 14 pixels from its
    // top and 14 from its bottom.
    if (!m_image.isNull()) {
        // Fill the frame, keeping the picture's shape; what overflows is cut off.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(
            (box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled.width(), scaled.height());
        painter.drawImage(target, m_image);
    } else {
        // The dark tile is black at 85% alpha, which rounds to 217.
        const QColor fill = m_dark ? QColor(0, 0, 0, qRound(255 * 0.85)) : panelLook::tint(m_tessiro, appearance);
        panelLook::roundedBox(painter, box, radius, fill);
        const QColor ink = m_dark ? panelLook::solid(m_tessiro, appearance) : panelLook::tintInk(m_tessiro, appearance);
        const double size = 15;
        // Renders the 15-pixel symbol at twice the device pixel ratio so it stays sharp, then
        // centres it in the frame.
        const QPixmap symbol = panelLook::symbol(m_symbol, ink, size, devicePixelRatioF() * 2);
        painter.drawPixmap(QPointF((box.width() - size) / 2, (box.height() - size) / 2), symbol);
    }
    // Clipping is turned off first so the rounded clip path does not cut into the border stroke.
    painter.setClipping(false);
    panelLook::roundedBox(painter, box, radius, Qt::transparent, panelLook::solid(m_tessiro, appearance), 2);
}

} // namespace korvel
