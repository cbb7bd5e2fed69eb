/*
 * Renders the menu-bar panel in light and dark appearance with one scheduled Frame and one failing
 * Apple TV, saves each picture as a PNG and checks both. Each shot builds its own harness, so the
 * two runs share no model or widget state.
 */
#include "PanelHarness.h"

#include "TessiroKorvel/shell/PanelLook.h"
#include "TessiroKorvel/shell/ProblemBanner.h"
#include "TessiroKorvel/shell/QuickSettings.h"

#include <QDir>
#include <QImage>
#include <QToolButton>

using namespace korvel;
using namespace korvel::testing;

namespace {

// Where the pictures go: KORVEL_PANEL_PICTURES, else the test's temporary folder.
QString pictureFolder()
{
    // An unset or empty variable falls back to a korvel-panel folder under the system temp path;
    // mkpath creates missing parents and also succeeds when the folder already exists.
    const QString wanted = qEnvironmentVariable("KORVEL_PANEL_PICTURES");
    const QString folder = wanted.isEmpty() ? QDir::tempPath() + QStringLiteral("/korvel-panel") : wanted;
    QDir().mkpath(folder);
    return folder;
}

QImage shoot(Appearance appearance, const QString& name)
{
    PanelHarness h(appearance);
    Household home;
    home.settings.autoPush = true;
    home.settings.quietHours = false;
    Screen& living = home.addFrame(QStringLiteral("Living room"), QStringLiteral("192.168.1.20"));
    living.schedule = { slot(Slot::everyDay(), 7, 0, home.dashboard), slot(Slot::everyDay(), 22, 30, home.off),
        slot(Slot::weekends(), 12, 0, home.pictures) };
    Screen& kitchen = home.addAppleTV(QStringLiteral("Kitchen"));
    kitchen.defaultChannel = home.pictures.id;
    kitchen.schedule = { slot(Slot::everyDay(), 8, 0, home.pictures), slot(Slot::everyDay(), 18, 0, home.dashboard) };
    const QUuid kitchenID = kitchen.id;
    MenuBarPanel& panel = h.make(home.settings);

    // The kitchen's stored error is what the banner must show, prefixed with the screen's name.
    ScreenState failed;
    failed.lastError = QStringLiteral("the Apple TV didn't answer in time");
    h.app.model->storeScreenState(kitchenID, failed);
    DashState state = h.app.model->stateCopy();
    state.lastSummary = QStringLiteral("Living room: 4 cards at 08:30");
    h.app.model->setState(state);
    // Only the kitchen's id counts as a failed link, so only its card carries the warning dot.
    panel.setLinkFailed([kitchenID](const QUuid& id) { return id == kitchenID; });
    // Opening the quick settings before the grab puts them in the picture.
    panel.quickToggle()->click();
    panel.refresh();
    panel.adjustSize();
    panel.show();
    // Pending events run first so the shown panel is laid out before the checks and the grab.
    drainEvents();

    EXPECT_TRUE(panel.banner()->isVisible());
    EXPECT_EQ(panel.banner()->text(), QStringLiteral("Kitchen: the Apple TV didn't answer in time"));
    EXPECT_EQ(panel.width(), MenuBarPanel::panelWidth);

    QImage picture = panel.grab().toImage();
    EXPECT_TRUE(picture.save(pictureFolder() + QLatin1Char('/') + name));
    return picture;
}

} // namespace

TEST(PanelScreenshotTest, PanelInLightAndDarkWithTwoScreensOneWithAProblem)
{
    const QImage light = shoot(Appearance::light, QStringLiteral("panel-light.png"));
    const QImage dark = shoot(Appearance::dark, QStringLiteral("panel-dark.png"));
    ASSERT_FALSE(light.isNull());
    ASSERT_FALSE(dark.isNull());
    // The corner shows the panel's background in each appearance.
    EXPECT_EQ(light.pixelColor(2, 2), panelLook::background(Appearance::light));
    EXPECT_EQ(dark.pixelColor(2, 2), panelLook::background(Appearance::dark));
    // Equal sizes show that the appearance changes colours, not the layout.
    EXPECT_EQ(light.size(), dark.size());
}
