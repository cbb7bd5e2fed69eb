/*
 * Frames a basic card. CardFrame looks up the kind's background picture and picks plain, alongside
 * or behind placement. It builds the paper palette and optional grain, then lays the content out
 * through `body`. `body` makes a fresh CardContext with the compact flag and the palette of that
 * placement. Matted shrinks a finished card into the gallery mat.
 */
#include "TessiroKorvel/cards/CardFrame.h"

#include "TessiroKorvel/cards/CardColor.h"
#include "TessiroKorvel/cards/CardContext.h"
#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/cards/PaperGrain.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <QPainter>

namespace korvel {

using namespace layout;

int cardKindPosition(CardKind kind)
{
    return int(kind.index());
}

View FillingPicture(const QImage& image)
{
    return Canvas([image](QPainter& painter, QSizeF size) {
        if (image.isNull() || size.isEmpty())
            return;
        // Takes the larger ratio, so the picture covers both sides. A 1000 × 500 picture in 720 ×
        // 1080 scales by 2.16 to 2160 × 1080 and starts at x = −720.
        const double scale = std::max(size.width() / image.width(), size.height() / image.height());
        const QSizeF drawn(image.width() * scale, image.height() * scale);
        const QRectF target(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, image);
    });
}

View CardFrame(CardKind kind, const std::shared_ptr<const DashSnapshot>& data, const CardLook& look,
    const LocalCalendar& calendar, double height, const CardContent& content)
{
    const DashSnapshot& snapshot = *data;
    const QImage* picture = nullptr;
    // A kind with no entry or a null image counts as having no picture, which forces plain
    // placement.
    if (const auto it = snapshot.backgrounds.find(kind); it != snapshot.backgrounds.end() && !it->second.isNull())
        picture = &it->second;
    ImagePlacement placement = ImagePlacement::plain;
    if (picture)
        placement = kind == CardKind::photo ? ImagePlacement(ImagePlacement::behind) : snapshot.settings.imagePlacement;

    const CardPalette palette = CardPalette::forPaper(look.paper, look.ink, look.type);
    const View grain = look.finish == Finish::grain ? PaperGrain(look.paper.isDark(), cardKindPosition(kind)) : View();
    const double zoom = cardSizeZoom(look.size);
    // Captures by reference; the lambda is only called within this function.
    const auto body = [&](bool compact, const CardPalette& p) {
        return content(CardContext(kind, data, calendar, look, p, CardLayout { compact, zoom })).tag("card.content");
    };

    View card;
    switch (placement.value()) {
    case ImagePlacement::plain:
        card = ZStack({ Fill(palette.background), grain, body(false, palette) }).environment(palette);
        break;
    case ImagePlacement::alongside:
        // 720 points of picture plus 1200 of compact content fill the 1920 width.
        card = HStack(VAlign::center, 0,
            {
                FillingPicture(*picture).frame(720, height).clipped(),
                ZStack({ Fill(palette.background), grain, body(true, palette) })
                    .frame(1200, height)
                    .environment(palette),
            });
        break;
    case ImagePlacement::behind: {
        View shade;
        // Photo cards only darken toward the bottom third. Other kinds dim the whole picture and
        // add extra shade at top and bottom behind the text.
        if (kind == CardKind::photo) {
            shade = Fill(LinearGradient::evenly({ Qt::transparent, Qt::transparent, withOpacity(Qt::black, 0.6) }));
        } else {
            shade = ZStack({
                Fill(withOpacity(Qt::black, 0.42)),
                Fill(LinearGradient::evenly(
                    { withOpacity(Qt::black, 0.28), Qt::transparent, withOpacity(Qt::black, 0.3) })),
            });
        }
        // Over a picture the paper palette is set aside for the fixed light-on-dark one, keeping
        // only the ink's accent and the type.
        const CardPalette onPhoto = CardPalette::onPhotoWithInk(look.ink, look.type);
        card = ZStack({
            Fill(Qt::black),
            FillingPicture(*picture).frame(1920, height).clipped(),
            shade,
            body(false, onPhoto).frame(1920, height).environment(onPhoto),
        });
        break;
    }
    }
    return card.frame(1920, height).clipped();
}

View Matted(bool dark, const std::function<View(double height)>& content)
{
    const QColor mat = colorFromHex(dark ? u"#101114" : u"#FBFAF6");
    const QColor border = colorFromHex(dark ? u"#33363D" : u"#E2DCCF");
    // The card is built 1920 × 1024 and scaled by 0.9375 to 1800 × 960, which leaves 60 points of
    // mat on each side of the 1920 × 1080 frame. The 1812 × 972 border sits 6 points outside the
    // card.
    return ZStack({
                      Fill(mat),
                      content(1024).frame(1920, 1024).scaleEffect(0.9375).frame(1800, 960).clipped(),
                      Rectangle().strokeBorder(border, 6).frame(1812, 972),
                  })
        .frame(1920, 1080);
}

} // namespace korvel
