#include "TessiroKorvel/cards/layout/FontTable.h"

#include "TessiroKorvel/cards/layout/LayoutLog.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QtEndian>

#include <hb-ot.h>
#include <hb.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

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

// A copy of `sfnt` with the tables of the given tags replaced; empty when the data is not
// an OpenType or TrueType font or lacks one of the tables. The new tables are appended;
// the old ones stay in the file, unreferenced.
QByteArray replacingTables(const QByteArray& sfnt, const std::map<QByteArray, QByteArray>& tables)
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
    size_t replaced = 0;
    for (quint16 i = 0; i < numTables; ++i) {
        const auto found = tables.find(QByteArray(out.constData() + 12 + i * 16, 4));
        if (found == tables.end())
            continue;
        const QByteArray& table = found->second;
        const quint32 offset = quint32(out.size());
        uchar* record = reinterpret_cast<uchar*>(out.data()) + 12 + i * 16;
        qToBigEndian<quint32>(tableChecksum(table.constData(), table.size()), record + 4);
        qToBigEndian<quint32>(offset, record + 8);
        qToBigEndian<quint32>(quint32(table.size()), record + 12);
        out.append(table);
        while (out.size() % 4)
            out.append('\0');
        ++replaced;
    }
    return replaced == tables.size() ? out : QByteArray();
}

struct HbFont
{
    std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)> blob { nullptr, hb_blob_destroy };
    std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)> face { nullptr, hb_face_destroy };
    std::unique_ptr<hb_font_t, decltype(&hb_font_destroy)> font { nullptr, hb_font_destroy };

    explicit HbFont(const QByteArray& data)
    {
        blob.reset(hb_blob_create(data.constData(), uint(data.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr));
        face.reset(hb_face_create(blob.get(), 0));
        font.reset(hb_font_create(face.get()));
    }
};

// The glyph `tnum` turns a lone character into, or none when shaping changes nothing.
std::optional<hb_codepoint_t> tabularForm(hb_font_t* font, char32_t c, hb_codepoint_t plain)
{
    std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> buffer(hb_buffer_create(), hb_buffer_destroy);
    const uint32_t text[] = { uint32_t(c) };
    hb_buffer_add_utf32(buffer.get(), text, 1, 0, 1);
    hb_buffer_guess_segment_properties(buffer.get());
    const hb_feature_t tnum { HB_TAG('t', 'n', 'u', 'm'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END };
    hb_shape(font, buffer.get(), &tnum, 1);
    unsigned count = 0;
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer.get(), &count);
    if (count != 1 || glyphs[0].codepoint == plain)
        return std::nullopt;
    return glyphs[0].codepoint;
}

// The face's tabular figures for 0 to 9: its `tnum` forms, else its glyphs named for
// them. None when it has no full set of one width, or its plain digits are one width.
std::optional<std::array<hb_codepoint_t, 10>> tabularDigits(hb_font_t* font)
{
    static const char* const names[]
        = { "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine" };
    std::array<hb_codepoint_t, 10> plain {};
    for (int d = 0; d < 10; ++d)
        if (!hb_font_get_nominal_glyph(font, hb_codepoint_t(U'0' + d), &plain[size_t(d)]))
            return std::nullopt;
    // Within a hundredth of an em: Inter's tabular 4 is two units of 2816 narrower than the rest.
    const int slack = std::max(1, int(hb_face_get_upem(hb_font_get_face(font)) / 100));
    const auto oneWidth = [font, slack](const std::array<hb_codepoint_t, 10>& glyphs) {
        hb_position_t narrowest = hb_font_get_glyph_h_advance(font, glyphs[0]), widest = narrowest;
        for (hb_codepoint_t g : glyphs) {
            narrowest = std::min(narrowest, hb_font_get_glyph_h_advance(font, g));
            widest = std::max(widest, hb_font_get_glyph_h_advance(font, g));
        }
        return widest - narrowest <= slack;
    };
    if (oneWidth(plain))
        return std::nullopt;
    std::array<hb_codepoint_t, 10> tabular {};
    bool shaped = true;
    for (int d = 0; d < 10 && shaped; ++d) {
        const std::optional<hb_codepoint_t> form = tabularForm(font, char32_t(U'0' + d), plain[size_t(d)]);
        shaped = form.has_value();
        tabular[size_t(d)] = form.value_or(0);
    }
    if (shaped && oneWidth(tabular))
        return tabular;
    for (const char* suffix : { ".tf", ".tnum", ".tab" }) {
        bool named = true;
        for (int d = 0; d < 10 && named; ++d) {
            const QByteArray name = QByteArray(names[d]) + suffix;
            named = hb_font_get_glyph_from_name(font, name.constData(), int(name.size()), &tabular[size_t(d)]);
        }
        if (named && oneWidth(tabular))
            return tabular;
    }
    return std::nullopt;
}

