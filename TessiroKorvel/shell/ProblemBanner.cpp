/*
 * Draws a rounded warning strip with an icon and a text label, both coloured for the scheme's
 * appearance. setText keeps the full text and cuts it to at most three wrapped lines for the
 * label. Each resize cuts it again, since the line breaks depend on the width. text() returns the
 * full text, not the shortened one.
 */
#include "TessiroKorvel/shell/ProblemBanner.h"

#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/PanelLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>

namespace korvel {

namespace {

QColor bannerInk(Appearance a)
{
    // The dark ink is the same colour as the light fill, so the two appearances swap the pair.
    return a == Appearance::dark ? QColor(0xfc, 0xd9, 0xd4) : QColor(0x8a, 0x2b, 0x24);
}
QColor bannerFill(Appearance a)
{
    return a == Appearance::dark ? QColor(0x5a, 0x30, 0x38) : QColor(0xfc, 0xd9, 0xd4);
}

} // namespace

ProblemBanner::ProblemBanner(ColorScheme& scheme, QWidget* parent)
    : QWidget(parent)
    , m_scheme(scheme)
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
{
    m_text->setFont(panelLook::font(12, layout::Font::Weight::regular));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // An ignored width keeps a long message from widening the banner; the label takes whatever
    // width the row gives it.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1, Qt::AlignTop);
    connect(&m_scheme, &ColorScheme::appearanceChanged, this, &ProblemBanner::restyle);
    restyle();
}

void ProblemBanner::setText(const QString& text)
{
    m_full = text;
    fit();
}

QString ProblemBanner::text() const
{
    return m_full;
}

void ProblemBanner::fit()
{
    // Wraps to the width and stops after the third line.
    const int width = qMax(50, m_text->width() > 0 ? m_text->width() : 300);
    QTextLayout layout(m_full, m_text->font());
    layout.beginLayout();
    QString shown;
    for (int line = 0; line < 3; ++line) {
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(width);
        QString part = m_full.mid(l.textStart(), l.textLength());
        // Only a third line that still has text after it is replaced. The rest of the text from
        // there is elided into one line's width, so a five-line message shows two lines as they
        // are and a third ending in an ellipsis.
        if (line == 2 && l.textStart() + l.textLength() < m_full.size())
            part = m_text->fontMetrics().elidedText(m_full.mid(l.textStart()), Qt::ElideRight, width);
        shown += part;
    }
    layout.endLayout();
    m_text->setText(shown);
}

void ProblemBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit();
}

void ProblemBanner::restyle()
{
    const Appearance appearance = m_scheme.appearance();
    m_icon->setPixmap(panelLook::symbol(QStringLiteral("exclamationmark.triangle.fill"), bannerInk(appearance), 14));
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(panelLook::css(bannerInk(appearance))));
    update();
}

void ProblemBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    panelLook::roundedBox(painter, QRectF(rect()), 10, bannerFill(m_scheme.appearance()));
}

} // namespace korvel
