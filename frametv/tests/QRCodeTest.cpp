/*
 * Draws QR codes with QRCode and reads them back with decodeQR, which wraps zbar. The tests check
 * the drawn size, the quiet zone, the tinted variant and inputs that produce no image. They also
 * check how QRCode builds short and page links from a photo id. Short links write the id in
 * base58, and ids that are not a plain unsigned 64-bit number fall back to the long page link.
 */
#include "frametv/QRCode.h"
#include "QRDecode.h"

#include <gtest/gtest.h>

using namespace vantrel;

TEST(QRCodeTest, DrawnCodeDecodesBackToItsText)
{
    for (const QString& text : { QStringLiteral("X-HM://0023ISYWY1234"),
             QStringLiteral("https://example.org/a?b=c&d=e"), QStringLiteral("Küche · Wohnzimmer") }) {
        SCOPED_TRACE(text.toStdString());
        // Asks for 360 × 360 pixels with a margin of 2 modules on each side.
        const QImage code = QRCode::image(text, 360, 2);
        ASSERT_EQ(code.size(), QSize(360, 360));
        const QList<DecodedQR> found = decodeQR(code);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first().text, text);
    }
}

TEST(QRCodeTest, QuietZoneIsTheMarginInModulesOnEverySide)
{
    // A 20-character text at level M needs version 2: 25 modules, so 29 units with a margin of 2
    // and a white border of 2 × 360 / 29 ≈ 24.8 pixels.
    const QImage code = QRCode::image(QStringLiteral("ABCDEFGHIJKLMNOPQRST"), 360, 2);
    ASSERT_FALSE(code.isNull());
    // Any pixel whose grey value is below 128 counts as dark.
    auto isDark = [&](int x, int y) { return qGray(code.pixel(x, y)) < 128; };
    auto darkBounds = [&] {
        QRect bounds;
        for (int y = 0; y < code.height(); ++y) {
            for (int x = 0; x < code.width(); ++x) {
                if (isDark(x, y))
                    bounds |= QRect(x, y, 1, 1);
            }
        }
        return bounds;
    };
    const QRect dark = darkBounds();
    // Finder patterns sit in three corners, so the dark area spans the whole code.
    EXPECT_EQ(dark.left(), 25);
    EXPECT_EQ(dark.top(), 25);
    EXPECT_EQ(dark.right(), 334);
    EXPECT_EQ(dark.bottom(), 334);
    EXPECT_EQ(code.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(QRCodeTest, TintedCodeColoursOnlyTheDarkModules)
{
    // The colour components are fractions: 1.0, 0.5 and 0.0 become 255, 128 and 0, and light
    // modules are left fully transparent.
    const QImage code = QRCode::tintedImage(QStringLiteral("tinted"), 200, 2, 1.0, 0.5, 0.0);
    ASSERT_EQ(code.size(), QSize(200, 200));
    int coloured = 0;
    for (int y = 0; y < code.height(); ++y) {
        for (int x = 0; x < code.width(); ++x) {
            const QRgb px = code.pixel(x, y);
            if (qAlpha(px) == 0)
                continue;
            ASSERT_EQ(px, qRgba(255, 128, 0, 255)) << x << "," << y;
            ++coloured;
        }
    }
    EXPECT_GT(coloured, 0);
    EXPECT_EQ(qAlpha(code.pixel(0, 0)), 0); // quiet zone
    // decodeQR lays transparent pixels on white, so the tinted code still reads as dark on light.
    const QList<DecodedQR> found = decodeQR(code);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().text, QStringLiteral("tinted"));
}

TEST(QRCodeTest, NothingForTextsThatCannotBeEncoded)
{
    // 4000 characters exceed what a QR code holds, and a size of 0 pixels also gives a null image.
    EXPECT_TRUE(QRCode::image(QString(4000, u'x'), 360, 2).isNull());
    EXPECT_TRUE(QRCode::tintedImage(QString(4000, u'x'), 360, 2, 0, 0, 0).isNull());
    EXPECT_TRUE(QRCode::image(QStringLiteral("fine"), 0, 2).isNull());
}

TEST(QRCodeTest, ShortLinksWriteTheIdInBase58)
{
    const QString shortBase = QStringLiteral("https://") + QLatin1String(QRCode::shortLinkHost) + QStringLiteral("/p/");
    const QString longBase
        = QStringLiteral("https://") + QLatin1String(QRCode::pageHost) + QStringLiteral("/photo.gne?id=");
    struct Row
    {
        const char* id;
        QString link;
    };
    // Digit 1 is written '2' and 57 is 'Z', so 58 = 1 × 58 + 0 becomes "21" and zero has no digits
    // at all. A leading '+' or leading zeros are accepted, as is the largest unsigned 64-bit
    // value. One more than that, a minus, any non-digit or an empty id falls back to the long
    // link.
    const Row rows[] = {
        { "1", shortBase + "2" },
        { "57", shortBase + "Z" },
        { "58", shortBase + "21" },
        { "0", shortBase },
        { "+58", shortBase + "21" },
        { "058", shortBase + "21" },
        { "-0", shortBase },
        { "18446744073709551615", shortBase + "JPwcyDCgEup" },
        { "18446744073709551616", longBase + "18446744073709551616" },
        { "12ab", longBase + "12ab" },
        { "-5", longBase + "-5" },
        { "", longBase },
        { "+", longBase + "+" },
        { " 5", longBase + " 5" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(QRCode::shortLink(QString::fromLatin1(row.id)), row.link);
    }
}

TEST(QRCodeTest, PageLinksUseTheOwnerOnlyWhenGiven)
{
    const QString host = QLatin1String(QRCode::pageHost);
    // With an owner the link is /photos/<owner>/<id>/; with an empty or missing owner it is
    // photo.gne?id=<id>.
    EXPECT_EQ(QRCode::photoPageLink(QStringLiteral("42"), QStringLiteral("ann")),
        QStringLiteral("https://%1/photos/ann/42/").arg(host));
    EXPECT_EQ(
        QRCode::photoPageLink(QStringLiteral("42"), QString()), QStringLiteral("https://%1/photo.gne?id=42").arg(host));
    EXPECT_EQ(QRCode::photoPageLink(QStringLiteral("42")), QStringLiteral("https://%1/photo.gne?id=42").arg(host));
}
