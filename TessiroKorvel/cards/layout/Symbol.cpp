/*
 * Maps symbol names to what draws them, and turns a Symbol into a fixed-size leaf node whose paint
 * item draws it. A Symbol holds a shared, immutable Style, and each modifier copies it and builds
 * a new node, so views already made keep their look. At paint time the item looks its name up in
 * the static table. Drawn entries fill cached vector layers scaled from a 100 × 100 box. Icon
 * entries render the cached SVG bytes into an image and tint it. Both caches are process-wide,
 * keyed by name or file, and each is guarded by its own mutex.
 */
#include "TessiroKorvel/cards/layout/Symbol.h"

#include "TessiroKorvel/cards/layout/Node.h"

#include "TessiroKorvel/cards/layout/LayoutLog.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSvgRenderer>

#include <cmath>

namespace korvel::layout {

using namespace detail;

namespace {

// Every icon file is looked up under this directory with a .svg suffix; symbolFile and iconData
// both build their paths from it.
const QString iconRoot = QStringLiteral("/usr/share/bootstrap-icons/svg/");

SymbolEntry icon(const char* name, const char* file)
{
    return { QString::fromLatin1(name), SymbolEntry::Source::icon, QString::fromLatin1(file) };
}

// Drawn entries carry no file name; their shapes come from drawnSymbolLayers.
SymbolEntry drawn(const char* name)
{
    return { QString::fromLatin1(name), SymbolEntry::Source::drawn, {} };
}

// SVG files are read once and shared; each drawing parses its own renderer.
QByteArray iconData(const QString& file)
{
    static QMutex mutex;
    static QHash<QString, QByteArray> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(file);
    if (it != cache.constEnd())
        return *it;
    // A file that cannot be opened is cached as empty data, so the warning is logged once per file
    // and later paints skip it without touching the disk.
    QFile f(iconRoot + file + QStringLiteral(".svg"));
    QByteArray data;
    if (f.open(QIODevice::ReadOnly))
        data = f.readAll();
    else
        qCWarning(lcLayout) << "Symbol file missing:" << f.fileName();
    cache.insert(file, data);
    return data;
}

} // namespace

const std::vector<SymbolEntry>& symbolTable()
{
    // Built once, on the first call, and never changed, so the pointers findSymbol returns stay
    // valid for the program's life. Several names share one file (photo.on.rectangle and
    // photo.stack, and the three power names), and the drawn weather entries have no file.
    static const std::vector<SymbolEntry> table = {
        // Card kinds.
        icon("list.bullet.rectangle", "card-list"),
        icon("checklist", "list-check"),
        icon("calendar", "calendar3"),
        icon("calendar.badge.clock", "calendar-month"),
        icon("cloud.sun", "cloud-sun"),
        icon("newspaper", "newspaper"),
        icon("photo", "image"),
        icon("rectangle.lefthalf.inset.filled", "layout-sidebar-inset"),
        icon("photo.fill", "image-fill"),
        icon("globe", "globe"),
        // Complications.
        icon("calendar.day.timeline.left", "calendar-day"),
        icon("cloud.sun.rain", "cloud-drizzle"),
        icon("hourglass", "hourglass"),
        icon("clock", "clock"),
        icon("checkmark.circle", "check-circle"),
        icon("sunset", "sunset"),
        icon("hourglass.bottomhalf.filled", "hourglass-bottom"),
        icon("arrow.clockwise", "arrow-clockwise"),
        icon("circle.dashed", "circle"),
        // Weather conditions, day and night, and the sun's rise and set.
        drawn("sun.max.fill"),
        drawn("moon.stars.fill"),
        drawn("moon.fill"),
        drawn("cloud.sun.fill"),
        drawn("cloud.moon.fill"),
        drawn("cloud.fill"),
        drawn("cloud.fog.fill"),
        drawn("cloud.drizzle.fill"),
        drawn("cloud.sleet.fill"),
        drawn("cloud.rain.fill"),
        drawn("cloud.heavyrain.fill"),
        drawn("cloud.snow.fill"),
        drawn("cloud.sun.rain.fill"),
        drawn("cloud.moon.rain.fill"),
        drawn("cloud.bolt.rain.fill"),
        drawn("sunrise.fill"),
        drawn("sunset.fill"),
        icon("questionmark", "question-lg"),
        // The weather provider's mark.
        icon("applelogo", "apple"),
        // Deck card styles, channels, windows and menus.
        icon("doc.plaintext", "file-text"),
        icon("rectangle.inset.filled", "square-fill"),
        icon("rectangle.inset.filled.on.rectangle", "window-stack"),
        icon("square.grid.2x2", "grid"),
        icon("rectangle.grid.2x2", "grid-fill"),
        icon("sofa", "lamp"),
        icon("photo.artframe", "easel"),
        icon("photo.on.rectangle", "images"),
        icon("photo.stack", "images"),
        icon("moon.zzz", "moon-stars"),
        icon("moon.stars", "moon-stars"),
        icon("sun.max", "sun"),
        icon("tv", "tv"),
        icon("appletv", "tv-fill"),
        icon("homekit", "house-heart"),
        icon("tray.full", "inbox-fill"),
        icon("paintpalette", "palette"),
        icon("gearshape", "gear"),
        icon("testtube.2", "eyedropper"),
        icon("arrow.triangle.2.circlepath", "arrow-repeat"),
        icon("camera.macro", "flower1"),
        icon("exclamationmark.triangle", "exclamation-triangle"),
        icon("exclamationmark.triangle.fill", "exclamation-triangle-fill"),
        icon("minus.circle", "dash-circle"),
        icon("ellipsis.circle", "three-dots"),
        icon("checkmark.circle.fill", "check-circle-fill"),
        icon("checkmark", "check-lg"),
        icon("plus", "plus-lg"),
        icon("plus.square.on.square", "plus-square"),
        icon("trash.circle.fill", "trash-fill"),
        icon("rectangle.portrait", "phone"),
        icon("power", "power"),
        icon("power.circle", "power"),
        icon("power.circle.fill", "power"),
        icon("play.rectangle.on.rectangle", "collection-play"),
        icon("paintbrush.pointed", "brush"),
        icon("mappin.and.ellipse", "geo-alt"),
        icon("info.circle", "info-circle"),
        icon("chevron.right", "chevron-right"),
        icon("chevron.left", "chevron-left"),
        icon("chevron.down", "chevron-down"),
        icon("arrow.up.right", "arrow-up-right"),
        icon("arrow.up.forward.app", "box-arrow-up-right"),
        icon("arrow.right", "arrow-right"),
        icon("arrow.left", "arrow-left"),
        icon("arrow.down.circle.fill", "arrow-down-circle-fill"),
        icon("eye", "eye"),
        icon("sparkles", "stars"),
        icon("folder", "folder"),
    };
    return table;
}

const SymbolEntry* findSymbol(const QString& name)
{
    // A linear scan where the first entry with exactly this name wins.
    for (const SymbolEntry& e : symbolTable())
        if (e.name == name)
            return &e;
    return nullptr;
}

QString symbolFile(const QString& name)
{
    const SymbolEntry* e = findSymbol(name);
    // Drawn symbols and unknown names both give an empty string, so an empty result does not tell
    // the two apart.
    if (!e || e->source != SymbolEntry::Source::icon)
        return {};
    return iconRoot + e->icon + QStringLiteral(".svg");
}

// The settings behind a Symbol, shared by the Symbol and its node's paint items; restyled copies
// them and never edits them in place.
struct Symbol::Style
{
    QString name;
    double size = 17;
    SymbolRendering rendering = SymbolRendering::monochrome;
    std::vector<Paint> colors; // empty: the foreground
};

namespace {

// The layers of a drawn symbol are unions of many outlines; each is built once.
std::vector<SymbolLayer> cachedLayers(const QString& name)
{
    static QMutex mutex;
    static QHash<QString, std::vector<SymbolLayer>> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(name);
    // The layers are built under the lock, so two threads asking for a new name at once build it
    // only once. A name with no drawn layers is cached too, as an empty list.
    if (it == cache.constEnd())
        it = cache.insert(name, drawnSymbolLayers(name));
    // The caller gets its own copy of the vector, taken while the lock is still held.
    return *it;
}

// Paints one symbol into the rectangle its leaf node was placed in, using the foreground taken
// from the environment at placement.
class SymbolItem final : public PaintItem
{
public:
    SymbolItem(std::shared_ptr<const Symbol::Style> style, QRectF rect, Paint foreground)
        : m_style(std::move(style))
        , m_rect(rect)
        , m_foreground(std::move(foreground))
    {
    }

