#pragma once

#include "TessiroKorvel/cards/layout/View.h"

#include <QPainterPath>
#include <QStringList>

#include <optional>
#include <vector>

namespace korvel::layout {

enum class SymbolRendering {
    monochrome, // every layer in one colour (the foreground unless set)
    palette, // layer n in colour n of the palette; missing colours repeat the last
    multicolor, // each layer in its own natural colour (a yellow sun, blue rain)
};

// A symbol by the name the program uses ("cloud.sun.rain.fill", "calendar"), drawn in
// a square `size` points on a side. Icons come from Debian's bootstrap-icons; the
// weather symbols, which need two or three colours, are drawn by our own code.
class Symbol : public View
{
public:
    Symbol(const QString& name, double size);

    Symbol foreground(const Paint& paint) const;
    Symbol palette(std::vector<Paint> colors) const;
    Symbol multicolor() const;

    struct Style;

private:
    explicit Symbol(std::shared_ptr<const Style> style);
    Symbol restyled(SymbolRendering rendering, std::vector<Paint> colors) const;
    std::shared_ptr<const Style> m_style;
};

// The one table from symbol names to what draws them.
struct SymbolEntry
{
    enum class Source { icon, drawn };
    QString name;
    Source source = Source::icon;
    QString icon; // bootstrap-icons name, for Source::icon
};

const std::vector<SymbolEntry>& symbolTable();
const SymbolEntry* findSymbol(const QString& name);
// The SVG file behind an icon entry; empty for drawn symbols and unknown names.
QString symbolFile(const QString& name);

// The layers of a drawn symbol in a 100 × 100 box, in palette order; empty when the
// name is not a drawn one. Exposed for tests.
struct SymbolLayer
{
    QPainterPath path;
    QColor multicolor; // invalid: the foreground colour
};
std::vector<SymbolLayer> drawnSymbolLayers(const QString& name);

} // namespace korvel::layout
