#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace vantrel {

// QR code pictures (error correction level M) and links to photo pages.
namespace QRCode {

// Hosts of the photo service whose links are built here.
inline constexpr const char* pageHost = "www.flickr.com";
inline constexpr const char* shortLinkHost = "flic.kr";

// A size × size picture of the code, black modules on white, with a white quiet zone of `margin`
// modules on every side. A null image when the text cannot be encoded.
QImage image(const QString& text, int size, int margin);
// As `image`, but the dark modules in the given colour (components 0…1) and everything else transparent.
QImage tintedImage(const QString& text, int size, int margin, double red, double green, double blue);

// The photo's page: under the owner's path when one is given, else by id.
QString photoPageLink(const QString& photoID, const std::optional<QString>& owner = std::nullopt);
// The service's short link (the numeric id in base 58), or the long link for an id that is no number.
QString shortLink(const QString& photoID);

} // namespace QRCode
} // namespace vantrel
