/*
 * A label that shows a Frame TV's link state in at most two lines. `follow` swaps the watched
 * `FrameService` and host, moving the three change signals over to `refresh`. `refresh` builds the
 * full text with the static `text` and cuts it to two lines at the current width; resizing runs it
 * again, because the line break depends on the width.
 */
#include "TessiroKorvel/shell/TVStatusLine.h"

#include <QTextLayout>

namespace korvel {

TVStatusLine::TVStatusLine(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void TVStatusLine::follow(FrameService* frame, const QString& host)
{
    // Drops the connections to the previous service first, so an old service can no longer trigger
    // updates.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_frame = frame;
    m_host = host;
    if (frame) {
        m_connections << connect(frame, &FrameService::linkChanged, this, &TVStatusLine::refresh)
                      << connect(frame, &FrameService::infoChanged, this, &TVStatusLine::refresh)
                      << connect(frame, &FrameService::artModeOnChanged, this, &TVStatusLine::refresh);
    }
    refresh();
}

QString TVStatusLine::text(
    const FrameService::Link& link, const FrameService::Info& info, std::optional<bool> artModeOn, const QString& host)
{
    // An empty host takes precedence over any link state.
    if (host.isEmpty())
        return QStringLiteral("No TV chosen");
    switch (link.kind) {
    case FrameService::Link::Kind::unknown:
        return host;
    case FrameService::Link::Kind::checking:
        return QStringLiteral("Checking ") + host + QStringLiteral("\u2026");
    case FrameService::Link::Kind::connected:
        // An Art Mode state that is not known yet reads as "off". The TV's reported name replaces
        // the host when info is present.
        return (info ? info->name : host) + QStringLiteral(" \u00b7 Art Mode ")
            + (artModeOn.value_or(false) ? QStringLiteral("on") : QStringLiteral("off"));
    case FrameService::Link::Kind::failed:
        return QStringLiteral("Can't reach the TV: ") + link.message;
    }
    return host;
}

void TVStatusLine::refresh()
{
    QString full = m_frame ? text(m_frame->link(), m_frame->info(), m_frame->artModeOn(), m_host)
                           : text(FrameService::Link::unknown(), std::nullopt, std::nullopt, m_host);
    // A failure wraps to a second line and is cut there.
    const int width = this->width() > 0 ? this->width() : 320;
    QTextLayout layout(full, font());
    layout.beginLayout();
    QString shown;
    for (int line = 0; line < 2; ++line) {
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(width);
        QString part = full.mid(l.textStart(), l.textLength());
        // When text remains after the second line, that line is redrawn from its start to the end
        // of the whole text with an ellipsis. A 300-character message therefore ends in "…" on
        // line two.
        if (line == 1 && l.textStart() + l.textLength() < full.size())
            part = fontMetrics().elidedText(full.mid(l.textStart()), Qt::ElideRight, width);
        shown += part;
    }
    layout.endLayout();
    setText(shown);
}

void TVStatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Runs after the base class handles the resize, so `width()` already holds the new size.
    refresh();
}

} // namespace korvel
