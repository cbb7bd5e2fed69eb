/*
 * Draws a wall card: a 1920 × 1080 room with the glance panel hung as a framed print and a picture
 * in a matted frame beside it. The Wall helpers choose a wall colour and a decor set (lamp or
 * plant) from the day of the year and the variant, shade colours toward night for dark paper, and
 * place the photo frame. GlanceWallCard fills in a Room, then stacks the layers in this order: the
 * plain wall, a canvas for the back of the room (night glow, floor, grain), the print holding
 * GlancePanel, the photo, and a canvas for the furniture in front. Both canvases capture a copy of
 * the Room, so every field must be set before they are built.
 */
#include "TessiroKorvel/cards/GlanceWallCard.h"

#include "TessiroKorvel/cards/CardColor.h"
#include "TessiroKorvel/cards/CardFrame.h"
#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/cards/Glance.h"
#include "TessiroKorvel/cards/GlancePanel.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Specks.h"
#include "TessiroKorvel/model/DashSnapshot.h"
#include "TessiroKorvel/model/SamplePicture.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace korvel {

using namespace layout;

namespace Wall {

QString wallColorHex(int dayOfYear, int variant)
{
    static const char* const colors[] = { "#4F979B", "#D3A13F", "#C46B45", "#8EA585", "#5F8DA8" };
    // Adding 5 and taking the remainder again keeps the index in 0–4 when the sum is negative. For
    // example, day 0 with variant -3 gives -3 % 5 = -3, then (-3 + 5) % 5 = 2.
    return QString::fromLatin1(colors[((dayOfYear + variant) % 5 + 5) % 5]);
}

Decor decorSet(int dayOfYear, int variant)
{
    // Halving the variant makes variants 0 and 1, 2 and 3, and so on, share the same decor on a
    // given day. The parity of the sum then chooses between the two sets.
    return (dayOfYear + variant / 2) % 2 != 0 ? Decor::lamp : Decor::plant;
}

// On dark paper each channel moves halfway toward a fixed night colour. For example, a red channel
// of 1.0 moves toward about 0.078 and ends near 0.539.
QColor nightShade(const QString& hex, bool dark)
{
    const QColor c = colorFromHex(hex);
    if (!dark)
        return c;
    const QColor night(0x14, 0x18, 0x24);
    return QColor::fromRgbF(float(c.redF() + (night.redF() - c.redF()) * 0.5),
        float(c.greenF() + (night.greenF() - c.greenF()) * 0.5), float(c.blueF() + (night.blueF() - c.blueF()) * 0.5));
}

// The picture is fitted inside an inner box of (area width − 104) × 506 with its ratio kept, and a
// 52-point mat is added on each side. The frame is centred on x = 1330 with its bottom at y = 662.
// For example, with the plant set and a ratio of 1.5, the inner box is 596 wide and the photo is
// 596 × 397.3, so the frame is 700 × 501.3 at (980, 160.7).
QRectF photoFrame(double aspect, Decor decor, bool mirrored)
{
    // A picture with no height (or a ratio that is no number) hangs as a landscape.
    if (!std::isfinite(aspect) || aspect <= 0)
        aspect = 1.5;
    const double areaWidth = decor == Decor::plant ? 700 : 640;
    const double iw = areaWidth - 104;
    const double ih = 506;
    const QSizeF photo = aspect > iw / ih ? QSizeF(iw, iw / aspect) : QSizeF(aspect * ih, ih);
    const QSizeF outer(photo.width() + 104, photo.height() + 104);
    double x = 1330 - outer.width() / 2;
    if (mirrored)
        x = 1920 - x - outer.width();
    return QRectF(QPointF(x, 662 - outer.height()), outer);
}

// Gives 1 for January 1. When the calendar cannot build January 1 of the current year it gives 0,
// and the colour and decor choices then work from day 0.
int dayOfYear(Moment now, const LocalCalendar& calendar)
{
    const std::optional<Moment> first = calendar.date(calendar.parts(now).year, 1, 1);
    return first ? calendar.daysBetweenDates(*first, now) + 1 : 0;
}

} // namespace Wall

