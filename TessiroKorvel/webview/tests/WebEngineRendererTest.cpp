/*
 * Renders loopback pages through the shared WebEngineRenderer and checks picture size, colours and
 * layout width. It also checks the description of each kind of failure, that hung or crashed loads
 * leave no widgets, and that a normal drawing still works afterwards.
 */
#include "TessiroKorvel/web/PageError.h"
#include "TessiroKorvel/webview/tests/WebViewFixture.h"

#include <QTcpServer>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

class WebEngineRendererTest : public WebViewFixture
{
protected:
    // Runs a render that must end in PageError and returns only its text.
    QString failure(const PageRenderer::Request& r)
    {
        return runTaskExpectingError<PageError>(renderer->render(r), 60s).description();
    }
};

TEST_F(WebEngineRendererTest, DrawsThePageLaidOutAt1920CssPixels)
{
    const QImage picture = runTask(renderer->render(request(server.url(QStringLiteral("/plain")))), 60s);
    ASSERT_EQ(picture.size(), QSize(3840, 2160));
    EXPECT_EQ(picture.pixel(3000, 1800) | 0xff000000, PageServer::plainColour);
    // The 1920-pixel band ends exactly at the picture's right edge.
    int bandRow = -1;
    // Column 10 is scanned downwards for the first row in the yellow band's colour.
    for (int y = 0; y < 2160 && bandRow < 0; ++y)
        if ((picture.pixel(10, y) & 0xffffff) == 0xffcc00)
            bandRow = y;
    ASSERT_GE(bandRow, 0);
    // Ten rows below the band's first row is still inside the 40-pixel band, and column 3839 is
    // the picture's last, so the 1920-pixel band fills the full width.
    EXPECT_EQ(picture.pixel(3839, bandRow + 10) & 0xffffff, 0xffcc00u);
    EXPECT_EQ(server.hits(QStringLiteral("/plain")), 1);

    // A page that paints by script after its load is drawn once it settled.
    const QImage delayed = runTask(renderer->render(request(server.url(QStringLiteral("/delayed")))), 60s);
    EXPECT_EQ(delayed.pixel(3000, 1800) | 0xff000000, PageServer::delayedColour);
    EXPECT_EQ(openWidgets(), 0);
}

TEST_F(WebEngineRendererTest, FailedPagesEndWithTheirTexts)
{
    PageServer tls(true);
    // Listening and then closing yields a port that nothing answers on.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    struct Row
    {
        QUrl url;
        const char* text;
    };
    for (const Row& row : {
             Row { server.url(QStringLiteral("/status/404")), "the site answered 404" },
             Row { server.url(QStringLiteral("/status/500")), "the site answered 500" },
             Row { server.url(QStringLiteral("/loop")), "net::ERR_TOO_MANY_REDIRECTS" },
             Row { QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)), "the site isn't answering" },
             Row { tls.url(QStringLiteral("/plain")), "the site's certificate isn't trusted" },
         }) {
        SCOPED_TRACE(row.url.toString().toStdString());
        EXPECT_EQ(failure(request(row.url)), QString::fromUtf8(row.text));
    }
    // No request reached the TLS server: the untrusted certificate stopped the load first.
    EXPECT_EQ(tls.hits(QStringLiteral("/plain")), 0);
    EXPECT_EQ(openWidgets(), 0);
}

TEST_F(WebEngineRendererTest, AHungOrCrashedPageLeavesNothingForTheNextDrawing)
{
    // /never promises 100000 bytes and sends a few, so the load never completes.
    EXPECT_EQ(failure(request(server.url(QStringLiteral("/never")), 2s, 1500ms)),
        QStringLiteral("the page didn't finish loading in 20 seconds"));
    EXPECT_EQ(
        failure(request(QUrl(QStringLiteral("chrome://crash")))), QStringLiteral("the page crashed while loading"));
    EXPECT_EQ(openWidgets(), 0);
    // After both failures, an ordinary page still draws in its colour.
    const QImage picture = runTask(renderer->render(request(server.url(QStringLiteral("/plain")))), 60s);
    EXPECT_EQ(picture.pixel(3000, 1800) | 0xff000000, PageServer::plainColour);
}

} // namespace
