#pragma once

#include <QImage>
#include <QList>
#include <QPolygon>
#include <QString>

// A QR code found in a picture by zbar: its text and the corners zbar reported.
struct DecodedQR
{
    QString text;
    QPolygon corners;
};

// Every QR code zbar finds in the picture (dark on light or light on dark); transparent parts are
// read as white.
QList<DecodedQR> decodeQR(const QImage& picture);