namespace {

// These constants place the room: the floor starts at y = 944, and the print rectangle hangs on
// the left before any mirroring.
constexpr double roomWidth = 1920;
constexpr double roomHeight = 1080;
constexpr double floorTop = 944;
const QRectF printRect(64, 28, 820, 906);

// A value type that each canvas closure copies, so every field must be filled in before the
// canvases are created.
struct Room
{
    bool dark = false;
    bool mirrored = false;
    Wall::Decor decor = Wall::Decor::plant;
    QString wall;
    quint64 seed = 0;
    // Opaque frames hung over the wall: grain under them would never show.
    std::vector<QRectF> hidden;

    QColor shade(const char* hex) const { return Wall::nightShade(QString::fromLatin1(hex), dark); }
};

// Translating by the width and then scaling x by −1 maps x to 1920 − x. This lets the drawing code
// keep its left-to-right coordinates for both orientations.
void mirror(QPainter& painter, const Room& room)
{
    if (room.mirrored) {
        painter.translate(roomWidth, 0);
        painter.scale(-1, 1);
    }
}

// `top` at `opacity` over an opaque `under`.
QColor over(const QColor& top, double opacity, const QColor& under)
{
    const auto mix = [opacity](float a, float b) { return float(a * opacity + b * (1 - opacity)); };
    return QColor::fromRgbF(
        mix(top.redF(), under.redF()), mix(top.greenF(), under.greenF()), mix(top.blueF(), under.blueF()));
}

void fillPath(QPainter& painter, const QPainterPath& path, const QColor& color)
{
    painter.fillPath(path, color);
}

// Painting order matters here: the night glow first, then the floor and boards over it, then the
// grain. The save and restore put the painter back unmirrored before the specks are drawn.
void drawBack(QPainter& painter, QSizeF size, const Room& room)
{
    const double w = size.width();
    const double h = size.height();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    mirror(painter, room);
    if (room.dark) {
        const QPointF c = room.decor == Wall::Decor::lamp ? QPointF(1712, 372) : QPointF(1236, 640);
        QRadialGradient glow(c, 540);
        const QColor warm = colorFromHex(u"#FFD98A");
        glow.setColorAt(20.0 / 540, withOpacity(warm, 0.42));
        glow.setColorAt(1, withOpacity(warm, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(QRectF(c.x() - 560, c.y() - 520, 1120, 1040));
    }
    painter.fillRect(QRectF(0, floorTop, w, h - floorTop), room.shade("#E5C8A6"));
    QPainterPath boards;
    // Each board line slants 210 points between the bottom edge and the floor line. The range of
    // −720 to 2760 reaches well past both edges, so the slanted lines cover the whole floor width.
    for (double x = -720; x <= 2760; x += 120) {
        boards.moveTo(x, h);
        boards.lineTo(x + 210, floorTop);
    }
    painter.strokePath(boards, QPen(room.shade("#CDA884"), 2.5));
    painter.fillRect(QRectF(0, floorTop, w, 8), withOpacity(Qt::black, 0.10));

    // The same card on the same day always shows the same grain.
    quint64 state = room.seed + 0x9E3779B97F4A7C15ULL;
    // Each call advances a 64-bit linear congruential state and takes bits 33 and up, modulo a
    // million, to give a value in [0, 1). Each speck uses three draws: x, y and its colour.
    const auto draw = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double((state >> 33) % 1000000) / 1000000.0;
    };
    const QColor white = withOpacity(Qt::white, 0.07);
    const QColor black = withOpacity(Qt::black, 0.07);
    std::vector<Speck> specks;
    specks.reserve(11000);
    for (int i = 0; i < 11000; ++i) {
        const double x = draw() * w;
        const double y = draw() * h;
        const QColor& color = draw() > 0.5 ? white : black;
        // Reflected here rather than by the painter, so the specks are stamped upright.
        const QRectF speck(room.mirrored ? w - x - 2.4 : x, y, 2.4, 2.4);
        // A point of room keeps the speck's soft edge off the frame's own edge pixels.
        const QRectF reach = speck.adjusted(-1, -1, 1, 1);
        // A speck is dropped only when its padded rectangle lies wholly inside one of the hidden
        // frames. Specks that straddle a frame edge are kept.
        if (std::none_of(room.hidden.begin(), room.hidden.end(), [&](const QRectF& r) { return r.contains(reach); }))
            specks.push_back({ speck, color });
    }
    painter.restore();
    fillSpecks(painter, specks);
}

// Draws furniture in front of the print and the photo: a sideboard with drawers, books, a pot or a
// lit table lamp, a jug and vase, and then a floor lamp or a plant, depending on the decor set.
void drawFront(QPainter& painter, const Room& room)
{
    painter.setRenderHint(QPainter::Antialiasing);
    mirror(painter, room);
    painter.setPen(Qt::NoPen);
    const auto rect = [&](QRectF r, QColor color, double radius = 0) {
        QPainterPath path;
        if (radius > 0)
            path = roundedRectPath(r, { radius, radius, radius, radius }, CornerStyle::continuous);
        else
            path.addRect(r);
        fillPath(painter, path, color);
    };
    const auto ellipse = [&](QRectF r, QColor color) {
        QPainterPath path;
        path.addEllipse(r);
        fillPath(painter, path, color);
    };
    const auto polygon = [&](std::initializer_list<QPointF> points, QColor color) {
        QPainterPath path;
        path.addPolygon(QPolygonF(points));
        path.closeSubpath();
        fillPath(painter, path, color);
    };

    // Sideboard.
    ellipse(QRectF(1000, floorTop + 6, 660, 26), withOpacity(Qt::black, 0.12));
    // d slants each leg's foot outward, more for the outer legs (±16) than for the inner ones
    // (±4).
    for (auto [x, d] :
        { std::pair(1050.0, -16.0), std::pair(1130.0, -4.0), std::pair(1530.0, 4.0), std::pair(1610.0, 16.0) })
        polygon({ QPointF(x - 10, 872), QPointF(x + 10, 872), QPointF(x + d + 4, floorTop + 18),
                    QPointF(x + d - 4, floorTop + 18) },
            room.shade("#5E3B24"));
    // A warm wall is detected by exact string match against two entries of wallColorHex's table.
    // Changing those entries, or how they are written, changes the sideboard colour.
    const bool warmWall = room.wall == QLatin1String("#D3A13F") || room.wall == QLatin1String("#C46B45");
    rect(QRectF(1010, 744, 640, 128), room.shade(warmWall ? "#8C5B38" : "#7F7B45"));
    for (int i = 0; i < 3; ++i) {
        // The drawer's 3-point outline, filled as a frame: Qt strokes thin translucent lines
        // many times slower than it fills the same shape.
        const QRectF drawer(1036 + 200 * i, 760, 188, 96);
        QPainterPath outline;
        outline.setFillRule(Qt::OddEvenFill);
        outline.addRect(drawer.adjusted(-1.5, -1.5, 1.5, 1.5));
        outline.addRect(drawer.adjusted(1.5, 1.5, -1.5, -1.5));
        fillPath(painter, outline, withOpacity(Qt::black, 0.22));
        ellipse(QRectF(1124 + 200 * i, 780, 12, 12), room.shade("#3B2A1E"));
    }
    rect(QRectF(996, 728, 668, 18), room.shade("#8C5B38"), 3);
    rect(QRectF(1010, 746, 640, 6), withOpacity(Qt::black, 0.12));

    // Books.
    const struct
    {
        QRectF r;
        const char* color;
    } books[] = { { QRectF(1046, 710, 170, 18), "#3F6FA6" }, { QRectF(1056, 692, 150, 18), "#D9622B" },
        { QRectF(1050, 674, 160, 18), "#E3AE3C" } };
    for (const auto& book : books) {
        rect(book.r, room.shade(book.color), 2);
        rect(QRectF(book.r.x() + 6, book.r.y() + 6, book.r.width() - 12, 3), withOpacity(room.shade("#F3E9D6"), 0.7));
    }

    // A pot, or a lit table lamp at night with the plant set.
    if (!room.dark || room.decor == Wall::Decor::lamp) {
        rect(QRectF(1224, 688, 46, 40), room.shade("#EFE6D6"), 8);
        rect(QRectF(1220, 682, 54, 8), room.shade("#DCCFB9"));
    } else {
        ellipse(QRectF(1214, 682, 44, 46), room.shade("#2F6F6B"));
        rect(QRectF(1233, 636, 6, 50), room.shade("#3B2A1E"));
        polygon({ QPointF(1204, 570), QPointF(1268, 570), QPointF(1286, 638), QPointF(1186, 638) },
            colorFromHex(u"#FFE3A3"));
    }

    // Jug and vase.
    ellipse(QRectF(1456, 662, 86, 66), room.shade("#3E7F6A"));
    rect(QRectF(1488, 632, 22, 36), room.shade("#3E7F6A"), 6);
    QPainterPath vase;
    vase.moveTo(1560, 728);
    vase.quadTo(1542, 682, 1564, 636);
    vase.quadTo(1584, 608, 1582, 578);
    vase.lineTo(1580, 544);
    vase.lineTo(1608, 544);
    vase.lineTo(1606, 578);
    vase.quadTo(1604, 608, 1624, 636);
    vase.quadTo(1646, 682, 1628, 728);
    vase.closeSubpath();
    fillPath(painter, vase, room.shade("#D9622B"));
    rect(QRectF(1572, 608, 8, 70), withOpacity(Qt::white, room.dark ? 0.12 : 0.25), 4);

    if (room.decor == Wall::Decor::lamp) {
        ellipse(QRectF(1794, floorTop + 16, 124, 28), room.shade("#2E2E2E"));
        QPainterPath pole;
        pole.moveTo(1856, floorTop + 30);
        pole.lineTo(1856, 360);
        pole.quadTo(1856, 150, 1712, 262);
        QPen pen(room.shade("#2B2B2B"), 9, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.strokePath(pole, pen);
        // At night the lamp's bottom ellipse is a fixed light colour rather than a night shade, so
        // the lamp looks lit.
        polygon(
            { QPointF(1690, 262), QPointF(1734, 262), QPointF(1776, 368), QPointF(1648, 368) }, room.shade("#EEF0DC"));
        ellipse(QRectF(1648, 358, 128, 22), room.dark ? colorFromHex(u"#FFE7A8") : room.shade("#C9C9B2"));
    } else {
        const struct
        {
            double angle, length, bulge;
            const char* color;
        } leaves[] = { { -14, 520, 104, "#2E5E3A" }, { 6, 560, 112, "#3F7D45" }, { 24, 470, 100, "#2E5E3A" },
            { -2, 430, 96, "#6FA35A" }, { 38, 380, 90, "#3F7D45" }, { 14, 330, 88, "#9CC46A" },
            { -22, 300, 84, "#6FA35A" } };
        // Each leaf is drawn around the pot's centre at (1812, 856) and rotated by its angle in
        // degrees. Two quadratic curves bulge out to either side to make the blade.
        for (const auto& leaf : leaves) {
            painter.save();
            painter.translate(1812, 856);
            painter.rotate(leaf.angle);
            const double L = leaf.length;
            QPainterPath outline;
            outline.moveTo(0, 0);
            outline.quadTo(-leaf.bulge, -0.55 * L, 0, -L);
            outline.quadTo(leaf.bulge, -0.5 * L, 0, 0);
            outline.closeSubpath();
            fillPath(painter, outline, room.shade(leaf.color));
            QPainterPath rib;
            rib.moveTo(0, -0.12 * L);
            rib.lineTo(2, -0.92 * L);
            // The midrib lies wholly on its own leaf, drawn just before it, so its translucent
            // colour is mixed with the leaf's beforehand: an opaque line strokes far faster.
            painter.strokePath(rib, QPen(over(room.shade("#CFE3A8"), 0.55, room.shade(leaf.color)), 3));
            painter.restore();
        }
        QPainterPath pot;
        pot.moveTo(1728, 846);
        pot.lineTo(1896, 846);
        pot.quadTo(1904, floorTop + 30, 1862, floorTop + 46);
        pot.lineTo(1762, floorTop + 46);
        pot.quadTo(1720, floorTop + 30, 1728, 846);
        pot.closeSubpath();
        fillPath(painter, pot, room.shade("#EFE6D6"));
        rect(QRectF(1728, 846, 168, 10), room.shade("#D8CBB4"));
    }
}

// Reflects a rectangle the same way mirror() reflects painting. The print and photo layers are
// laid out as views, not painted under that transform, so they need this step.
QRectF reflected(const QRectF& r, bool mirrored)
{
    return mirrored ? QRectF(roomWidth - r.x() - r.width(), r.y(), r.width(), r.height()) : r;
}

} // namespace

View GlanceWallCard(
    std::shared_ptr<const DashSnapshot> data, int variant, std::optional<QImage> picture, const LocalCalendar& calendar)
{
    // The card kind, the look, the palette and the zoom all come from the variant through the
    // snapshot's settings.
    const CardKind kind = Glance::kindForVariant(variant);
    const CardLook look = data->lookForCard(kind, calendar);
    CardPalette p = CardPalette::forPaper(look.paper, look.ink, look.type);
    p.zoom = cardSizeZoom(look.size);
    const int day = Wall::dayOfYear(data->now, calendar);

    Room room;
    room.dark = look.paper.isDark();
    // Odd variants mirror the room, which puts the print on the right.
    room.mirrored = variant % 2 != 0;
    room.decor = Wall::decorSet(day, variant);
    room.wall = Wall::wallColorHex(day, variant);
    // The multiplication is done in 64 bits, so each variant and day gets its own grain seed
    // without int overflow.
    room.seed = quint64(qint64(variant) * 7919 + day);

    const QColor shadow = withOpacity(Qt::black, 0.25);
    const QRectF print = reflected(printRect, room.mirrored);
    // A null image is treated as no picture and replaced by a sample picture for this variant.
    if (picture && picture->isNull())
        picture.reset();
    if (!picture)
        picture = drawSamplePicture(variant, false);
    QRectF frame;
    if (picture) {
        // An image shorter than one pixel uses a ratio of 1.5 instead of dividing by zero.
        const double aspect = picture->height() < 1 ? 1.5 : double(picture->width()) / picture->height();
        frame = Wall::photoFrame(aspect, room.decor, room.mirrored);
        // The frames go into hidden before the canvas closures copy room below; if they were added
        // later, grain would be drawn under them.
        room.hidden.push_back(frame);
    }
    room.hidden.push_back(print);
    // The panel is given −2 extra rows and a single column to fit inside the print's mat.
    std::vector<View> layers {
        // An opaque first layer spares the renderer clearing the whole bitmap beforehand.
        Rectangle().fill(Wall::nightShade(room.wall, room.dark)).frame(roomWidth, roomHeight),
        Canvas([room](QPainter& painter, QSizeF size) { drawBack(painter, size, room); }).frame(roomWidth, roomHeight),
        ZStack(Alignment::topLeading(),
            {
                Rectangle().fill(colorFromHex(room.dark ? u"#4A3020" : u"#6B4429")).shadow(shadow, 16, 8, 12),
                Rectangle().fill(p.background).padding(10),
                GlancePanel(data, -2, 1, kind).padding(EdgeInsets { 46, 52, 30, 52 }),
            })
            .frame(print.width(), print.height())
            .offset(print.x(), print.y())
            .tag("wall.print"),
    };

    if (picture) {
        // The inner picture is the frame minus 104 points and is offset by 52, which matches the
        // mat that photoFrame added on each side.
        layers.push_back(ZStack(Alignment::topLeading(),
            {
                Rectangle().fill(colorFromHex(u"#262220")).shadow(shadow, 16, 8, 12),
                Rectangle().fill(colorFromHex(room.dark ? u"#CFC6B8" : u"#F4ECDF")).padding(12),
                FillingPicture(*picture)
                    .frame(frame.width() - 104, frame.height() - 104)
                    .clipped()
                    .brightness(room.dark ? -0.08 : 0)
                    .offset(52, 52),
            })
                             .frame(frame.width(), frame.height(), Alignment::topLeading())
                             .offset(frame.x(), frame.y())
                             .tag("wall.photo"));
    }
    // The front canvas comes last, so the furniture is painted over the print and the photo
    // wherever they overlap.
    layers.push_back(
        Canvas([room](QPainter& painter, QSizeF) { drawFront(painter, room); }).frame(roomWidth, roomHeight));

    // environment(p) puts the paper's palette where the EnvironmentReader in GlancePanel reads it.
    return ZStack(Alignment::topLeading(), std::move(layers))
        .frame(roomWidth, roomHeight, Alignment::topLeading())
        .clipped()
        .environment(p);
}

} // namespace korvel