    void paint(QPainter& p) const override
    {
        // The name is looked up only now, so an unknown name still takes its square in layout but
        // paints nothing.
        const SymbolEntry* entry = findSymbol(m_style->name);
        if (!entry)
            return;
        if (entry->source == SymbolEntry::Source::drawn)
            paintDrawn(p);
        else
            paintIcon(p, entry->icon);
    }

    QRectF bounds() const override { return m_rect; }

private:
    // Palette mode clamps to the last colour: with two colours and three layers, layer 2 takes
    // colours[1]. Multicolor uses the layer's own colour when it is valid and the foreground
    // otherwise. Monochrome and palette with no colours also fall to the foreground.
    Paint colorOf(size_t layer, const QColor& natural) const
    {
        switch (m_style->rendering) {
        case SymbolRendering::monochrome:
            return m_style->colors.empty() ? m_foreground : m_style->colors.front();
        case SymbolRendering::palette:
            if (m_style->colors.empty())
                return m_foreground;
            return m_style->colors[std::min(layer, m_style->colors.size() - 1)];
        case SymbolRendering::multicolor:
            return natural.isValid() ? Paint(natural) : m_foreground;
        }
        // Reached only by a value outside the enum.
        return m_foreground;
    }

    void paintDrawn(QPainter& p) const
    {
        const std::vector<SymbolLayer> layers = cachedLayers(m_style->name);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // The layers are defined in a 100 × 100 box, and this maps that box onto the item's
        // rectangle: a 17 × 17 rectangle scales by 0.17 on each axis.
        p.translate(m_rect.topLeft());
        p.scale(m_rect.width() / 100, m_rect.height() / 100);
        for (size_t i = 0; i < layers.size(); ++i) {
            const Paint paint = colorOf(i, layers[i].multicolor);
            // The brush is given the whole 100 × 100 box, so a paint that depends on its rectangle
            // spans the symbol rather than each layer's outline.
            p.fillPath(layers[i].path, paint.brush(QRectF(0, 0, 100, 100)));
        }
        p.restore();
    }

