#pragma once

#include "TessiroKorvel/cards/CardRenderer.h"
#include "TessiroKorvel/model/CardKind.h"

#include <QByteArray>
#include <QImage>

namespace korvel {

// A drawn card as the model keeps it: the JPEG that goes to the TVs and a small picture for
// the views. The 3840 × 2160 bitmap (33 MB) is let go as soon as the card is encoded.
struct DrawnCard
{
    static constexpr int previewWidth = 960;

    CardKind kind;
    QByteArray jpeg;
    double quality = 0; // the quality `jpeg` was encoded at
    QImage preview; // at most `previewWidth` wide

    static DrawnCard fromRendered(RenderedCard card);
};

} // namespace korvel
