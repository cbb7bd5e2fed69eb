#include "TessiroKorvel/cards/layout/GlyphCache.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>
#include <vector>

namespace korvel::layout::detail {

namespace {

// Glyph positions are rounded to a quarter pixel; each quarter has its own image.
constexpr int phases = 4;
// When the kept glyphs pass this size the cache starts afresh.
constexpr qsizetype maxBytes = 96 * 1024 * 1024;

struct Key
{
    // The font by name, not by its engine: engines belong to the thread that made them.
    QString family;
    QString style;
    int weight = 0;
    qint64 pixelSize = 0; // × 64
    quint32 glyph = 0;
    qint64 scale = 0; // × 1024
    int phaseX = 0;
    int phaseY = 0;
    QRgb color = 0;

    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.style, k.weight, k.pixelSize, k.glyph, k.scale, k.phaseX, k.phaseY, k.color);
}

struct Entry
{
    QImage image; // premultiplied, in the glyph's colour; null for an empty glyph
    QPoint offset; // of the image's corner from the glyph's origin pixel
    bool drawable = true;
};

class Cache
{
public:
    Entry get(const Key& key, const QRawFont& font, double scale)
    {
        {
            QMutexLocker lock(&m_mutex);
            auto it = m_entries.constFind(key);
            if (it != m_entries.constEnd())
                return *it;
        }
        Entry e = rasterise(key, font, scale);
        QMutexLocker lock(&m_mutex);
        if (m_bytes > maxBytes) {
            m_entries.clear();
            m_bytes = 0;
        }
        m_bytes += e.image.sizeInBytes() + 64;
        m_entries.insert(key, e);
        return e;
    }

private:
    static Entry rasterise(const Key& key, const QRawFont& font, double scale)
    {
        Entry e;
        QPainterPath outline = font.pathForGlyph(key.glyph);
        // Outlines may overlap themselves (Courier Prime's bold "k" and "m"); the odd-even
        // rule QRawFont hands them with would punch the overlaps out.
        outline.setFillRule(Qt::WindingFill);
        if (outline.isEmpty()) {
            // A glyph with a shape but no outline is a bitmap (colour emoji): not ours to draw.
            e.drawable = font.boundingRect(key.glyph).isEmpty();
            return e;
        }
        const QTransform t(scale, 0, 0, scale, double(key.phaseX) / phases, double(key.phaseY) / phases);
        const QPainterPath path = t.map(outline);
        const QRect r = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
        e.image = QImage(r.size(), QImage::Format_ARGB32_Premultiplied);
        e.image.fill(Qt::transparent);
        QPainter p(&e.image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-r.topLeft());
        p.fillPath(path, QColor::fromRgba(key.color));
        e.offset = r.topLeft();
        return e;
    }

    QMutex m_mutex;
    QHash<Key, Entry> m_entries;
    qsizetype m_bytes = 0;
};

Cache& cache()
{
    static Cache c;
    return c;
}

} // namespace

bool drawCachedGlyphs(QPainter& p, const QList<QGlyphRun>& runs, QPointF origin, const QColor& color)
{
    const QTransform t = p.worldTransform();
    const double scale = t.m11();
    if (t.type() > QTransform::TxScale || scale <= 0 || std::abs(scale - t.m22()) > 1e-9)
        return false;
    struct Placed
    {
        QPoint at;
        QImage image;
    };
    std::vector<Placed> placed;
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        if (!font.isValid())
            continue;
        Key key;
        key.family = font.familyName();
        key.style = font.styleName();
        key.weight = font.weight();
        key.pixelSize = qint64(std::llround(font.pixelSize() * 64));
        key.scale = qint64(std::llround(scale * 1024));
        key.color = color.rgba();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QPointF dev = t.map(origin + positions[i]);
            const double fx = std::floor(dev.x()), fy = std::floor(dev.y());
            key.glyph = glyphs[i];
            key.phaseX = std::min(phases - 1, int((dev.x() - fx) * phases));
            key.phaseY = std::min(phases - 1, int((dev.y() - fy) * phases));
            const Entry e = cache().get(key, font, scale);
            if (!e.drawable)
                return false;
            if (!e.image.isNull())
                placed.push_back({ QPoint(int(fx), int(fy)) + e.offset, e.image });
        }
    }
    p.save();
    p.resetTransform();
    for (const Placed& g : placed)
        p.drawImage(g.at, g.image);
    p.restore();
    return true;
}

} // namespace korvel::layout::detail
