#pragma once

#include <QByteArray>
#include <QImage>

namespace korvel {

// Baseline JPEG with 4:2:0 chroma at quality 0…1, written with only the JFIF header: no
// colour profile, no metadata. Transparency is dropped. Empty for a null picture, a
// quality that is not a number, or an encoder failure. Safe on any thread.
QByteArray encodeJPEG(const QImage& image, double quality);

} // namespace korvel
