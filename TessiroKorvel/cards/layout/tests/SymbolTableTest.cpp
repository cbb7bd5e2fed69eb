/*
 * Checks the symbol table against the model and against the files it names. A helper gathers every
 * symbol name the card kinds, complications and weather codes can return, and each must be found
 * by findSymbol. Table entries must be unique by name. Icon entries must name an existing, valid
 * SVG file through symbolFile. Drawn weather entries yield vector layers from drawnSymbolLayers,
 * and these must fit a 100x100 box without overlapping.
 */
#include "TessiroKorvel/cards/layout/Symbol.h"

#include "TessiroKorvel/model/CardKind.h"
#include "TessiroKorvel/model/Complication.h"
#include "TessiroKorvel/model/WeatherCode.h"

#include <QFile>
#include <QSet>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace korvel::layout;

namespace {

// Every symbol name the model can hand to a card: card kinds, complications and the
// weather codes by day and by night, plus the sun's rise and set of the glance corner.
QSet<QString> modelSymbolNames()
{
    // A set, so that names shared by several kinds or codes are kept once.
    QSet<QString> names;
    for (korvel::CardKind kind : korvel::CardKind::allCases())
        names.insert(kind.symbolName());
    for (korvel::Complication c : korvel::Complication::allCases())
        names.insert(c.symbolName());
    // Tries every integer from -2 to 101, both by day and by night.
    for (int code = -2; code <= 101; ++code)
        for (bool day : { true, false })
            names.insert(korvel::weatherSymbolName(code, day));
    names.insert(QStringLiteral("sunrise.fill"));
    names.insert(QStringLiteral("sunset.fill"));
    return names;
}

} // namespace

TEST(SymbolTableTest, EveryNameTheModelCanReturnHasAnEntry)
{
    const QSet<QString> names = modelSymbolNames();
    // A floor on the count keeps an empty or short gather from making the loop below pass
    // vacuously.
    ASSERT_GT(names.size(), 30);
    for (const QString& name : names)
        EXPECT_NE(findSymbol(name), nullptr) << name.toStdString();
}

TEST(SymbolTableTest, IconEntriesPointAtReadableSvgFiles)
{
    QSet<QString> seen;
    // The duplicate check covers every entry, icon or drawn; only icon entries go on to the file
    // checks.
    for (const SymbolEntry& e : symbolTable()) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_FALSE(seen.contains(e.name)) << "listed twice";
        seen.insert(e.name);
        if (e.source != SymbolEntry::Source::icon)
            continue;
        // symbolFile gives an empty string for unknown names and for drawn entries, as the last
        // two checks confirm.
        const QString file = symbolFile(e.name);
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        // isValid is false when QSvgRenderer could not parse the file.
        EXPECT_TRUE(QSvgRenderer(file).isValid());
    }
    EXPECT_TRUE(symbolFile(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_TRUE(symbolFile(QStringLiteral("cloud.rain.fill")).isEmpty()); // drawn, not a file
}

TEST(SymbolTableTest, WeatherSymbolsAreDrawnInLayersThatNeverTouch)
{
    struct Row
    {
        const char* name;
        size_t layers;
    };
    // The number of separate layers each drawn symbol is expected to have.
    const Row rows[] = {
        { "sun.max.fill", 1 },
        { "moon.fill", 1 },
        { "cloud.fill", 1 },
        { "moon.stars.fill", 2 },
        { "cloud.sun.fill", 2 },
        { "cloud.moon.fill", 2 },
        { "cloud.fog.fill", 2 },
        { "cloud.drizzle.fill", 2 },
        { "cloud.sleet.fill", 2 },
        { "cloud.rain.fill", 2 },
        { "cloud.heavyrain.fill", 2 },
        { "cloud.snow.fill", 2 },
        { "cloud.sun.rain.fill", 3 },
        { "cloud.moon.rain.fill", 3 },
        { "cloud.bolt.rain.fill", 3 },
        { "sunrise.fill", 2 },
        { "sunset.fill", 2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(findSymbol(row.name), nullptr);
        EXPECT_EQ(findSymbol(row.name)->source, SymbolEntry::Source::drawn);
        const auto layers = drawnSymbolLayers(row.name);
        ASSERT_EQ(layers.size(), row.layers);
        for (size_t i = 0; i < layers.size(); ++i) {
            EXPECT_FALSE(layers[i].path.isEmpty());
            // Each layer's bounds must lie inside the 0..100 square.
            EXPECT_TRUE(QRectF(0, 0, 100, 100).contains(layers[i].path.boundingRect()));
            for (size_t j = i + 1; j < layers.size(); ++j) {
                // An intersection with a bounding area under 1 square unit is tolerated, so edges
                // that merely meet or leave slivers pass.
                const QRectF overlap = layers[i].path.intersected(layers[j].path).boundingRect();
                EXPECT_LT(overlap.width() * overlap.height(), 1.0) << "layers " << i << " and " << j;
            }
        }
    }
}
