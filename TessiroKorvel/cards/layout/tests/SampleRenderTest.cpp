#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/cards/layout/testing/SampleCard.h"

#include <QDir>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace korvel::layout;
using namespace korvel::testing;

TEST(SampleRenderTest, DrawsACardHeadlessToPng)
{
    const LayoutResult layout(sampleCard({ samplePhoto(1600, 1200) }), QSizeF(1920, 1080));
    // Geometry first: four lines, the badge under the top margin, the footer at the bottom.
    ASSERT_EQ(layout.count("line"), 4);
    EXPECT_NEAR(layout.frame("badge")->top(), 100 + 14, 1e-6);
    EXPECT_NEAR(layout.frame("badge")->right(), 1920 - 120, 1e-6);
    EXPECT_NEAR(layout.frame("footer")->bottom(), 1080 - 60, 1e-6);
    EXPECT_TRUE(layout.textsWithin(layout.frames("line")[0]).back().text.endsWith(QChar(0x2026)));

    // KORVEL_SAMPLE_DIR keeps the picture for a person to look at; otherwise it goes
    // to the test's own cache folder, which is removed afterwards.
    const QString dir
        = qEnvironmentVariable("KORVEL_SAMPLE_DIR", qEnvironmentVariable("XDG_CACHE_HOME", QDir::tempPath()));
    const QString file = dir + QStringLiteral("/sample-card.png");
    ASSERT_TRUE(layout.render(1100.0 / 1920).save(file));
    QImageReader reader(file);
    const QImage back = reader.read();
    ASSERT_FALSE(back.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(back.size(), QSize(1100, 619));
    EXPECT_FALSE(back.hasAlphaChannel());
    // Not a blank picture: the heading's white stands out from the darkened photo.
    int bright = 0;
    for (int x = 60; x < 500; ++x)
        bright += qGray(back.pixel(x, 90)) > 230;
    EXPECT_GT(bright, 30);
}
