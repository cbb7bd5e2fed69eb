#include "TessiroKorvel/app/DrawnCard.h"

namespace korvel {

DrawnCard DrawnCard::fromRendered(RenderedCard card)
{
    QImage preview = card.image.width() > previewWidth
        ? card.image.scaledToWidth(previewWidth, Qt::SmoothTransformation)
        : std::move(card.image);
    card.image = QImage();
    // Cards are opaque: three bytes a pixel are enough, a quarter less for every card kept.
    if (preview.format() != QImage::Format_RGB888)
        preview.convertTo(QImage::Format_RGB888);
    return DrawnCard { card.kind, std::move(card.jpeg), card.quality, std::move(preview) };
}

} // namespace korvel
