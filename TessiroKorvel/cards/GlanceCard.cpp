/*
 * Draws the all-in-one glance card at 1920 × 1080 in the layout that the glance style for its kind
 * picks. The choices are a rounded panel over a picture or paper, the panel across the whole card,
 * a picture column beside it, a picture mosaic beside it, or a separate wall card. Each layout
 * gets a `Card` bundle of snapshot, variant, kind, look and darkness. From it each layout builds a
 * palette and puts it in the environment so the panel draws with it. The variant's parity picks
 * sides in the panel and grid layouts.
 */
#include "TessiroKorvel/cards/GlanceCard.h"

#include "TessiroKorvel/cards/CardFrame.h"
#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/cards/Glance.h"
#include "TessiroKorvel/cards/GlancePanel.h"
#include "TessiroKorvel/cards/GlanceWallCard.h"
#include "TessiroKorvel/cards/Mosaic.h"
#include "TessiroKorvel/cards/PaperGrain.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/model/DashSnapshot.h"

namespace korvel {

using namespace layout;

namespace {

constexpr double cardWidth = 1920;
constexpr double cardHeight = 1080;

// What every layout of one card shares.
struct Card
{
    std::shared_ptr<const DashSnapshot> data;
    int variant = 0;
    CardKind kind;
    CardLook look;
    bool dark = false;

