/*
 * Draws /plain and /delayed through WebSlides, encodes each picture as a card JPEG, and checks its
 * byte cap, its 3840×2160 size and one pixel's colour. A second request for the same slide must
 * come from the kept picture: the cachedRender time stays the same, and the server counts one hit.
 */
#include "TessiroKorvel/cards/CardRenderer.h"
#include "TessiroKorvel/web/WebSlides.h"
#include "TessiroKorvel/webview/tests/WebViewFixture.h"

#include <QDir>
#include <QFile>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

class WebCardsTest : public WebViewFixture
{
};

// Set KORVEL_WEB_TEST_PICTURES to a folder to keep the drawn cards for a look.
TEST_F(WebCardsTest, DrawsLoopbackPagesAsCardPictures)
{
    WebSlides slides(renderer, SupportFolder::at(dir.path()));
    struct Row
    {
        const char* path;
        QRgb colour;
    };
    for (Row row : { Row { "/plain", PageServer::plainColour }, Row { "/delayed", PageServer::delayedColour } }) {
        SCOPED_TRACE(row.path);
        WebSlide slide;
        // Skipping the first byte drops the leading '/', so the name is "plain" or "delayed".
        slide.name = QString::fromLatin1(row.path + 1);
        slide.url = server.url(QString::fromLatin1(row.path)).toString();
        std::optional<QImage> picture = runTask(slides.picture(slide, false), 60s);
        ASSERT_TRUE(picture.has_value()) << slides.problems().value(slide.id).toStdString();
        std::optional<EncodedCard> card = encodeCardJPEG(*picture);
        ASSERT_TRUE(card.has_value());
        EXPECT_LE(card->jpeg.size(), maxCardJPEGBytes);
        QImage decoded = QImage::fromData(card->jpeg, "JPEG");
        ASSERT_EQ(decoded.size(), QSize(3840, 2160));
        const QColor seen = decoded.pixelColor(3000, 1800);
        const QColor wanted = QColor::fromRgb(row.colour);
        // JPEG is lossy, so the summed per-channel difference may be up to 12 rather than zero.
        EXPECT_LE(std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green())
                + std::abs(seen.blue() - wanted.blue()),
            12);
        const QString keep = qEnvironmentVariable("KORVEL_WEB_TEST_PICTURES");
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            QFile file(keep + QStringLiteral("/web-") + slide.name + QStringLiteral(".jpg"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(card->jpeg);
        }

        // Served again from the kept picture while it is fresh.
        const std::optional<QDateTime> drawn = slides.cachedRender(slide);
        ASSERT_TRUE(drawn.has_value());
        ASSERT_TRUE(runTask(slides.picture(slide, false), 60s).has_value());
        EXPECT_EQ(slides.cachedRender(slide), drawn);
        // A hit count of 1 shows that the second picture call did not fetch the page.
        EXPECT_EQ(server.hits(QString::fromLatin1(row.path)), 1);
    }
}

} // namespace
