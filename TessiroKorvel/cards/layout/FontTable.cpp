#include "TessiroKorvel/cards/layout/FontTable.h"

#include "TessiroKorvel/cards/layout/LayoutLog.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QtEndian>

#include <mutex>

namespace korvel::layout {

namespace {

const QString fontRoot = QStringLiteral("/usr/share/fonts/");

int cssWeight(Font::Weight w)
{
    switch (w) {
    case Font::Weight::ultraLight:
        return 100;
    case Font::Weight::thin:
        return 200;
    case Font::Weight::light:
        return 300;
    case Font::Weight::regular:
        return 400;
    case Font::Weight::medium:
        return 500;
    case Font::Weight::semibold:
        return 600;
    case Font::Weight::bold:
        return 700;
    case Font::Weight::heavy:
        return 800;
    case Font::Weight::black:
        return 900;
    }
    return 400;
}

quint32 tableChecksum(const char* data, qsizetype length)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < length; i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | quint8(i + k < length ? data[i + k] : 0);
        sum += word;
    }
    return sum;
}

QByteArray nameTable(const QString& family)
{
    QString postscript = family;
    postscript.remove(QLatin1Char(' '));
    const std::pair<quint16, QString> names[]
        = { { 1, family }, { 2, QStringLiteral("Regular") }, { 4, family }, { 6, postscript } };
    QByteArray strings;
    QByteArray records;
    auto put16 = [](QByteArray& out, quint16 v) {
        out.append(char(v >> 8));
        out.append(char(v & 0xff));
    };
    for (const auto& [id, text] : names) {
        QByteArray utf16;
        for (QChar c : text)
            put16(utf16, c.unicode());
        put16(records, 3); // Windows
        put16(records, 1); // Unicode BMP
        put16(records, 0x409);
        put16(records, id);
        put16(records, quint16(utf16.size()));
        put16(records, quint16(strings.size()));
        strings.append(utf16);
    }
    QByteArray table;
    const quint16 count = quint16(std::size(names));
    put16(table, 0);
    put16(table, count);
    put16(table, quint16(6 + 12 * count));
    return table + records + strings;
}

} // namespace

const std::vector<FontTable::Row>& FontTable::rows()
{
    using D = Font::Design;
    static const std::vector<Row> table = {
        // The system font's default design: Inter, every weight. Inter's own line (1.21 em)
        // and Quicksand's (1.25 em) are taller than the system faces they stand in for, whose
        // line is 0.952 em above the baseline and 0.241 below; text is laid out on that line,
        // as the cards were measured with it. Where a face's own line is much taller or
        // tighter than the face it stands in for, its row gives the ascent and descent (in
        // ems) that text is laid out with.
        { {}, D::standard, 100, "opentype/inter/Inter-Thin.otf", 0.952, 0.241 },
        { {}, D::standard, 200, "opentype/inter/Inter-ExtraLight.otf", 0.952, 0.241 },
        { {}, D::standard, 300, "opentype/inter/Inter-Light.otf", 0.952, 0.241 },
        { {}, D::standard, 400, "opentype/inter/Inter-Regular.otf", 0.952, 0.241 },
        { {}, D::standard, 500, "opentype/inter/Inter-Medium.otf", 0.952, 0.241 },
        { {}, D::standard, 600, "opentype/inter/Inter-SemiBold.otf", 0.952, 0.241 },
        { {}, D::standard, 700, "opentype/inter/Inter-Bold.otf", 0.952, 0.241 },
        { {}, D::standard, 800, "opentype/inter/Inter-ExtraBold.otf", 0.952, 0.241 },
        { {}, D::standard, 900, "opentype/inter/Inter-Black.otf", 0.952, 0.241 },
        // Serif design: Noto Serif has a regular and a bold cut.
        { {}, D::serif, 400, "truetype/noto/NotoSerif-Regular.ttf", 0.96, 0.25 },
        { {}, D::serif, 700, "truetype/noto/NotoSerif-Bold.ttf", 0.96, 0.25 },
        // Rounded design: Quicksand.
        { {}, D::rounded, 300, "truetype/quicksand/Quicksand-Light.ttf", 0.952, 0.241 },
        { {}, D::rounded, 400, "truetype/quicksand/Quicksand-Regular.ttf", 0.952, 0.241 },
        { {}, D::rounded, 500, "truetype/quicksand/Quicksand-Medium.ttf", 0.952, 0.241 },
        { {}, D::rounded, 700, "truetype/quicksand/Quicksand-Bold.ttf", 0.952, 0.241 },
        // Geometric faces: League Spartan for Futura and Avenir Next.
        { "Futura-Bold", D::standard, 700, "opentype/league-spartan/LeagueSpartan-Bold.otf", 0.95, 0.30 },
        { "AvenirNext-Regular", D::standard, 400, "opentype/league-spartan/LeagueSpartan-Regular.otf", 0.95, 0.30 },
        { "AvenirNext-Medium", D::standard, 500, "opentype/league-spartan/LeagueSpartan-Medium.otf", 0.95, 0.30 },
        { "AvenirNext-DemiBold", D::standard, 600, "opentype/league-spartan/LeagueSpartan-SemiBold.otf", 0.95, 0.30 },
        { "AvenirNext-Bold", D::standard, 700, "opentype/league-spartan/LeagueSpartan-Bold.otf", 0.95, 0.30 },
        // Typewriter: Courier Prime.
        { "AmericanTypewriter", D::standard, 400, "opentype/courier-prime/Courier Prime.otf", 0.92, 0.28 },
        { "AmericanTypewriter-Semibold", D::standard, 600, "opentype/courier-prime/Courier Prime Bold.otf", 0.92,
            0.28 },
        { "AmericanTypewriter-Bold", D::standard, 700, "opentype/courier-prime/Courier Prime Bold.otf", 0.92, 0.28 },
        // The two playful families: Comic Neue.
        { "Pommely-Regular", D::standard, 700, "opentype/comic-neue/ComicNeue-Bold.otf" },
        { "Tallicot-Regular", D::standard, 400, "opentype/comic-neue/ComicNeue-Regular.otf" },
        { "Tallicot-Semibold", D::standard, 600, "opentype/comic-neue/ComicNeue-Bold.otf" },
        { "Tallicot-Bold", D::standard, 700, "opentype/comic-neue/ComicNeue-Bold.otf" },
    };
    return table;
}