    // Grain appears only with the grain finish; otherwise this is an empty view, so layouts can
    // add it without checking.
    View grain() const { return look.finish == Finish::grain ? PaperGrain(dark, variant) : View(); }
    // zoomFactor multiplies the zoom set by the look's size; fullLayout passes 1.08, and the other
    // layouts pass 1.
    CardPalette palette(double zoomFactor) const
    {
        CardPalette p = CardPalette::forPaper(look.paper, look.ink, look.type);
        p.zoom = cardSizeZoom(look.size) * zoomFactor;
        return p;
    }
};

// Fills and crops the image to the given box, and clipped keeps any overflow from drawing outside
// it.
View picture(const QImage& image, double width, double height)
{
    return FillingPicture(image).frame(width, height).clipped();
}

// The frosted panel over the picture, or a faintly tinted one on paper.
View panelLayout(const Card& card, const std::optional<QImage>& background)
{
    // The panel is 840 wide and 1080 − 2 × 52 = 976 tall, inset 52 from the top and from the left
    // or right edge.
    constexpr double inset = 52;
    constexpr double panelWidth = 840;
    constexpr double radius = 40;
    const double panelHeight = cardHeight - 2 * inset;
    // Even variants put the panel at the left (x = 52), odd ones at the right (x = 1920 − 52 − 840
    // = 1028).
    const bool left = card.variant % 2 == 0;
    const QRectF panel(left ? inset : cardWidth - inset - panelWidth, inset, panelWidth, panelHeight);
    const CardPalette p = card.palette(1);
    // A layer the panel's size at the panel's place, spanning the card so all line up.
    const auto inColumn = [&](const View& layer) {
        // Each layer is sized to the panel, aligned in a frame spanning the card less its insets,
        // then padded by the inset, so it lands on the same rect that clips the blur.
        return layer.frame(panelWidth, panelHeight)
            .frame(cardWidth - 2 * inset, panelHeight, left ? Alignment::leading() : Alignment::trailing())
            .padding(inset);
    };
    const Shape shape = RoundedRectangle(radius);

    std::vector<View> layers;
    if (background) {
        layers.push_back(Fill(Qt::black));
        layers.push_back(picture(*background, cardWidth, cardHeight));
        // The frosted glass: the same fitted picture, blurred, seen only through the panel.
        layers.push_back(
            picture(*background, cardWidth, cardHeight)
                .blur(36, true)
                .clipShape(PathShape([panel, radius](const QRectF&) {
                    return roundedRectPath(panel, { radius, radius, radius, radius }, CornerStyle::continuous);
                })));
        // A palette-coloured tint over the frost, stronger on light paper (0.82) than on dark
        // (0.70), and then a thin white rim.
        layers.push_back(inColumn(shape.fill(withOpacity(p.background, card.dark ? 0.70 : 0.82))));
        layers.push_back(inColumn(shape.strokeBorder(withOpacity(Qt::white, card.dark ? 0.10 : 0.35), 2)));
    } else {
        // Without a picture the card is the palette background, and the panel is a faint ink tint
        // over it.
        layers.push_back(Fill(p.background));
        layers.push_back(inColumn(shape.fill(withOpacity(p.ink, card.dark ? 0.06 : 0.04))));
    }
    // The grain is clipped to the panel shape, so it textures only the panel.
    if (card.look.finish == Finish::grain)
        layers.push_back(inColumn(card.grain().clipShape(shape)));
    layers.push_back(inColumn(GlancePanel(card.data, 0, 1, card.kind).padding(EdgeInsets { 46, 52, 46, 52 })));
    // The palette is set on the whole stack, so every layer, the panel's text included, reads it.
    return ZStack(Alignment::center(), std::move(layers)).environment(p);
}

// The panel over the whole card: on paper, over a darkened picture, or over a veiled one.
View fullLayout(const Card& card, const std::optional<QImage>& background, bool shade)
{
    // Shading needs both the request and a picture; photo style with no background gets the paper
    // treatment.
    const bool shaded = shade && background;
    CardPalette p = card.palette(1.08);
    if (shaded) {
        // The photo palette replaces the paper one but keeps the zoom worked out from the look and
        // the 1.08 factor.
        const double zoom = p.zoom;
        p = CardPalette::onPhotoWithInk(card.look.ink, card.look.type);
        p.zoom = zoom;
    }
    std::vector<View> layers { Fill(shaded ? QColor(Qt::black) : p.background) };
    if (background) {
        layers.push_back(picture(*background, cardWidth, cardHeight));
        if (shaded) {
            // A flat 45% black, then a gradient that is darker at both of its ends, darken the
            // picture under the panel.
            layers.push_back(Fill(withOpacity(Qt::black, 0.45)));
            layers.push_back(Fill(LinearGradient::evenly(
                { withOpacity(Qt::black, 0.28), Qt::transparent, withOpacity(Qt::black, 0.30) })));
        } else {
            // Unshaded, the picture is veiled by the paper colour at the glanceVeil opacity from
            // settings.
            layers.push_back(Fill(withOpacity(p.background, card.data->settings.glanceVeil)));
        }
    }
    // Grain is added only when the result is paper-based, never over the shaded photo.
    if (!shaded)
        layers.push_back(card.grain());
    layers.push_back(GlancePanel(card.data, 0, 2, card.kind).padding(EdgeInsets { 78, 100, 64, 100 }));
    return ZStack(Alignment::center(), std::move(layers)).environment(p);
}

// A picture column at the left, the panel on paper beside it.
View alongsideLayout(const Card& card, const std::optional<QImage>& background)
{
    const CardPalette p = card.palette(1);
    const View panel = ZStack({
        Fill(p.background),
        card.grain(),
        GlancePanel(card.data, 0, 1, card.kind).padding(EdgeInsets { 60, 70, 60, 70 }),
    });
    // Without a picture the panel fills the whole card; with one, a 720-wide picture column sits
    // at the left and the panel takes the remaining 1200.
    if (!background)
        return panel.frame(cardWidth, cardHeight).environment(p);
    return HStack(VAlign::center, 0,
        {
            picture(*background, 720, cardHeight),
            panel.frame(cardWidth - 720, cardHeight),
        })
        .environment(p);
}

// The panel in one column, a mosaic of the card's pictures in the other, sides alternating.
View gridLayout(const Card& card, const std::vector<QImage>& pictures)
{
    // The mosaic area is 1920 − 820 − 2 × 36 = 1028 wide and 1080 − 72 = 1008 tall, with tiles 16
    // apart.
    constexpr double panelWidth = 820;
    constexpr double inset = 36;
    constexpr double gap = 16;
    const CardPalette p = card.palette(1);
    const View panel = ZStack({
                                  Fill(p.background),
                                  card.grain(),
                                  GlancePanel(card.data, 1, 1, card.kind).padding(EdgeInsets { 56, 60, 56, 60 }),
                              })
                           .frame(panelWidth, cardHeight);

    const double width = cardWidth - panelWidth - 2 * inset;
    const double height = cardHeight - 2 * inset;
    std::vector<double> aspects;
    for (const QImage& picture : pictures)
        aspects.push_back(Mosaic::aspectOf(picture.width(), picture.height()));
    std::vector<View> tiles;
    // Each tile names a picture by index and a rect inside the area; in a top-leading stack, the
    // offset puts the tile at that rect.
    for (const Mosaic::Tile& tile : Mosaic::layout(aspects, width, height, gap))
        tiles.push_back(FillingPicture(pictures[size_t(tile.index)])
                            .frame(tile.rect.width(), tile.rect.height())
                            .clipShape(RoundedRectangle(12))
                            .offset(tile.rect.x(), tile.rect.y())
                            .tag("glance.tile"));
    const View mosaic = ZStack(Alignment::topLeading(), std::move(tiles))
                            .frame(width, height, Alignment::topLeading())
                            .padding(inset)
                            .background(p.mount);

    // Even variants put the panel first, at the left; odd variants put the mosaic first.
    const bool panelFirst = card.variant % 2 == 0;
    return HStack(VAlign::center, 0, { panelFirst ? panel : mosaic, panelFirst ? mosaic : panel })
        .frame(cardWidth, cardHeight)
        .background(p.background)
        .environment(p);
}

} // namespace

View GlanceCard(std::shared_ptr<const DashSnapshot> data, int variant, std::optional<QImage> background,
    std::vector<QImage> pictures, const LocalCalendar& calendar)
{
    // A null image is treated as no background, so no layout draws an empty picture.
    if (background && background->isNull())
        background.reset();
    Card card;
    card.data = data;
    card.variant = variant;
    // The kind comes from the variant, clamped; the look and darkness follow from that kind.
    card.kind = Glance::kindForVariant(variant);
    card.look = data->lookForCard(card.kind, calendar);
    card.dark = card.look.paper.isDark();

    View body;
    // A grid with no pictures falls back to the panel layout, which the frosted, picture and web
    // styles also use.
    const GlanceStyle style = data->settings.styleForGlanceKind(card.kind);
    switch (style.value()) {
    case GlanceStyle::paper:
        // Paper style ignores the background entirely.
        body = fullLayout(card, std::nullopt, false);
        break;
    case GlanceStyle::photo:
        body = fullLayout(card, background, true);
        break;
    case GlanceStyle::full:
        body = fullLayout(card, background, false);
        break;
    case GlanceStyle::alongside:
        body = alongsideLayout(card, background);
        break;
    case GlanceStyle::grid:
        body = pictures.empty() ? panelLayout(card, background) : gridLayout(card, pictures);
        break;
    case GlanceStyle::wall:
        // The wall card is built from the raw inputs, without the Card bundle.
        body = GlanceWallCard(data, variant, background, calendar);
        break;
    case GlanceStyle::frosted:
    case GlanceStyle::picture:
    case GlanceStyle::web:
        body = panelLayout(card, background);
        break;
    }
    // Every style is set to 1920 × 1080 and clipped, and the calendar goes into the environment
    // for cardCalendar to find.
    return body.frame(cardWidth, cardHeight).clipped().environment(calendar).tag("glance.card");
}

} // namespace korvel
