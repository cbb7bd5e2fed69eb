/*
 * Shows the program's state in the system tray as a coloured badge and relays clicks as signals.
 * refresh recomputes the symbol from the model whenever pushing or state changes, and sets a new
 * icon only when the symbol differs. The context menu repeats the panel and Quit actions. geometry
 * corrects the tray's reported position on X11 by asking the X server where the embedded icon
 * window really is.
 */
#include "TessiroKorvel/shell/MenuBarIcon.h"

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/cards/UIPalette.h"
#include "TessiroKorvel/shell/PanelLook.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace korvel {

namespace {

// The warning, update and test-copy symbols each get their own fill; any other symbol, the
// all-well one included, falls through to the last colour.
QColor badgeColor(const QString& symbol)
{
    if (symbol == QStringLiteral("exclamationmark.triangle"))
        return QColor(0xd9, 0x52, 0x4a);
    if (symbol == QStringLiteral("arrow.triangle.2.circlepath"))
        return QColor(0x3f, 0x7c, 0xc4);
    if (symbol == QStringLiteral("testtube.2"))
        return QColor(0x7a, 0x6f, 0x78);
    return QColor(0x2c, 0x8c, 0x86);
}

QPixmap badge(const QString& symbol, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The corner radius is about a quarter of the side: at 22 pixels it is 5.28.
    panelLook::roundedBox(painter, QRectF(0, 0, side, side), side * 0.24, badgeColor(symbol));
    // The glyph takes 62% of the side and is centred: at 32 pixels it is 19.84 wide, offset 6.08
    // on each axis.
    const double glyph = side * 0.62;
    painter.drawPixmap(
        QPointF((side - glyph) / 2, (side - glyph) / 2), panelLook::symbol(symbol, Qt::white, glyph, 1.0));
    return pixmap;
}

// Where the X server shows a window, whoever its parent is.
std::optional<QPoint> placeOnX(xcb_connection_t* connection, xcb_window_t window)
{
    // Only the first screen's root window is used as the reference.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint place(reply->dst_x, reply->dst_y);
    // xcb allocates the reply with malloc, so it is released with free once the coordinates are
    // copied.
    std::free(reply);
    return place;
}

} // namespace

MenuBarIcon::MenuBarIcon(AppModel& model, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_tray(new QSystemTrayIcon(this))
    , m_menu(new QMenu)
{
    m_tray->setToolTip(QStringLiteral("Tessiro Korvel"));
    // Some trays open only a menu on a click: the panel and Quit are there too.
    m_menu->addAction(QStringLiteral("Tessiro Korvel"), this, &MenuBarIcon::activated);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit"), this, &MenuBarIcon::quitRequested);
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a single click or a double click opens the panel; context and middle clicks emit
        // nothing.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit activated();
    });
    connect(&m_model, &AppModel::pushingChanged, this, &MenuBarIcon::refresh);
    connect(&m_model, &AppModel::stateChanged, this, &MenuBarIcon::refresh);
    refresh();
}

MenuBarIcon::~MenuBarIcon()
{
    // The menu was created without a parent, so nothing else deletes it.
    delete m_menu;
}

QString MenuBarIcon::symbol(bool testCopy, bool pushing, const DashState& state)
{
    // The order sets priority: test copy, then pushing, then error. An error shows only when the
    // last success differs from the last attempt, so an old error followed by a successful attempt
    // still reads all well.
    if (testCopy)
        return QStringLiteral("testtube.2");
    if (pushing)
        return QStringLiteral("arrow.triangle.2.circlepath");
    if (!state.lastError)
        return QStringLiteral("camera.macro");
    if (state.lastSuccess == state.lastAttempt)
        return QStringLiteral("camera.macro");
    return QStringLiteral("exclamationmark.triangle");
}

QIcon MenuBarIcon::icon(const QString& symbol)
{
    QIcon icon;
    // Several sizes let the tray pick the nearest one instead of scaling a single pixmap.
    for (int side : { 16, 22, 24, 32, 48, 64 })
        icon.addPixmap(badge(symbol, side));
    return icon;
}

QIcon MenuBarIcon::appIcon()
{
    QIcon icon;
    for (int side : { 32, 64, 128 }) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        panelLook::roundedBox(painter, QRectF(0, 0, side, side), side * 0.23, UIPalette::accent().light);
        const double glyph = side * 0.58;
        painter.drawPixmap(QPointF((side - glyph) / 2, (side - glyph) / 2),
            panelLook::symbol(QStringLiteral("tv"), Qt::white, glyph, 1.0));
        // Painting is ended before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void MenuBarIcon::show()
{
    m_tray->show();
}

QRect MenuBarIcon::geometry() const
{
    const QRect reported = m_tray->geometry();
    // An icon embedded in an X tray host is a window that the host has taken in: Qt reports
    // its place inside the host's window as if it were on the screen. The X server knows.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Off X11, or when Qt reports no valid geometry, the reported rectangle stands.
    if (!x11 || !reported.isValid())
        return reported;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Uses the first visible top-level widget of Qt's tray window class; if the X lookup
        // fails, the reported rectangle is returned without trying further widgets.
        if (!widget->inherits("QSystemTrayIconSys") || !widget->isVisible())
            continue;
        const std::optional<QPoint> place = placeOnX(x11->connection(), xcb_window_t(widget->winId()));
        if (!place)
            return reported;
        const qreal ratio = widget->devicePixelRatioF();
        // X works in device pixels: at ratio 2, an X place of (1800, 4) becomes (900, 2) in Qt
        // coordinates, and the size stays as Qt reported it.
        return QRect(QPoint(qRound(place->x() / ratio), qRound(place->y() / ratio)), reported.size());
    }
    return reported;
}

void MenuBarIcon::refresh()
{
    const QString next = symbol(m_model.isTestCopy(), m_model.pushing(), m_model.state());
    // Skips rebuilding the six badge pixmaps when the symbol is unchanged; m_symbol starts empty,
    // so the first call always sets an icon.
    if (next == m_symbol)
        return;
    m_symbol = next;
    m_tray->setIcon(icon(next));
}

} // namespace korvel
