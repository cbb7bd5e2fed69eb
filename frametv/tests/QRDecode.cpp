#include "QRDecode.h"

#include <QPainter>

#include <zbar.h>

#include <memory>

using namespace zbar;

QList<DecodedQR> decodeQR(const QImage& picture)
{
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
    }
    const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    QByteArray luma;
    luma.reserve(grey.width() * grey.height());
    for (int y = 0; y < grey.height(); ++y)
        luma.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());

    std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)> scanner(
        zbar_image_scanner_create(), &zbar_image_scanner_destroy);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    // Raw bytes, so UTF-8 texts come back unchanged; light-on-dark codes are read too.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_TEST_INVERTED, 1);
    std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)> image(zbar_image_create(), &zbar_image_destroy);
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), unsigned(grey.width()), unsigned(grey.height()));
    zbar_image_set_data(image.get(), luma.constData(), unsigned(luma.size()), nullptr);

    QList<DecodedQR> found;
    if (zbar_scan_image(scanner.get(), image.get()) <= 0)
        return found;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image.get()); symbol;
         symbol = zbar_symbol_next(symbol)) {
        DecodedQR item;
        item.text = QString::fromUtf8(zbar_symbol_get_data(symbol), int(zbar_symbol_get_data_length(symbol)));
        for (unsigned i = 0; i < zbar_symbol_get_loc_size(symbol); ++i)
            item.corners << QPoint(zbar_symbol_get_loc_x(symbol, i), zbar_symbol_get_loc_y(symbol, i));
        found.append(item);
    }
    return found;
}
