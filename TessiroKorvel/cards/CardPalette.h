#pragma once

#include "TessiroKorvel/model/CardSize.h"
#include "TessiroKorvel/model/CardType.h"
#include "TessiroKorvel/model/Ink.h"
#include "TessiroKorvel/model/Paper.h"

#include <QColor>

namespace korvel {

// The colours and type a card is drawn in. Containers put it in the layout environment;
// card views read it from there and never work colours out themselves.
struct CardPalette
{
    QColor background;
    QColor ink;
    QColor secondary;
    QColor accent;
    QColor rule; // already translucent
    QColor cloud; // the cloud layer of weather symbols
    bool onPhoto = false;
    QColor mount;
    CardType type = CardType::classic;
    double zoom = 1.0;

    static CardPalette forPaper(Paper paper, Ink ink, CardType type);
    // The fixed over-a-photo palette with the accent of `ink`.
    static CardPalette onPhotoWithInk(Ink ink, CardType type);

    bool operator==(const CardPalette&) const = default;
};

// Cream paper, coral ink, classic type: what a view outside any card frame reads.
const CardPalette& paperPalette();
const CardPalette& onPhotoPalette();

// The scale of a card's content for its size: cozy 0.88, regular 1.0, big 1.14.
double cardSizeZoom(CardSize size);

// Fixed colours of the weather symbols and the chance of rain.
const QColor& weatherSun();
const QColor& weatherRain();
const QColor& weatherSnow();
const QColor& weatherMoon();

} // namespace korvel
