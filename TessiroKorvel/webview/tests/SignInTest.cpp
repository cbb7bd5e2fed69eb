/*
 * Checks that signing in through a SignInWindow on the shared profile changes what the renderer
 * draws, and that typed addresses load only when they are web addresses.
 */
#include "TessiroKorvel/webview/SignInPage.h"
#include "TessiroKorvel/webview/SignInWindow.h"
#include "TessiroKorvel/webview/tests/WebViewFixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

class SignInTest : public WebViewFixture
{
};

TEST_F(SignInTest, ASignInCarriesOverToTheCardDrawings)
{
    const QUrl members = server.url(QStringLiteral("/members"));
    // ORing in 0xff000000 ignores alpha, so only RGB is compared. Before signing in, /members
    // shows the strangers' colour.
    EXPECT_EQ(
        runTask(renderer->render(request(members)), 60s).pixel(3000, 1800) | 0xff000000, PageServer::strangersColour);

    WebSlide slide;
    slide.name = QStringLiteral("School portal");
    slide.url = server.url(QStringLiteral("/login")).toString();
    // A QPointer lets the test see the window deleted after close.
    QPointer<SignInWindow> window = new SignInWindow(profile, slide);
    EXPECT_EQ(window->noteText(),
        QStringLiteral("Signing in here signs in School portal for Korvel's renders. Paste a link from an email into "
                       "the address bar to follow it here."));
    window->show();
    SignInPage* page = window->page();
    // canGoBack must be false here: the login page is the first history entry.
    ASSERT_TRUE(runUntil([&] { return page->url() == slide.url && !page->loading(); }, 60s));
    EXPECT_FALSE(page->canGoBack());

    // The script submits the form as a POST, which the server answers with a 303 to /welcome.
    page->view()->page()->runJavaScript(QStringLiteral("document.forms[0].submit()"));
    const QString welcome = server.url(QStringLiteral("/welcome")).toString();
    ASSERT_TRUE(runUntil([&] { return page->url() == welcome && !page->loading(); }, 60s));
    // The field follows the redirect, and the form page is behind us.
    EXPECT_EQ(window->addressField()->text(), welcome);
    EXPECT_TRUE(page->canGoBack());

    window->setSlide(std::nullopt);
    EXPECT_EQ(window->noteText(), QStringLiteral("This card is gone."));
    window->close();
    // Closing must delete the window and its view, leaving no widget behind.
    EXPECT_EQ(openWidgets(), 0);
    EXPECT_TRUE(window.isNull());

    // The renderer now sends the cookie the window received, so /members draws in the members'
    // colour.
    EXPECT_EQ(
        runTask(renderer->render(request(members)), 60s).pixel(3000, 1800) | 0xff000000, PageServer::membersColour);
}

TEST_F(SignInTest, TypedAddressesLoadOnlyWhenTheyAreWebAddresses)
{
    // With no slide the window loads nothing on its own.
    SignInWindow* window = new SignInWindow(profile, std::nullopt);
    EXPECT_EQ(window->noteText(), QStringLiteral("This card is gone."));
    window->show();
    drainEvents();
    EXPECT_FALSE(window->page()->url().has_value()); // nothing loads by itself
    // Neither an ftp address nor a blank entry may start a load.
    window->go(QStringLiteral("ftp://127.0.0.1/menu"));
    window->go(QStringLiteral("   "));
    drainEvents();
    EXPECT_FALSE(window->page()->url().has_value());
    // Spaces around a web address are trimmed and it loads; a hit count of 1 shows a single
    // request.
    window->go(QStringLiteral(" %1 ").arg(server.url(QStringLiteral("/plain")).toString()));
    ASSERT_TRUE(runUntil([&] { return window->page()->url().has_value() && !window->page()->loading(); }, 60s));
    EXPECT_EQ(*window->page()->url(), server.url(QStringLiteral("/plain")).toString());
    EXPECT_EQ(server.hits(QStringLiteral("/plain")), 1);
    window->close();
}

} // namespace
