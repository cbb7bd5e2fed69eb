/*
 * Exercises TessiroKorvelApp start-up and its welcome window. launchTask opens the welcome only
 * when no screen is set up and shownKey is not yet stored, and WelcomeView stores that key when
 * shown. Other tests drive WelcomeView directly over an in-memory store and a WindowRegistry. They
 * check that its login switch mirrors what the OpenAtLogin object reports, and that its step
 * buttons open the settings window at a route and then close the welcome. One test runs a real
 * update to an unreachable appleTV screen to see the error reach the activity log, the stamps and
 * the panel text.
 */
#include "TessiroKorvel/shell/TessiroKorvelApp.h"

#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/MenuBarPanel.h"
#include "TessiroKorvel/shell/OpenAtLogin.h"
#include "TessiroKorvel/shell/ProgramServices.h"
#include "TessiroKorvel/shell/WelcomeView.h"
#include "TessiroKorvel/shell/WindowRegistry.h"
#include "platform/MemoryKeyValueStore.h"
#include "platform/testing/RunTask.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

// A login item the test decides: it can refuse, or keep itself off.
class FakeLogin : public OpenAtLogin
{
public:
    // Records every setEnabled request. With a refusal set, it returns that text and leaves
    // enabled unchanged, so the view can be checked against the state the login item really
    // reports.
    bool isEnabled() const override { return enabled; }
    std::optional<QString> setEnabled(bool on) override
    {
        calls.push_back(on);
        if (refusal)
            return refusal;
        enabled = on;
        return std::nullopt;
    }
    bool enabled = false;
    std::optional<QString> refusal;
    std::vector<bool> calls;
};

} // namespace

