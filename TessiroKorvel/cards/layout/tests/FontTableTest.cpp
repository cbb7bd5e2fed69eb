#include "TessiroKorvel/cards/layout/FontTable.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QSet>

#include <gtest/gtest.h>

using namespace korvel::layout;

TEST(FontTableTest, EveryFileLoadsUnderAFamilyOfItsOwn)
{
    const FontTable& table = FontTable::shared();
    EXPECT_TRUE(table.missingFiles().isEmpty()) << table.missingFiles().join(", ").toStdString();
    QHash<QString, QString> familyByFile;
    for (const FontTable::Row& row : FontTable::rows()) {
        SCOPED_TRACE(row.file.toStdString());
        const QString family = table.familyOf(row);
        ASSERT_FALSE(family.isEmpty());
        if (familyByFile.contains(row.file)) {
            EXPECT_EQ(familyByFile[row.file], family);
        }
        familyByFile[row.file] = family;
    }
    // Two files never share a family, even when their own names say so (Courier Prime's
    // regular and bold cuts both call themselves "Courier Prime Light").
    EXPECT_EQ(QSet<QString>(familyByFile.begin(), familyByFile.end()).size(), familyByFile.size());
}

TEST(FontTableTest, FacesResolveToTheirRowsFile)
{
    struct Row
    {
        Font font;
        const char* file;
    };
    using W = Font::Weight;
    using D = Font::Design;
    const Row rows[] = {
        { Font::named("Futura-Bold", 40), "opentype/league-spartan/LeagueSpartan-Bold.otf" },
        { Font::named("AvenirNext-DemiBold", 40), "opentype/league-spartan/LeagueSpartan-SemiBold.otf" },
        { Font::named("AmericanTypewriter", 40), "opentype/courier-prime/Courier Prime.otf" },
        { Font::named("AmericanTypewriter-Semibold", 40), "opentype/courier-prime/Courier Prime Bold.otf" },
        { Font::named("Pommely-Regular", 40), "opentype/comic-neue/ComicNeue-Bold.otf" },
        { Font::named("Tallicot-Regular", 40), "opentype/comic-neue/ComicNeue-Regular.otf" },
        { Font::system(40, W::semibold), "opentype/inter/Inter-SemiBold.otf" },
        { Font::system(40, W::black), "opentype/inter/Inter-Black.otf" },
        // Nearest weight of the design, the heavier on a tie.
        { Font::system(40, W::semibold, D::serif), "truetype/noto/NotoSerif-Bold.ttf" },
        { Font::system(40, W::medium, D::serif), "truetype/noto/NotoSerif-Regular.ttf" },
        { Font::system(40, W::semibold, D::rounded), "truetype/quicksand/Quicksand-Bold.ttf" },
        { Font::system(40, W::thin, D::rounded), "truetype/quicksand/Quicksand-Light.ttf" },
        // A face nobody listed draws in the system font.
        { Font::named("Helvetica-Oblique", 40), "opentype/inter/Inter-Regular.otf" },
    };
    const FontTable& table = FontTable::shared();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const FontTable::Row* r = table.rowFor(row.font);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->file, row.file);
        // Qt draws with exactly that file's family, not a substitute.
        EXPECT_EQ(QFontInfo(table.qfont(row.font)).family(), table.familyOf(*r));
    }
}

TEST(FontTableTest, SizesAreInPointsOfTheCard)
{
    const FontTable& table = FontTable::shared();
    const QFontMetricsF small(table.qfont(Font::system(50)));
    const QFontMetricsF big(table.qfont(Font::system(100)));
    EXPECT_NEAR(big.horizontalAdvance("Wednesday"), 2 * small.horizontalAdvance("Wednesday"), 0.5);
    // Inter's own line is 1.21 em; text lays out on the 1.193 em line of the system face
    // it stands in for, and so does the rounded design's Quicksand (1.25 em of its own).
    for (const Font& font : { Font::system(100), Font::system(100, Font::Weight::bold, Font::Design::rounded) }) {
        const FontTable::LineMetrics line = table.lineMetrics(font);
        EXPECT_DOUBLE_EQ(line.ascent, 95.2);
        EXPECT_DOUBLE_EQ(line.descent, 24.1);
        EXPECT_GT(QFontMetricsF(table.qfont(font)).height(), 120);
    }
    // Faces whose own line is far from the face they stand in for use the table's line.
    const FontTable::LineMetrics spartan = table.lineMetrics(Font::named("Futura-Bold", 100));
    EXPECT_DOUBLE_EQ(spartan.ascent, 95);
    EXPECT_DOUBLE_EQ(spartan.descent, 30);
}

TEST(FontTableTest, RenamingRejectsDataThatIsNotAFont)
{
    EXPECT_TRUE(FontTable::renamed(QByteArray(), "X").isEmpty());
    EXPECT_TRUE(FontTable::renamed(QByteArray("not a font at all, really"), "X").isEmpty());
    // A header that claims more tables than the data holds.
    QByteArray truncated("\x00\x01\x00\x00\x00\x40", 6);
    truncated.append(QByteArray(6, '\0'));
    EXPECT_TRUE(FontTable::renamed(truncated, "X").isEmpty());
}

TEST(FontTableTest, TabularCopiesOnlyForFacesWithTabularFiguresOfTheirOwn)
{
    struct Row
    {
        const char* file;
        bool copied;
    };
    const Row rows[] = {
        { "opentype/inter/Inter-Medium.otf", true }, // by its tnum feature
        { "opentype/comic-neue/ComicNeue-Bold.otf", true }, // by its glyphs named "one.tf"
        { "truetype/quicksand/Quicksand-Bold.ttf", false }, // has none
        { "truetype/noto/NotoSerif-Regular.ttf", false }, // its digits are one width already
        { "opentype/courier-prime/Courier Prime.otf", false }, // monospaced throughout
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        QFile file(QStringLiteral("/usr/share/fonts/") + QString::fromLatin1(row.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray copy = FontTable::withTabularDigits(file.readAll(), QStringLiteral("Korvel Test Tabular"));
        EXPECT_EQ(!copy.isEmpty(), row.copied);
    }
    EXPECT_TRUE(FontTable::withTabularDigits(QByteArray(), "X").isEmpty());
    EXPECT_TRUE(FontTable::withTabularDigits(QByteArray("not a font at all, really"), "X").isEmpty());

    // The copy keeps every other character: a monospaced-digit font spells words alike.
    const FontTable& table = FontTable::shared();
    const Font plain = Font::system(100, Font::Weight::medium);
    EXPECT_NE(QFontInfo(table.qfont(plain.monospacedDigit())).family(), QFontInfo(table.qfont(plain)).family());
    EXPECT_DOUBLE_EQ(QFontMetricsF(table.qfont(plain.monospacedDigit())).horizontalAdvance("Wednesday"),
        QFontMetricsF(table.qfont(plain)).horizontalAdvance("Wednesday"));
    EXPECT_DOUBLE_EQ(QFontMetricsF(table.qfont(plain.monospacedDigit())).horizontalAdvance("1"),
        QFontMetricsF(table.qfont(plain.monospacedDigit())).horizontalAdvance("0"));
}
