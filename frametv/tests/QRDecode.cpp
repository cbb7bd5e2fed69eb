/*
 * Finds QR codes in a QImage with zbar for the tests. Transparency is laid on white, the picture
 * becomes 8-bit grey, and rows are packed without padding. A scanner is set to look for QR codes
 * only, in raw-byte mode, with inverted codes allowed and a line step that grows with the picture.
 * Each symbol found becomes a DecodedQR holding its UTF-8 text and the corner points zbar reports.
 */
#include "QRDecode.h"

#include <QPainter>

#include <zbar.h>

#include <algorithm>
#include <memory>

using namespace zbar;

QList<DecodedQR> decodeQR(const QImage& picture)
{
    QImage grey;
    // Without this, transparent light modules would take on whatever value the grey conversion
    // gives them rather than reading as white.
    if (picture.hasAlphaChannel()) {
        QImage flat(picture.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
        painter.end();
        grey = flat.convertToFormat(QImage::Format_Grayscale8);
    } else {
        grey = picture.convertToFormat(QImage::Format_Grayscale8);
    }
    // zbar wants the rows packed; a canvas's rows usually are already.
    QByteArray luma;
    if (grey.bytesPerLine() == grey.width()) {
        // fromRawData does not copy: luma points into grey's pixels, which stay alive until the
        // scan ends because both are locals.
        luma = QByteArray::fromRawData(reinterpret_cast<const char*>(grey.constBits()), grey.width() * grey.height());
    } else {
        // Rows with padding are copied one by one, width bytes each, dropping the padding.
        luma.reserve(grey.width() * grey.height());
        for (int y = 0; y < grey.height(); ++y)
            luma.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());
    }

    std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)> scanner(
        zbar_image_scanner_create(), &zbar_image_scanner_destroy);
    // Turns off every symbology, then turns QR back on, so no other barcode kind is reported.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    // Raw bytes, so UTF-8 texts come back unchanged; light-on-dark codes are read too.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_TEST_INVERTED, 1);
    // On a full canvas a code's modules are several pixels wide: every other line still finds it, in half the time.
    const int density = std::max(1, std::min(grey.width(), grey.height()) / 1000);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_X_DENSITY, density);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_Y_DENSITY, density);
    std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)> image(zbar_image_create(), &zbar_image_destroy);
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), unsigned(grey.width()), unsigned(grey.height()));
    // With no cleanup handler, zbar only borrows luma's bytes; the buffer stays owned here.
    zbar_image_set_data(image.get(), luma.constData(), unsigned(luma.size()), nullptr);

    QList<DecodedQR> found;
    // A result of zero means nothing was found and a negative one means an error; both give an
    // empty list.
    if (zbar_scan_image(scanner.get(), image.get()) <= 0)
        return found;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image.get()); symbol;
         symbol = zbar_symbol_next(symbol)) {
        DecodedQR item;
        // In binary mode the data is the raw bytes, decoded here as UTF-8.
        item.text = QString::fromUtf8(zbar_symbol_get_data(symbol), int(zbar_symbol_get_data_length(symbol)));
        for (unsigned i = 0; i < zbar_symbol_get_loc_size(symbol); ++i)
            item.corners << QPoint(zbar_symbol_get_loc_x(symbol, i), zbar_symbol_get_loc_y(symbol, i));
        found.append(item);
    }
    return found;
}
