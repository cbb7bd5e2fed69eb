#pragma once

#include "TessiroKorvel/cards/layout/Font.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QStringList>

#include <vector>

namespace korvel::layout {

// The one table from the looks' faces to font files of Debian packages. Each file is
// loaded once, under a family name of its own, so the cards draw the same on every
// machine whatever fontconfig would have picked.
class FontTable
{
public:
    // One row: a named face (such as "Futura-Bold"), or a system design at a weight
    // (`face` empty), and the file that stands in for it.
    struct Row
    {
        QString face;
        Font::Design design = Font::Design::standard;
        int weight = 400;
        QString file;
        double ascent = 0; // ems; 0: the file's own line
        double descent = 0;
    };

    static const std::vector<Row>& rows();

    // The table with every file loaded; the first call loads them (safe from any thread).
    static const FontTable& shared();

    // The font whose size in pixels, on Qt's default device, is the font's size in
    // points: text is laid out in points of the card and drawn at any scale. A font with
    // monospaced digits draws them as the face's own tabular figures; a face without any
    // keeps its proportional digits, each with its own side bearings.
    QFont qfont(const Font& font) const;
    // The family the file of a row was loaded under, or empty when it could not be read.
    QString familyOf(const Row& row) const;
    QStringList missingFiles() const { return m_missing; }

    // The line a text of this font is laid out on, in points.
    struct LineMetrics
    {
        double ascent = 0;
        double descent = 0;
    };
    LineMetrics lineMetrics(const Font& font) const;
    // The row that stands for a font: its named face, or the nearest weight of its design.
    const Row* rowFor(const Font& font) const;

    // A copy of an OpenType or TrueType font whose name table calls it `family`;
    // empty when the data is not a font this can rename.
    static QByteArray renamed(const QByteArray& sfnt, const QString& family);
    // A renamed copy whose digits are the face's own tabular figures: those its `tnum`
    // feature gives, else its glyphs named "one.tf" (or ".tnum") and so on. Empty when the
    // face has none, or when its plain digits are all one width already.
    static QByteArray withTabularDigits(const QByteArray& sfnt, const QString& family);

private:
    FontTable();

    struct Loaded
    {
        QString family;
        int weight = 400;
        // The copy with tabular figures; empty where the plain digits serve (or none exist).
        QString tabularFamily;
    };
    const Loaded* loadedFor(const Font& font) const;

    QHash<QString, Loaded> m_byFile;
    double m_pointsPerPixel = 0.75;
    QStringList m_missing;
};

} // namespace korvel::layout