TEST(TessiroKorvelAppTest, WelcomeOpensOnAFirstLaunchWithoutScreensAndOnlyOnce)
{
    const ProgramServices services;
    {
        // The first launch has no screens and no shownKey, so launchTask opens the welcome.
        TessiroKorvelApp app(services, {});
        EXPECT_FALSE(app.windows().window(WindowRegistry::welcome));
        app.launchTask();
        QWidget* welcome = app.windows().window(WindowRegistry::welcome);
        ASSERT_TRUE(welcome);
        EXPECT_TRUE(welcome->isVisible());
        EXPECT_EQ(welcome->windowTitle(), QStringLiteral("Welcome to Tessiro Korvel"));
        EXPECT_TRUE(services.defaults()->boolValue(WelcomeView::shownKey));
        welcome->close();
        // Runs pending deferred deletions so the closed window is actually destroyed while this
        // app still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Shown once: a later launch without screens does not open it again.
    TessiroKorvelApp again(services, {});
    again.launchTask();
    EXPECT_FALSE(again.windows().window(WindowRegistry::welcome));
}

TEST(TessiroKorvelAppTest, NoWelcomeWhenAScreenIsSetUp)
{
    const ProgramServices services;
    DashSettings settings = DashSettings::defaults();
    Screen screen;
    screen.name = QStringLiteral("Living room");
    settings.screens.push_back(screen);
    ASSERT_TRUE(settings.save(*services.defaults(), false));
    TessiroKorvelApp app(services, {});
    ASSERT_EQ(app.model().settings().screens.size(), 1u);
    app.launchTask();
    EXPECT_FALSE(app.windows().window(WindowRegistry::welcome));
    // With a screen configured, the welcome is skipped and shownKey stays unset.
    EXPECT_FALSE(services.defaults()->boolValue(WelcomeView::shownKey));
}

TEST(TessiroKorvelAppTest, AnUpdateToAnAppleTVThatCannotBeReachedShowsAsAProblem)
{
    const ProgramServices services;
    DashSettings settings = DashSettings::defaults();
    Screen screen;
    screen.name = QStringLiteral("Den");
    // An appleTV screen with no link details, so the real pipeline cannot reach it and the update
    // fails.
    screen.kind = Screen::Kind::appleTV(AppleTVRef { QStringLiteral("Den"), QString(), QString(), std::nullopt });
    settings.screens.push_back(screen);
    settings.autoPush = false;
    ASSERT_TRUE(settings.save(*services.defaults(), false));
    TessiroKorvelApp app(services, {});
    AppModel& model = app.model();
    EXPECT_FALSE(runTask(model.update(QStringLiteral("Update now"))));
    // The real pipeline, with no Apple TV link: the failure is logged, stamped and shown.
    const std::optional<QString> error = model.screenState(screen.id).lastError;
    ASSERT_TRUE(error.has_value());
    bool logged = false;
    for (const ActivityLine& a : model.activity())
        logged = logged || (a.text == QStringLiteral("Push failed: Den: ") + *error && a.isError);
    EXPECT_TRUE(logged);
    // Unequal stamps mark the last attempt as a failure.
    EXPECT_NE(model.state().lastSuccess, model.state().lastAttempt);
    EXPECT_EQ(MenuBarPanel::problemText(model), QStringLiteral("Den: ") + *error);
}

TEST(TessiroKorvelAppTest, WelcomeLoginSwitchFollowsTheSystem)
{
    auto defaults = std::make_shared<MemoryKeyValueStore>();
    WindowRegistry windows;
    ColorScheme scheme(Appearance::light);
    FakeLogin login;
    {
        WelcomeView view(windows, defaults, nullptr, scheme);
        // Without an OpenAtLogin object the switch is hidden.
        EXPECT_FALSE(view.loginSwitch()->isVisibleTo(&view));
        // No settings window yet: no steps and no Get Started.
        EXPECT_TRUE(view.steps().empty());
        EXPECT_FALSE(view.getStarted()->isVisibleTo(&view));
        EXPECT_FALSE(defaults->boolValue(WelcomeView::shownKey));
        view.show();
        // shownKey is written when the view is shown, not when it is constructed.
        EXPECT_TRUE(defaults->boolValue(WelcomeView::shownKey));
    }
    login.enabled = true; // switched on elsewhere
    WelcomeView view(windows, defaults, &login, scheme);
    EXPECT_TRUE(view.loginSwitch()->isChecked());
    // Clicking the checked switch asks the login object to disable it, once.
    view.loginSwitch()->click();
    EXPECT_EQ(login.calls, std::vector<bool> { false });
    EXPECT_FALSE(view.loginSwitch()->isChecked());
    EXPECT_EQ(view.loginNote()->text(),
        QStringLiteral("The schedule runs while Korvel is open, so a computer that stays on is best."));

    login.refusal = QStringLiteral("Couldn't write the autostart entry: disk full");
    view.loginSwitch()->click();
    // With a refusal, the switch follows isEnabled, which is still off, and the note shows the
    // refusal text.
    EXPECT_FALSE(view.loginSwitch()->isChecked()); // the system's real state
    EXPECT_EQ(view.loginNote()->text(), *login.refusal);
}

TEST(TessiroKorvelAppTest, WelcomeStepsOpenTheSettingsWindowWhereTheyPoint)
{
    auto defaults = std::make_shared<MemoryKeyValueStore>();
    WindowRegistry windows;
    ColorScheme scheme(Appearance::dark);
    QStringList routes;
    // Both settings callbacks log the route they are given, so the order of opens can be compared
    // at the end.
    windows.add(WindowRegistry::settings,
        { [&](const QString& route) -> QWidget* {
             routes << route;
             return new QWidget;
         },
            [&](QWidget*, const QString& route) { routes << route; } });
    windows.add(WindowRegistry::welcome,
        { [&](const QString&) -> QWidget* { return new WelcomeView(windows, defaults, nullptr, scheme); }, {} });
    // Passes 0 to 2 click each step button and pass 3 clicks Get Started. Each click must open
    // settings at its route and close the welcome, so the next pass opens a fresh view.
    for (int step = 0; step < 4; ++step) {
        auto* view = static_cast<WelcomeView*>(windows.open(WindowRegistry::welcome));
        ASSERT_TRUE(view);
        ASSERT_EQ(view->steps().size(), 3u);
        ASSERT_TRUE(view->getStarted()->isDefault());
        if (step < 3)
            view->steps()[step]->click();
        else
            view->getStarted()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(windows.window(WindowRegistry::welcome));
    }
    // Get Started leads to the same route as the first step.
    EXPECT_EQ(routes, (QStringList { "frame", "calendar", "easel", "frame" }));
}