// A cmap table that maps every character of the face as before, but the digits to its
// tabular figures: one format-12 subtable, as Unicode and as Windows full repertoire.
std::optional<QByteArray> tabularCmap(const QByteArray& sfnt)
{
    if (sfnt.isEmpty())
        return std::nullopt;
    const HbFont hb(sfnt);
    const std::optional<std::array<hb_codepoint_t, 10>> digits = tabularDigits(hb.font.get());
    if (!digits)
        return std::nullopt;
    std::unique_ptr<hb_set_t, decltype(&hb_set_destroy)> set(hb_set_create(), hb_set_destroy);
    hb_face_collect_unicodes(hb.face.get(), set.get());
    struct Group
    {
        quint32 first;
        quint32 last;
        quint32 glyph;
    };
    std::vector<Group> groups;
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(set.get(), &c);) {
        hb_codepoint_t glyph = 0;
        if (!hb_font_get_nominal_glyph(hb.font.get(), c, &glyph))
            continue;
        if (c >= U'0' && c <= U'9')
            glyph = (*digits)[c - U'0'];
        if (!groups.empty() && groups.back().last + 1 == c && groups.back().glyph + (c - groups.back().first) == glyph)
            groups.back().last = c;
        else
            groups.push_back({ c, c, glyph });
    }
    QByteArray table;
    const auto put16 = [&table](quint16 v) {
        table.append(char(v >> 8));
        table.append(char(v & 0xff));
    };
    const auto put32 = [&put16](quint32 v) {
        put16(quint16(v >> 16));
        put16(quint16(v & 0xffff));
    };
    const quint32 subtable = 4 + 2 * 8;
    put16(0); // version
    put16(2);
    put16(0); // Unicode, full repertoire
    put16(4);
    put32(subtable);
    put16(3); // Windows, full repertoire
    put16(10);
    put32(subtable);
    put16(12);
    put16(0);
    put32(quint32(16 + 12 * groups.size()));
    put32(0); // language
    put32(quint32(groups.size()));
    for (const Group& g : groups) {
        put32(g.first);
        put32(g.last);
        put32(g.glyph);
    }
    return table;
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
        // Registered now, with the rest: adding fonts later could disturb text being drawn
        // on other threads.
        const QByteArray tabular = withTabularDigits(data, family + QStringLiteral(" Tabular"));
        const int tabularId = tabular.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(tabular);
        const QStringList tabularFamilies
            = tabularId < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(tabularId);
        if (!tabularFamilies.isEmpty())
            loaded.tabularFamily = tabularFamilies.first();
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
        const bool tabular = font.hasMonospacedDigits() && !loaded->tabularFamily.isEmpty();
        f.setFamilies({ tabular ? loaded->tabularFamily : loaded->family });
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
    return replacingTables(sfnt, { { "name", nameTable(family) } });
}

QByteArray FontTable::withTabularDigits(const QByteArray& sfnt, const QString& family)
{
    const std::optional<QByteArray> cmap = tabularCmap(sfnt);
    if (!cmap)
        return {};
    return replacingTables(sfnt, { { "name", nameTable(family) }, { "cmap", *cmap } });
}

} // namespace korvel::layout