    void paintIcon(QPainter& p, const QString& file) const
    {
        // Empty data means the file was missing or empty; nothing is drawn.
        const QByteArray data = iconData(file);
        if (data.isEmpty())
            return;
        // A new renderer is parsed for each paint; only the file bytes are shared.
        QSvgRenderer svg(data);
        if (!svg.isValid())
            return;
        // Drawn at device resolution, then tinted through its own coverage.
        const QTransform t = p.worldTransform();
        // Only translation and scaling keep the rectangle axis-aligned on the device, so only then
        // is the image sized in device pixels. Under rotation or shear it is sized by the logical
        // rectangle and drawn through the transform.
        const bool upright = t.type() <= QTransform::TxScale;
        const QRectF dev = upright ? t.mapRect(m_rect) : m_rect;
        // Rounded up and at least one pixel: a 17-point square at a scale of 2 gives a 34 × 34
        // image, and a zero-width rectangle still gives one pixel.
        const QSize px(std::max(1, int(std::ceil(dev.width()))), std::max(1, int(std::ceil(dev.height()))));
        QImage img(px, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing);
            svg.render(&ip, QRectF(QPointF(0, 0), QSizeF(px)));
            // SourceIn keeps the rendered alpha and replaces the colour, so an icon is one flat
            // tint. The colour asked for is layer 0's, which in multicolor mode falls to the
            // foreground because an invalid natural colour is passed.
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ip.fillRect(img.rect(), colorOf(0, QColor()).brush(QRectF(QPointF(0, 0), QSizeF(px))));
        }
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (upright) {
            // With the transform cleared, the image lands at its device position at its own pixel
            // size.
            p.resetTransform();
            p.drawImage(QRectF(dev.topLeft(), QSizeF(px)), img);
        } else {
            p.drawImage(m_rect, img);
        }
        p.restore();
    }

    std::shared_ptr<const Symbol::Style> m_style;
    QRectF m_rect;
    Paint m_foreground;
};

NodePtr symbolNode(std::shared_ptr<const Symbol::Style> style)
{
    // A negative size is clamped to zero. The node always asks for a square of that side.
    const double side = std::max(0.0, style->size);
    return std::make_shared<LeafNode>(
        [style](const QRectF& rect, const Environment& env) {
            // The paint item is made at placement, with the rectangle it was given and the
            // environment's foreground at that point.
            return std::make_unique<SymbolItem>(style, rect, env.foreground());
        },
        QSizeF(side, side), false);
}

} // namespace

// Starts in monochrome with no colours, so it paints in the environment's foreground.
Symbol::Symbol(const QString& name, double size)
    : Symbol(std::make_shared<const Style>(Style { name, size, SymbolRendering::monochrome, {} }))
{
}

Symbol::Symbol(std::shared_ptr<const Style> style)
    : View(symbolNode(style))
    , m_style(std::move(style))
{
}

Symbol Symbol::restyled(SymbolRendering rendering, std::vector<Paint> colors) const
{
    // The style is copied, so this Symbol and its node keep the old one; the result gets a node of
    // its own.
    auto s = std::make_shared<Style>(*m_style);
    s->rendering = rendering;
    s->colors = std::move(colors);
    return Symbol(std::shared_ptr<const Style>(std::move(s)));
}

Symbol Symbol::foreground(const Paint& paint) const
{
    // A single colour in monochrome mode overrides the foreground for every layer.
    return restyled(SymbolRendering::monochrome, { paint });
}

Symbol Symbol::palette(std::vector<Paint> colors) const
{
    return restyled(SymbolRendering::palette, std::move(colors));
}

Symbol Symbol::multicolor() const
{
    // Multicolor ignores colours, so any earlier ones are cleared.
    return restyled(SymbolRendering::multicolor, {});
}

} // namespace korvel::layout