const FontTable& FontTable::shared()
{
    // Application fonts belong to the process; they are registered once and never change.
    static std::once_flag once;
    static const FontTable* table = nullptr;
    std::call_once(once, [] { table = new FontTable(); });
    return *table;
}

FontTable::FontTable()
{

    // Fonts without a paint device are sized for Qt's default resolution; a text
    // layout given a device of its own loses letter spacing, so none is given.
    QFont probe;
    probe.setPointSizeF(720);
    const int pixels = QFontInfo(probe).pixelSize();
    if (pixels > 0)
        m_pointsPerPixel = 720.0 / pixels;

    for (const Row& row : rows()) {
        if (m_byFile.contains(row.file) || m_missing.contains(row.file))
            continue;
        QFile file(fontRoot + row.file);
        QByteArray data;
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
        const QString family = QStringLiteral("Korvel ") + QFileInfo(row.file).completeBaseName();
        const QByteArray font = renamed(data, family);
        const int id = font.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(font);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qCWarning(lcLayout) << "Card font missing or unreadable:" << file.fileName();
            m_missing.append(row.file);
            continue;
        }
        Loaded loaded;
        loaded.family = families.first();
        const QStringList styles = QFontDatabase::styles(loaded.family);
        loaded.weight = styles.isEmpty() ? 400 : QFontDatabase::weight(loaded.family, styles.first());
        m_byFile.insert(row.file, loaded);
    }
}

const FontTable::Loaded* FontTable::loadedFor(const Font& font) const
{
    const Row* row = rowFor(font);
    if (!row)
        return nullptr;
    auto it = m_byFile.constFind(row->file);
    return it == m_byFile.constEnd() ? nullptr : &it.value();
}

const FontTable::Row* FontTable::rowFor(const Font& font) const
{
    const Row* best = nullptr;
    if (font.isNamed()) {
        for (const Row& row : rows())
            if (row.face == font.face())
                best = &row;
    }
    if (best)
        return best;
    // Unknown faces draw in the system font; designs take the nearest weight, the heavier on a tie.
    const Font::Design design = font.isNamed() ? Font::Design::standard : font.design();
    const int want = font.isNamed() ? 400 : cssWeight(font.weight());
    int bestDistance = 0;
    for (const Row& row : rows()) {
        if (!row.face.isEmpty() || row.design != design)
            continue;
        const int distance = std::abs(row.weight - want) * 2 - (row.weight > want ? 1 : 0);
        if (!best || distance < bestDistance) {
            best = &row;
            bestDistance = distance;
        }
    }
    return best;
}

FontTable::LineMetrics FontTable::lineMetrics(const Font& font) const
{
    const Row* row = rowFor(font);
    if (row && row->ascent > 0)
        return { row->ascent * font.size(), row->descent * font.size() };
    const QFontMetricsF fm(qfont(font));
    return { fm.ascent(), fm.descent() + std::max(0.0, fm.leading()) };
}

QString FontTable::familyOf(const Row& row) const
{
    auto it = m_byFile.constFind(row.file);
    return it == m_byFile.constEnd() ? QString() : it->family;
}

QFont FontTable::qfont(const Font& font) const
{
    QFont f;
    if (const Loaded* loaded = loadedFor(font)) {
        f.setFamilies({ loaded->family });
        // The face's own weight, so Qt never thickens or thins it synthetically.
        f.setWeight(QFont::Weight(loaded->weight));
    } else {
        f.setFamilies({ QStringLiteral("sans-serif") });
        f.setWeight(QFont::Weight(cssWeight(font.weight())));
    }
    f.setPointSizeF(std::max(font.size(), 0.01) * m_pointsPerPixel);
    // Unhinted outlines keep advances proportional to the size, so a layout made in
    // points draws the same at any scale.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QByteArray FontTable::renamed(const QByteArray& sfnt, const QString& family)
{
    if (sfnt.size() < 12)
        return {};
    const auto* base = reinterpret_cast<const uchar*>(sfnt.constData());
    const quint32 version = qFromBigEndian<quint32>(base);
    if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
        return {};
    const quint16 numTables = qFromBigEndian<quint16>(base + 4);
    if (12 + qsizetype(numTables) * 16 > sfnt.size())
        return {};
    QByteArray out = sfnt;
    while (out.size() % 4)
        out.append('\0');
    const QByteArray name = nameTable(family);
    for (quint16 i = 0; i < numTables; ++i) {
        uchar* record = reinterpret_cast<uchar*>(out.data()) + 12 + i * 16;
        if (memcmp(record, "name", 4) != 0)
            continue;
        const quint32 offset = quint32(out.size());
        qToBigEndian<quint32>(tableChecksum(name.constData(), name.size()), record + 4);
        qToBigEndian<quint32>(offset, record + 8);
        qToBigEndian<quint32>(quint32(name.size()), record + 12);
        out.append(name);
        while (out.size() % 4)
            out.append('\0');
        return out;
    }
    return {};
}

} // namespace korvel::layout
