#pragma once

#include "TessiroKorvel/model/DashState.h"

#include <QIcon>
#include <QObject>
#include <QPointer>

class QSystemTrayIcon;
class QMenu;

namespace korvel {

class AppModel;

// The program's icon in the desktop's tray: whether the TVs are up to date, being updated,
// or had a problem, at a glance. A click opens the panel.
class MenuBarIcon : public QObject
{
    Q_OBJECT
public:
    MenuBarIcon(AppModel& model, QObject* parent = nullptr);
    ~MenuBarIcon() override;

    // The state's symbol: a test copy, an update under way, a problem, or all well.
    static QString symbol(bool testCopy, bool pushing, const DashState& state);
    // The symbol on a coloured badge, so it reads on light and dark panels alike.
    static QIcon icon(const QString& symbol);
    // The program's own icon.
    static QIcon appIcon();

    QString currentSymbol() const { return m_symbol; }
    void show();
    // Where the icon sits on the screen; empty when the tray does not say.
    QRect geometry() const;

signals:
    void activated();
    void quitRequested();

private:
    void refresh();

    AppModel& m_model;
    QSystemTrayIcon* m_tray;
    QMenu* m_menu;
    QString m_symbol;
};

} // namespace korvel
