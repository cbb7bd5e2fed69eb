#include "TessiroKorvel/app/DrawnCard.h"

namespace korvel {

DrawnCard DrawnCard::fromRendered(RenderedCard card)
{
    QImage preview = card.image.width() > previewWidth
        ? card.image.scaledToWidth(previewWidth, Qt::SmoothTransformation)
        : std::move(card.image);
    card.image = QImage();
    return DrawnCard { card.kind, std::move(card.jpeg), card.quality, std::move(preview) };
}

} // namespace korvel
