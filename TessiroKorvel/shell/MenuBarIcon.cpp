#include "TessiroKorvel/shell/MenuBarIcon.h"

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/cards/UIPalette.h"
#include "TessiroKorvel/shell/PanelLook.h"

#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace korvel {

namespace {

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
    panelLook::roundedBox(painter, QRectF(0, 0, side, side), side * 0.24, badgeColor(symbol));
    const double glyph = side * 0.62;
    painter.drawPixmap(
        QPointF((side - glyph) / 2, (side - glyph) / 2), panelLook::symbol(symbol, Qt::white, glyph, 1.0));
    return pixmap;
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
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit activated();
    });
    connect(&m_model, &AppModel::pushingChanged, this, &MenuBarIcon::refresh);
    connect(&m_model, &AppModel::stateChanged, this, &MenuBarIcon::refresh);
    refresh();
}

MenuBarIcon::~MenuBarIcon()
{
    delete m_menu;
}

QString MenuBarIcon::symbol(bool testCopy, bool pushing, const DashState& state)
{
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
    return m_tray->geometry();
}

void MenuBarIcon::refresh()
{
    const QString next = symbol(m_model.isTestCopy(), m_model.pushing(), m_model.state());
    if (next == m_symbol)
        return;
    m_symbol = next;
    m_tray->setIcon(icon(next));
}

} // namespace korvel
