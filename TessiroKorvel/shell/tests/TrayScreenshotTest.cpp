/*
 * Runs the whole app on an X server with a tray host and checks the tray path end to end. The icon
 * must be placed in the tray, a click forwarded to Qt's tray widget must open the panel just below
 * it, and the screen must show the panel's pixels there. The settings hold two screens, one an
 * appleTV screen with a stored error, so the icon draws a badge. The desktop grab is saved under
 * pictureFolder for a look.
 */
#include "TessiroKorvel/shell/MenuBarIcon.h"
#include "TessiroKorvel/shell/MenuBarPanel.h"
#include "TessiroKorvel/shell/ProgramServices.h"
#include "TessiroKorvel/shell/TessiroKorvelApp.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QSystemTrayIcon>
#include <algorithm>
#include <gtest/gtest.h>

using namespace korvel;

// Runs on a private X server with a tray host along the top edge (with-xvfb-tray.sh).

namespace {

// Lets the X server and the tray host answer until `done`, for at most ten seconds.
bool waitFor(const std::function<bool()>& done)
{
    // Processes events in 50 ms slices so every check of the condition sees fresh events. After
    // the deadline it returns false, so the caller's assertion fails instead of hanging.
    const QDeadlineTimer deadline(10'000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

QString pictureFolder()
{
    const QString wanted = qEnvironmentVariable("KORVEL_PANEL_PICTURES");
    // KORVEL_PANEL_PICTURES picks the folder; when it is empty, a korvel-panel folder in the temp
    // directory is used and created if absent.
    const QString folder = wanted.isEmpty() ? QDir::tempPath() + QStringLiteral("/korvel-panel") : wanted;
    QDir().mkpath(folder);
    return folder;
}

} // namespace

TEST(TrayScreenshotTest, TheIconSitsInTheTrayAndItsPanelOpensBelowIt)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); })) << "no tray host on the display";

    const ProgramServices services;
    DashSettings settings = DashSettings::defaults();
    settings.autoPush = false;
    Screen living;
    living.name = QStringLiteral("Living room");
    settings.screens.push_back(living);
    Screen kitchen;
    kitchen.name = QStringLiteral("Kitchen");
    kitchen.kind = Screen::Kind::appleTV(AppleTVRef { QStringLiteral("Kitchen"), QString(), QString(), std::nullopt });
    settings.screens.push_back(kitchen);
    ASSERT_TRUE(settings.save(*services.defaults(), false));

    // The error is stored before start, so the first icon and panel already show it.
    TessiroKorvelApp app(services, { .trayAvailable = true });
    ScreenState failed;
    failed.lastError = QStringLiteral("the Apple TV didn't answer in time");
    app.model().storeScreenState(kitchen.id, failed);
    app.start();
    MenuBarIcon* icon = app.trayIcon();
    ASSERT_TRUE(icon);
    EXPECT_FALSE(app.panel().isVisible()) << "with a tray the panel waits for a click";
    ASSERT_TRUE(waitFor([icon] { return icon->geometry().isValid(); })) << "the tray never placed the icon";

    // A click on the icon, as the tray host passes it on.
    QWidget* embedded = nullptr;
    // QSystemTrayIconSys is the widget Qt embeds in the tray host, and a click sent to it is what
    // the host would pass on; if several are visible, the last one found is used.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->metaObject()->className() == QByteArrayLiteral("QSystemTrayIconSys"))
            embedded = widget;
    }
    ASSERT_TRUE(embedded);
    const QPointF inside = embedded->rect().center();
    const QPointF onScreen = embedded->mapToGlobal(inside);
    QMouseEvent press(QEvent::MouseButtonPress, inside, onScreen, Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(embedded, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, onScreen, Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(embedded, &release);
    MenuBarPanel& panel = app.panel();
    ASSERT_TRUE(waitFor([&panel] { return panel.isVisible(); }));

    const QRect iconArea = icon->geometry();
    const QRect placed = panel.frameGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The panel's top must fall 1 to 8 pixels below the icon's bottom edge, and its width must
    // span the icon's centre.
    EXPECT_LT(iconArea.top(), 40) << "the tray host sits along the top edge";
    EXPECT_GT(placed.top(), iconArea.bottom()) << "the panel opens just under the icon";
    EXPECT_LE(placed.top(), iconArea.bottom() + 8) << "the panel opens just under the icon";
    EXPECT_TRUE(screen.contains(placed)) << "the panel stays on the screen";
    EXPECT_LE(placed.left(), iconArea.center().x());
    EXPECT_GE(placed.right(), iconArea.center().x());

    // What the X server shows at the panel's place becomes the panel once it has painted.
    const QImage drawn = panel.grab().toImage();
    // Compares two points, near the top-left corner and near the bottom centre, between the
    // panel's own rendering and a grab of the root window. The grab is retried until the server
    // shows the panel there.
    const std::vector<QPoint> probes = { QPoint(3, 3), QPoint(drawn.width() / 2, drawn.height() - 4) };
    QImage desktop;
    const bool shown = waitFor([&] {
        desktop = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return std::all_of(probes.begin(), probes.end(),
            [&](QPoint at) { return desktop.pixel(placed.topLeft() + at) == drawn.pixel(at); });
    });
    ASSERT_FALSE(desktop.isNull());
    // The desktop is saved even when the probes never matched, so a failure still leaves a picture
    // to inspect.
    EXPECT_TRUE(desktop.save(pictureFolder() + QStringLiteral("/tray-xvfb.png")));
    EXPECT_TRUE(shown) << "the screen never showed the panel where it was placed";
    // And the icon drew its badge in the tray.
    QSet<QRgb> colours;
    for (int y = iconArea.top(); y <= iconArea.bottom(); ++y)
        for (int x = iconArea.left(); x <= iconArea.right(); ++x)
            colours.insert(desktop.pixel(x, y));
    // More than three distinct colours in the icon's area means something was drawn there, not
    // just a flat background.
    EXPECT_GT(colours.size(), 3);
}
